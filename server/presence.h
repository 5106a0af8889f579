#pragma once

#include "server/http.h"

#include <QList>
#include <QString>

#include <optional>

namespace corvanel {
class Clock;
}

namespace corvanel::server {

class Router;
class Store;

// One stretch of a user's presence on one device, built from the heartbeats.
struct PresenceSession
{
    QString device;
    QString platform;
    qint64 start = 0;
    std::optional<qint64> end; // none while the session is open
    // The stretches counted as active: from each "active" beat to the next beat, at most one beat
    // interval long.
    QList<std::pair<qint64, qint64>> activeSpans;

    qint64 activeMs() const;
    // The active time that falls between the two instants.
    qint64 activeMsWithin(qint64 from, qint64 to) const;
};

// How beats make sessions. The program beats every 45 seconds while the window is in front (active or
// idle) and once, "background", when it leaves. A session ends when a device falls silent for more
// than five minutes: at its last beat when that beat was "background" (the person left the window),
// otherwise one beat interval after its last beat. A session whose last beat is not "background" and
// is less than five minutes old is open.
inline constexpr qint64 beatIntervalMs = 45 * 1000;
inline constexpr qint64 sessionGapMs = 5 * 60 * 1000;
// A device counts as online while its last beat is this recent and not "background".
inline constexpr qint64 onlineWithinMs = 2 * 60 * 1000;

// The user's sessions on every device that overlap [from, to), oldest first.
QList<PresenceSession> presenceSessions(Store &store, const QString &userId, qint64 from, qint64 to, qint64 now);

// Heartbeats from every running program (who is at which device, and whether active, idle or with
// the window in the background), and the caller's own presence built from them.
class PresenceApi
{
public:
    PresenceApi(Store &store, Clock &clock) : m_store(store), m_clock(clock) {}

    void registerRoutes(Router &router);

private:
    Reply heartbeat(Request &r);
    Reply now(Request &r);
    Reply days(Request &r);

    Store &m_store;
    Clock &m_clock;
};

} // namespace corvanel::server
