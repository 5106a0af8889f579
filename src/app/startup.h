#pragma once

#include "state/app_settings.h"

#include <QString>

#include <chrono>

#include <qcoro/qcorotask.h>

namespace corvanel {

class AppDb;
class Clock;
class TokenStore;

// How long start-up waits for the stored settings and tokens before it goes on without them.
inline constexpr std::chrono::milliseconds startupReadBound{3000};

// Whether `url` is the default server address of an earlier release, which start-up replaces by the
// current default. Only the exact text counts.
bool isRetiredServer(const QString &url);

// Reads the stored server address and theme and loads the stored tokens, all at once and within one
// bound of startupReadBound, and repairs a retired default server address. Never fails: what could
// not be read in time is left out (an empty address, the system theme), with a line on the debug
// console. A token load that outlasts the bound is not cancelled and still fills `tokens` later.
QCoro::Task<AppSettings> readStartupSettings(AppDb &db, TokenStore &tokens, Clock &clock);

} // namespace corvanel
