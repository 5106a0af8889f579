/*
 * Stores a row for each heartbeat a signed-in user's device sends and rebuilds sessions from those
 * rows on demand, so no session is ever saved. The heartbeat route writes presence_beats, and the
 * two reading routes query it for the caller alone. The "now" route looks at the newest beat,
 * while the "days" route has presenceSessions group beats into sessions and then cuts them at the
 * caller's local midnights. Times are milliseconds since the epoch from the server's clock, and
 * periods include their start but not their end.
 */
#include "server/presence.h"

#include "core/clock.h"
#include "server/router.h"
#include "server/store.h"
#include "server/times.h"

#include <QDate>
#include <QHash>
#include <QJsonArray>
#include <QSqlQuery>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace corvanel::server {

namespace {

// Sessions are read from this long before the period, so one already running at its start is whole.
constexpr qint64 lookBackMs = 24 * 3600 * 1000;
// Counts both end dates: daysTo is one less than the number of days, so a difference of 365 passes
// as 366 days and 366 is refused.
constexpr int maxDays = 366;

struct Beat
{
    qint64 at;
    QString state;
};

// A missing parameter becomes an empty string, which is no valid date, so it gets the same 400
// answer as a malformed one.
QDate requireDate(const Request &r, const QString &key)
{
    const QDate d = QDate::fromString(r.queryValue(key).value_or(QString()), u"yyyy-MM-dd"_s);
    if (!d.isValid())
        fail(400, u"invalid_field"_s, u"\"%1\" must be a date like 2025-03-31."_s.arg(key));
    return d;
}

} // namespace

qint64 PresenceSession::activeMs() const
{
    return activeMsWithin(std::numeric_limits<qint64>::min(), std::numeric_limits<qint64>::max());
}

// Clips each span to the window. A span that misses the window gives a negative length, which
// counts as 0 instead of reducing the total. A span from 100 s to 145 s in a window from 120 s to
// 200 s adds 25 s.
qint64 PresenceSession::activeMsWithin(qint64 from, qint64 to) const
{
    qint64 total = 0;
    for (const auto &[a, b] : activeSpans)
        total += std::max<qint64>(0, std::min(b, to) - std::max(a, from));
    return total;
}

QList<PresenceSession> presenceSessions(Store &store, const QString &userId, qint64 from, qint64 to, qint64 now)
{
    QSqlQuery q = store.exec(u"SELECT device, platform, state, at FROM presence_beats WHERE user_id = ? AND at >= ? "
                             "AND at < ? ORDER BY at, id"_s,
                             {userId, from - lookBackMs, to});
    // Beats per device, in time order; a device is its name and platform.
    QList<std::pair<QString, QString>> devices;
    QHash<QString, QList<Beat>> beats;
    while (q.next()) {
        const QString key = q.value(0).toString() + u'\n' + q.value(1).toString();
        // Must run before beats[key] below, because that operator inserts the key and the device
        // would then never reach the list.
        if (!beats.contains(key))
            devices.append({q.value(0).toString(), q.value(1).toString()});
        beats[key].append(Beat{q.value(3).toLongLong(), q.value(2).toString()});
    }

    QList<PresenceSession> sessions;
    for (const auto &[device, platform] : std::as_const(devices)) {
        const QList<Beat> &list = beats[device + u'\n' + platform];
        qsizetype first = 0;
        while (first < list.size()) {
            qsizetype last = first;
            // A gap of exactly five minutes still joins two beats. A "background" beat in the
            // middle doesn't split the run: background at 10:00 and active at 10:03 are one
            // session.
            while (last + 1 < list.size() && list[last + 1].at - list[last].at <= sessionGapMs)
                ++last;
            PresenceSession s{device, platform, list[first].at, std::nullopt, {}};
            const Beat &lastBeat = list[last];
            const bool left = lastBeat.state == u"background"_s;
            // With an "idle" last beat at 10:00:00, the session is still open at 10:04 and ends at
            // 10:00:45 once it is 10:06. A later beat in the list also closes it, since the loop
            // above stopped there because of the gap.
            if (left)
                s.end = lastBeat.at;
            else if (now - lastBeat.at > sessionGapMs || last + 1 < list.size())
                s.end = lastBeat.at + beatIntervalMs;
            const qint64 until = s.end.value_or(now);
            for (qsizetype i = first; i <= last; ++i) {
                if (list[i].state != u"active"_s)
                    continue;
                // The last beat has no successor, so the session's end, or the present for an open
                // session, bounds its span. An active beat followed 20 s later by another counts
                // 20 s; followed after 200 s, it counts 45 s.
                const qint64 next = i < last ? list[i + 1].at : until;
                s.activeSpans.append({list[i].at, std::min(next, list[i].at + beatIntervalMs)});
            }
            // The look-back also brings in sessions that were over before the period, and these
            // are dropped here. One that ends exactly at the start is dropped too.
            if (s.end.value_or(now) > from && s.start < to)
                sessions.append(s);
            first = last + 1;
        }
    }
    // Sessions were built device by device, so they need sorting to come out by time across
    // devices.
    std::sort(sessions.begin(), sessions.end(),
              [](const PresenceSession &a, const PresenceSession &b) { return a.start < b.start; });
    return sessions;
}

