#pragma once

#include <QString>

namespace corvanel {

// How this build names itself to the server in its identifying headers.
struct PlatformInfo
{
    QString device;   // X-Tamvo-Device, e.g. "Windows app"
    QString platform; // X-Tamvo-Platform, e.g. "windows"
    QString version;  // X-Tamvo-Version

    static const PlatformInfo &current();
};

// Hands memory the program has freed back to the system where the allocator keeps it for reuse
// (glibc keeps the freed pages of its arenas resident); does nothing where there is no such step.
void releaseFreedMemory();

} // namespace corvanel
