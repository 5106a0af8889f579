/*
 * Converts theme modes to their stored text and back.
 */
#include "state/app_settings.h"

#include <array>

using namespace Qt::StringLiterals;

namespace corvanel {

QString themeModeName(ThemeMode mode)
{
    switch (mode) {
    case ThemeMode::Light:
        return u"light"_s;
    case ThemeMode::Dark:
        return u"dark"_s;
    case ThemeMode::System:
        break;
    }
    return u"system"_s;
}

ThemeMode themeModeFromName(const std::optional<QString> &name)
{
    if (!name)
        return ThemeMode::System;
    // Compares with themeModeName's own output, so the spelling lives in one place. A new mode
    // needs adding to this list and to that switch.
    for (const ThemeMode mode : std::array{ThemeMode::System, ThemeMode::Light, ThemeMode::Dark}) {
        if (themeModeName(mode) == *name)
            return mode;
    }
    return ThemeMode::System;
}

} // namespace corvanel
