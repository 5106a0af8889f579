#include "core/platform_info.h"

#include "build_config.h"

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

} // namespace corvanel
