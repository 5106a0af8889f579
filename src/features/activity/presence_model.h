#pragma once

#include <QDate>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QObject>
#include <QTimer>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include "core/latest_call.h"

#include <qcoro/qcorotask.h>

#include <optional>

namespace corvanel {

class ApiClient;
class Clock;

namespace presence {

struct Session
{
    QString device;
    QString platform;
    QDateTime start;
    std::optional<QDateTime> end; // none while open
    qint64 activeSeconds = 0;

    static std::optional<Session> fromJson(const QJsonObject &json);
};

struct Day
{
    QDate date;
    qint64 activeSeconds = 0;
    QList<Session> sessions;

    static std::optional<Day> fromJson(const QJsonObject &json);
};

// Where a session lies on the timeline bar of the day that starts at `midnight` (local), as the left
// edge and width in a bar `width` wide: minutes from midnight, cut to the day, at least 3 wide.
struct Segment
{
    double x = 0;
    double width = 0;
};
Segment segmentOf(const Session &session, const QDateTime &midnight, const QDateTime &now, double width);

// The strip's status line: "Checking…" without an answer, "Online now · Laptop", "Last seen 5 min.
// ago", or "Not seen yet".
QString statusText(const std::optional<QJsonObject> &now, const QDateTime &current);
// The active time of the most recent `days` days of the list (all of them when it is shorter).
qint64 recentActiveSeconds(const QList<Day> &days, int count);
// The page's session subtitle: "09:00 – 12:30", or "09:00 – now" while open.
QString sessionTimes(const Session &session);

} // namespace presence

// What the presence views show, all of it from the server and only formatted here: the "now" record
// (polled every 60 seconds while `polling`), and the days from `days` - 1 days ago to today.
class PresenceModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int days READ days WRITE setDays NOTIFY daysChanged)
    Q_PROPERTY(bool polling READ polling WRITE setPolling NOTIFY pollingChanged)
    Q_PROPERTY(bool online READ online NOTIFY nowChanged)
    Q_PROPERTY(QString status READ status NOTIFY nowChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY listChanged)
    Q_PROPERTY(bool failed READ failed NOTIFY listChanged)
    Q_PROPERTY(QString todayActive READ todayActive NOTIFY listChanged)
    Q_PROPERTY(QVariantList todaySessions READ todaySessions NOTIFY listChanged)
    Q_PROPERTY(QString weekActive READ weekActive NOTIFY listChanged)
    // Newest first: {title, footer, offline, sessions: [{title, subtitle, active, start, end}]}.
    Q_PROPERTY(QVariantList dayList READ dayList NOTIFY listChanged)
    Q_PROPERTY(QString accessibleLabel READ accessibleLabel NOTIFY nowChanged)

public:
    explicit PresenceModel(QObject *parent = nullptr);
    PresenceModel(ApiClient &api, Clock &clock, QObject *parent = nullptr);

    int days() const { return m_days; }
    void setDays(int days);
    bool polling() const { return m_tick.isActive(); }
    void setPolling(bool on);
    bool online() const;
    QString status() const;
    bool loading() const { return !m_list && !m_failed; }
    bool failed() const { return m_failed; }
    QString todayActive() const;
    QVariantList todaySessions() const;
    QString weekActive() const;
    QVariantList dayList() const;
    QString accessibleLabel() const;

    // The segments of the sessions (as in todaySessions or a day's sessions) on the bar of the day
    // that contains `day`, for a bar `width` wide: [{x, width}].
    Q_INVOKABLE QVariantList segments(const QVariantList &sessions, const QDateTime &day, double width) const;
    Q_INVOKABLE void reloadDays();

Q_SIGNALS:
    void daysChanged();
    void pollingChanged();
    void nowChanged();
    void listChanged();

private:
    QCoro::Task<> readNow(LatestCall::Ticket ticket);
    QCoro::Task<> readDays(LatestCall::Ticket ticket);
    QVariantList sessionsOf(const presence::Day &day) const;

    ApiClient &m_api;
    Clock &m_clock;
    int m_days = 1;
    QTimer m_tick;
    std::optional<QJsonObject> m_now;
    std::optional<QList<presence::Day>> m_list;
    bool m_failed = false;
    LatestCall m_nowCalls;
    LatestCall m_dayCalls;
};

} // namespace corvanel
