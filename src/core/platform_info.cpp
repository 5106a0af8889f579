/*
 * Supplies the program's self-description, with device and platform chosen at compile time and the
 * whole built once on first use, plus a heap trim that only glibc builds perform.
 */
#include "core/platform_info.h"

#include "build_config.h"

#if defined(Q_OS_LINUX)
#include <malloc.h>
#endif

namespace corvanel {

const PlatformInfo &PlatformInfo::current()
{
    static const PlatformInfo info{
#if defined(Q_OS_WIN)
        QStringLiteral("Windows app"), QStringLiteral("windows"),
#elif defined(Q_OS_MACOS)
        QStringLiteral("macOS app"), QStringLiteral("macos"),
#else
        QStringLiteral("Linux app"), QStringLiteral("linux"),
#endif
        QString::fromUtf16(build::version),
    };
    return info;
}

void releaseFreedMemory()
{
#if defined(__GLIBC__)
    // A pad of 0 asks glibc to keep only the minimum free space at the heap's top.
    malloc_trim(0);
#endif
}

} // namespace corvanel
