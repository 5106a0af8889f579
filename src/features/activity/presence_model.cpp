/*
 * Fetches presence data from the server and shapes it for QML. Two reads run independently: the
 * current status, repeated by a timer while polling is on, and the list of days, read once after
 * creation and again on `reloadDays` or a new day count. Each has its own `LatestCall`, and its
 * ticket is checked after the await before any result is stored. The getters keep nothing of their
 * own but compute their texts from `m_now` and `m_list` on each read, so a change signal follows
 * every stored answer.
 */
#include "features/activity/presence_model.h"

#include "core/clock.h"
#include "core/debug_console.h"
#include "core/format.h"
#include "data/api/api_client.h"
#include "data/models.h"
#include "state/app_state.h"

#include <chrono>

using namespace Qt::StringLiterals;

namespace corvanel {

namespace presence {

namespace {

constexpr int minutesPerDay = 1440;

// Text that does not parse gives none. `Session::fromJson` takes that as no session when it is the
// start, and as a session still open when it is the end.
std::optional<QDateTime> instant(const QJsonValue &v)
{
    const auto t = Timestamp::parse(v.toString());
    return t ? std::optional<QDateTime>(t->toDateTime()) : std::nullopt;
}

int minuteOfDay(const QDateTime &midnight, const QDateTime &at)
{
    // With midnight as the origin, 09:30 is 570. A time on the evening before is negative and
    // becomes 0, and one after the next midnight becomes 1440.
    const qint64 minutes = midnight.secsTo(at.toLocalTime()) / 60; // truncated toward zero
    return int(std::clamp<qint64>(minutes, 0, minutesPerDay));
}

QString duration(qint64 seconds)
{
    return formatDuration(std::chrono::seconds(seconds));
}

} // namespace

std::optional<Session> Session::fromJson(const QJsonObject &json)
{
    const auto start = instant(json.value(u"start"_s));
    if (!start)
        return std::nullopt;
    return Session{json.value(u"device"_s).toString(), json.value(u"platform"_s).toString(), *start,
                   instant(json.value(u"end"_s)), qint64(json.value(u"active_seconds"_s).toDouble())};
}

std::optional<Day> Day::fromJson(const QJsonObject &json)
{
    const QDate date = QDate::fromString(json.value(u"date"_s).toString(), u"yyyy-MM-dd"_s);
    if (!date.isValid())
        return std::nullopt;
    Day day{date, qint64(json.value(u"active_seconds"_s).toDouble()), {}};
    const QJsonArray sessions = json.value(u"sessions"_s).toArray();
    // An unreadable session is left out while the day and its other sessions stay. The day's
    // active time is the server's own figure, not a sum of these.
    for (const QJsonValue &v : sessions) {
        if (auto s = Session::fromJson(v.toObject()))
            day.sessions.append(*s);
    }
    return day;
}

// In a bar 288 wide, 09:00 to 12:30 is minutes 540 to 750, so x is 540 * 288 / 1440 = 108 and the
// width is 42. An open session runs to `now`, which on an earlier day is cut to 1440. The inner
// `std::max` keeps the upper bound from falling below 3, as `std::clamp` is undefined when its
// bounds are reversed.
Segment segmentOf(const Session &session, const QDateTime &midnight, const QDateTime &now, double width)
{
    const int start = minuteOfDay(midnight, session.start);
    const int end = minuteOfDay(midnight, session.end.value_or(now));
    return Segment{start * width / minutesPerDay, std::clamp((end - start) * width / minutesPerDay, 3.0, std::max(3.0, width))};
}

QString statusText(const std::optional<QJsonObject> &now, const QDateTime &current)
{
    if (!now)
        return u"Checking…"_s;
    // Being online wins over any `last_seen_at`; a missing `online` reads as false.
    if (now->value(u"online"_s).toBool())
        return u"Online now · "_s + now->value(u"device"_s).toString();
    if (const auto seen = instant(now->value(u"last_seen_at"_s)))
        return u"Last seen "_s + formatRelative(*seen, current);
    return u"Not seen yet"_s;
}

qint64 recentActiveSeconds(const QList<Day> &days, int count)
{
    qint64 total = 0;
    // Counts from the end, so the list must run from oldest to newest. With 10 days and a count of
    // 7 it starts at index 3; with 5 days the difference is -2 and is raised to 0.
    for (qsizetype i = std::max<qsizetype>(0, days.size() - count); i < days.size(); ++i)
        total += days[i].activeSeconds;
    return total;
}

QString sessionTimes(const Session &session)
{
    return formatPattern(session.start.toLocalTime(), DatePattern::HourMinute) + u" – "_s +
           (session.end ? formatPattern(session.end->toLocalTime(), DatePattern::HourMinute) : u"now"_s);
}

} // namespace presence

PresenceModel::PresenceModel(QObject *parent)
    : PresenceModel(AppState::current().api(), AppState::current().clock(), parent)
{}

PresenceModel::PresenceModel(ApiClient &api, Clock &clock, QObject *parent)
    : QObject(parent), m_api(api), m_clock(clock)
{
    // The timer is only set up here; it first runs when `setPolling(true)` starts it.
    m_tick.setInterval(60 * 1000);
    connect(&m_tick, &QTimer::timeout, this, [this] { runDetached(readNow(m_nowCalls.start(this))); });
    // The first read waits for the properties QML sets at creation.
    QTimer::singleShot(0, this, &PresenceModel::reloadDays);
}

void PresenceModel::setDays(int days)
{
    if (days == m_days)
        return;
    // The former list stays in place until the new answer arrives, so `loading()` does not turn
    // true again once a list has been read.
    m_days = days;
    Q_EMIT daysChanged();
    reloadDays();
}

void PresenceModel::setPolling(bool on)
{
    if (on == polling())
        return;
    // The timer itself is the polling state, which is why it is started or stopped before
    // `pollingChanged` is emitted. The first timeout comes only after a full minute, so a read is
    // also started at once. Turning polling off drops the pending read along with the timer.
    if (on) {
        m_tick.start();
        runDetached(readNow(m_nowCalls.start(this)));
    } else {
        m_tick.stop();
        m_nowCalls.drop();
    }
    Q_EMIT pollingChanged();
}

QCoro::Task<> PresenceModel::readNow(LatestCall::Ticket ticket)
{
    QJsonValue answer;
    try {
        answer = co_await m_api.get(u"/api/presence/now"_s);
    } catch (const ApiException &) {
        co_return; // the former status stays
    }
    // Checked before any member is touched. The failure path above touches none, so it can return
    // without asking the ticket.
    if (!ticket)
        co_return;
    // An answer that is not an object is stored as an empty one, which moves the status from
    // "Checking…" to "Not seen yet".
    m_now = answer.toObject();
    Q_EMIT nowChanged();
}

void PresenceModel::reloadDays()
{
    runDetached(readDays(m_dayCalls.start(this)));
}

QCoro::Task<> PresenceModel::readDays(LatestCall::Ticket ticket)
{
    const QDateTime now = m_clock.now().toLocalTime();
    // Both ends are included: with 7 days on March 10 the range is March 4 to March 10, and with 1
    // day both dates are today.
    const ApiQuery query{{u"from"_s, formatPattern(now.addSecs(-qint64(m_days - 1) * 24 * 3600), DatePattern::IsoDate)},
                         {u"to"_s, formatPattern(now, DatePattern::IsoDate)}};
    QJsonValue answer;
    bool failed = false;
    try {
        answer = co_await m_api.get(u"/api/presence/days"_s, query);
    } catch (const ApiException &) {
        // Only noted here and acted on after the ticket check, so the failure of an outdated read
        // cannot clear the list of a later one.
        failed = true;
    }
    if (!ticket)
        co_return;
    // A failure empties the list, and `m_failed` then keeps `loading()` false. An answer without
    // days stores an empty list instead, which counts as loaded.
    if (failed) {
        m_list.reset();
        m_failed = true;
    } else {
        QList<presence::Day> days;
        const QJsonArray list = answer.toArray();
        for (const QJsonValue &v : list) {
            if (auto d = presence::Day::fromJson(v.toObject()))
                days.append(*d);
        }
        m_list = days;
        m_failed = false;
    }
    Q_EMIT listChanged();
}

bool PresenceModel::online() const
{
    return m_now && m_now->value(u"online"_s).toBool();
}

QString PresenceModel::status() const
{
    // The relative time is worked out when QML reads it, so a shown "Last seen" moves on with the
    // next `nowChanged`.
    return presence::statusText(m_now, m_clock.now());
}

QString PresenceModel::todayActive() const
{
    // The last day is taken as today, because the query ends today and the server's order is kept.
    // Before the first answer, or after a failure, the time is 0.
    const qint64 seconds = m_list && !m_list->isEmpty() ? m_list->last().activeSeconds : 0;
    return presence::duration(seconds);
}

QVariantList PresenceModel::todaySessions() const
{
    return m_list && !m_list->isEmpty() ? sessionsOf(m_list->last()) : QVariantList();
}

QString PresenceModel::weekActive() const
{
    // Adds up only what was loaded, so `days` must be at least 7 for this to cover a week.
    return presence::duration(m_list ? presence::recentActiveSeconds(*m_list, 7) : 0);
}

QString PresenceModel::accessibleLabel() const
{
    return status() + u". Active today "_s + todayActive() + u". Open presence"_s;
}

QVariantList PresenceModel::sessionsOf(const presence::Day &day) const
{
    QVariantList out;
    for (const presence::Session &s : day.sessions) {
        // The platform stands in for a device without a name. `start` and `end` stay unformatted
        // because `segments` reads them back from these maps, and an invalid `end` marks an open
        // session.
        out.append(QVariantMap{{u"title"_s, s.device.isEmpty() ? s.platform : s.device},
                               {u"subtitle"_s, presence::sessionTimes(s)},
                               {u"active"_s, presence::duration(s.activeSeconds)},
                               {u"start"_s, s.start},
                               {u"end"_s, s.end ? QVariant(*s.end) : QVariant()}});
    }
    return out;
}

QVariantList PresenceModel::dayList() const
{
    QVariantList out;
    if (!m_list)
        return out;
    // Walks backwards because the stored list runs from oldest to newest. `date` is the local
    // midnight of the day and can be handed to `segments` as its `day`.
    for (auto it = m_list->crbegin(); it != m_list->crend(); ++it) {
        out.append(QVariantMap{
            {u"title"_s, formatPattern(it->date, DatePattern::WeekdayMonthDay)},
            {u"date"_s, QDateTime(it->date, QTime(0, 0))},
            {u"footer"_s, it->sessions.isEmpty() ? QString() : u"Active "_s + presence::duration(it->activeSeconds)},
            {u"offline"_s, it->sessions.isEmpty()},
            {u"sessions"_s, sessionsOf(*it)}});
    }
    return out;
}

QVariantList PresenceModel::segments(const QVariantList &sessions, const QDateTime &day, double width) const
{
    // Any time of the day will do for `day`: 15:00 and 00:00 lead to the same local midnight.
    const QDateTime midnight(day.toLocalTime().date(), QTime(0, 0));
    QVariantList out;
    for (const QVariant &v : sessions) {
        const QVariantMap m = v.toMap();
        // Only the start and end matter to `segmentOf`, so the other fields stay empty. Without a
        // valid `end` the session counts as open and is drawn up to the clock's present time.
        presence::Session s{{}, {}, m.value(u"start"_s).toDateTime(), std::nullopt, 0};
        if (m.value(u"end"_s).isValid())
            s.end = m.value(u"end"_s).toDateTime();
        const presence::Segment seg = presence::segmentOf(s, midnight, m_clock.now(), width);
        out.append(QVariantMap{{u"x"_s, seg.x}, {u"width"_s, seg.width}});
    }
    return out;
}

} // namespace corvanel
