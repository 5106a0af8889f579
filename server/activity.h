#pragma once

#include "server/http.h"

#include "data/models.h"

#include <QJsonObject>
#include <QString>
#include <QVariantList>

namespace corvanel {
class Clock;
}

namespace corvanel::server {

class EventHub;
class Router;
class Store;

// Who made a change, as the log names them: "system" for the dry-run scheduler and the server's own
// work, "client_link" for a client approving through a link, "client_user" for a client's own login,
// otherwise the staff user's id (with the name beside it for people reading the log).
struct Actor
{
    QString id;
    QString name;
    QString device;
    QString platform;
    QString clientId; // for a client's own login: its client, under which its sign-ins are filed

    static Actor system();
    // The caller of a signed-in request, with the device and platform of its identifying headers.
    static Actor of(const Request &r);
};

// What changed: the fields that differ between two snapshots, as {"before": {...}, "after": {...}}.
// A field missing on one side was added or removed. Empty when nothing differs.
QJsonObject changeOf(const QJsonObject &before, const QJsonObject &after);

// The hash of one entry: SHA-256 over the previous entry's hash and the entry's stored values, in the
// column order id, ts, actor, actor_name, action, summary, client_id, source_device, source_platform,
// diff.
QString activityEntryHash(const QVariantList &content, const QString &prevHash);

// The fields of a post a person compares in the log (accounts and media by id), and the post as a log
// line names it: the start of its caption in quotes.
QJsonObject postFields(const Post &post);
QString postTitle(const Post &post);

// How `/api/activity/verify` answers: the first entry that does not hold, and why.
struct ChainCheck
{
    bool ok = true;
    qint64 checked = 0;
    qint64 firstBadId = 0;
    QString kind;    // "edited", "removed" or "broken_link"
    QString problem; // a sentence for a person
};

// The workspace's audit log. Every change the server accepts or makes is recorded here, in the same
// transaction as the change. Each entry carries a SHA-256 over its own content and the previous
// entry's hash, so an entry edited, removed or relinked in the database is found by verify().
class ActivityLog
{
public:
    ActivityLog(Store &store, Clock &clock, EventHub &events);

    void registerRoutes(Router &router);

    // Writes one entry and announces it ("activity.new"). Joins the caller's transaction, so the entry
    // is stored exactly when the change it records is.
    qint64 record(const Actor &actor, const QString &action, const QString &summary,
                  const QString &clientId = {}, const QJsonObject &diff = {});
    // The same, at a given time (the demo's history).
    qint64 recordAt(qint64 ts, const Actor &actor, const QString &action, const QString &summary,
                    const QString &clientId = {}, const QJsonObject &diff = {});

    // The actor of a user by id (sign-ins, where there is no caller yet).
    Actor userActor(const QString &userId, const QString &device, const QString &platform);

    // Walks the whole chain, the archive first.
    ChainCheck verify();
    // Moves entries older than the workspace's `retention_days` to the archive table, oldest first,
    // keeping them in the chain. Returns how many moved; none when no retention is set.
    int applyRetention();

private:
    Reply list(Request &r);
    Reply verifyRoute(Request &r);
    qint64 now() const;

    Store &m_store;
    Clock &m_clock;
    EventHub &m_events;
};

} // namespace corvanel::server
