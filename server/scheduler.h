#pragma once

#include <QObject>
#include <QTimer>

#include "data/models.h"

namespace corvanel {
class Clock;
}

namespace corvanel::server {

class ActivityLog;
class EventHub;
class Tables;

// Why a post cannot go to this account now (it needs reconnecting or was disconnected), in words
// that tell the person what to do.
QString publishProblem(const Account &account);

// The dry-run publisher. Every second it moves scheduled posts whose time has come to "publishing",
// and a second later to "published" with made-up permalinks, or to "failed" with a reason a person
// can act on when an account needs reconnecting. Each outcome is also announced as a notification.
class Scheduler : public QObject
{
    Q_OBJECT

public:
    Scheduler(Tables &tables, Clock &clock, EventHub &events, ActivityLog &activity, QObject *parent = nullptr);

    void start();
    // Runs a pass as soon as the current request is answered (a post became due at once).
    void kick();

    // How long a post stays "publishing" before its outcome is known.
    static constexpr qint64 publishingMs = 1000;

private:
    void pass();
    void beginDue(qint64 now);
    void finishPublishing(qint64 now);
    void publish(Post &post, qint64 now);
    // Saves the post's new state and records it in the log as `action`, in one transaction.
    struct Cost
    {
        QString accountId;
        QString handle;
        double usd;
    };
    void store(Post &post, qint64 now, const QString &action, const QString &summary,
               const QList<Cost> &costs = {});

    Tables &m_tables;
    Clock &m_clock;
    EventHub &m_events;
    ActivityLog &m_activity;
    QTimer m_timer;
};

} // namespace corvanel::server
