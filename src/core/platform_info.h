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

} // namespace corvanel
