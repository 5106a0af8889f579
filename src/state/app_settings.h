#pragma once

#include <QString>

#include <optional>

namespace corvanel {

enum class AuthStatus
{
    SignedOut,
    SignedIn,
};

enum class ThemeMode
{
    System,
    Light,
    Dark,
};

// "system", "light" or "dark": the text stored for a mode.
QString themeModeName(ThemeMode mode);
// The mode whose name equals the text exactly; System for anything else, and for no text.
ThemeMode themeModeFromName(const std::optional<QString> &name);

// The settings this device keeps for itself: the server it talks to and how it looks.
struct AppSettings
{
    // Empty when none is set.
    QString serverUrl{};
    ThemeMode themeMode = ThemeMode::System;

    friend bool operator==(const AppSettings &, const AppSettings &) = default;
};

} // namespace corvanel