void PresenceApi::registerRoutes(Router &router)
{
    using M = QHttpServerRequest::Method;
    router.add(M::Post, u"/api/presence/heartbeat"_s, Access::SignedIn, [this](Request &r) { return heartbeat(r); });
    router.add(M::Get, u"/api/presence/now"_s, Access::SignedIn, [this](Request &r) { return now(r); });
    router.add(M::Get, u"/api/presence/days"_s, Access::SignedIn, [this](Request &r) { return days(r); });
}

Reply PresenceApi::heartbeat(Request &r)
{
    static const QStringList states{u"active"_s, u"idle"_s, u"background"_s};
    const QString state = requireString(jsonBody(r), u"state"_s);
    if (!states.contains(state))
        fail(400, u"invalid_field"_s, u"The field \"state\" must be active, idle or background."_s);
    m_store.exec(u"INSERT INTO presence_beats (user_id, session_id, device, platform, state, at) "
                 "VALUES (?, ?, ?, ?, ?, ?)"_s,
                 {r.who().userId, r.who().sessionId, QString::fromUtf8(r.header("x-tamvo-device")).left(100),
                  QString::fromUtf8(r.header("x-tamvo-platform")).left(100), state,
                  m_clock.now().toMSecsSinceEpoch()});
    return Reply::ok();
}

// The newest beat across all of the user's devices decides the answer, with the higher id winning
// when two share a time.
Reply PresenceApi::now(Request &r)
{
    QSqlQuery q = m_store.exec(
        u"SELECT device, state, at FROM presence_beats WHERE user_id = ? ORDER BY at DESC, id DESC LIMIT 1"_s,
        {r.who().userId});
    if (!q.next())
        return Reply::json(QJsonObject{
            {u"online"_s, false}, {u"last_seen_at"_s, QJsonValue::Null}, {u"device"_s, QJsonValue::Null}});
    const qint64 at = q.value(2).toLongLong();
    const bool online =
        q.value(1).toString() != u"background"_s && m_clock.now().toMSecsSinceEpoch() - at <= onlineWithinMs;
    return Reply::json(QJsonObject{
        {u"online"_s, online}, {u"last_seen_at"_s, isoText(at)}, {u"device"_s, q.value(0).toString()}});
}

Reply PresenceApi::days(Request &r)
{
    const QDate from = requireDate(r, u"from"_s);
    const QDate to = requireDate(r, u"to"_s);
    if (to < from)
        fail(400, u"invalid_period"_s, u"The period ends before it starts."_s);
    if (from.daysTo(to) >= maxDays)
        fail(400, u"period_too_long"_s, u"Choose a period of at most one year."_s);
    // Days in the caller's own zone.
    QString zone = m_store.scalar(u"SELECT timezone FROM users WHERE id = ?"_s, {r.who().userId}).toString();
    if (!isZoneName(zone))
        zone = u"UTC"_s;
    const qint64 nowMs = m_clock.now().toMSecsSinceEpoch();
    // Each day ends where the next one starts rather than 24 hours later, so days on which the
    // clocks change keep their true length.
    const auto dayStart = [&](QDate d) { return postingTimeOn(d, u"00:00"_s, zone); };
    const QList<PresenceSession> sessions =
        presenceSessions(m_store, r.who().userId, dayStart(from), dayStart(to.addDays(1)), nowMs);

    QJsonArray out;
    for (QDate d = from; d <= to; d = d.addDays(1)) {
        const qint64 start = dayStart(d);
        const qint64 end = dayStart(d.addDays(1));
        qint64 activeMs = 0;
        QJsonArray list;
        for (const PresenceSession &s : sessions) {
            // A session that crosses midnight is listed under both days. Active from 23:50 to
            // 00:10, it adds 600 s to each day's total, while its own entry shows the whole 1200 s
            // both times.
            if (s.start >= end || s.end.value_or(nowMs) <= start)
                continue;
            activeMs += s.activeMsWithin(start, end);
            list.append(QJsonObject{{u"device"_s, s.device},
                                    {u"platform"_s, s.platform},
                                    {u"start"_s, isoText(s.start)},
                                    {u"end"_s, s.end ? QJsonValue(isoText(*s.end)) : QJsonValue(QJsonValue::Null)},
                                    {u"active_seconds"_s, s.activeMs() / 1000}});
        }
        // Days without sessions still get an entry, with zero seconds and an empty list.
        out.append(QJsonObject{{u"date"_s, d.toString(u"yyyy-MM-dd"_s)},
                               {u"active_seconds"_s, activeMs / 1000},
                               {u"sessions"_s, list}});
    }
    return Reply::json(out);
}

} // namespace corvanel::server
