/*
 * Writes, lists, checks and archives the audit log as one chain of hashes. recordAt() takes the
 * last id and hash from the `activity_head` row, hashes the new entry onto them and moves the head
 * in the same transaction. verify() repeats that calculation over the archive and the live table
 * together, then compares the end with the head. applyRetention() moves a run of the lowest ids,
 * so the two tables still read as one sequence. Writing and checking share activityEntryHash() and
 * the column order, so a change to either makes entries already stored fail the check.
 */
#include "server/activity.h"

#include "core/clock.h"
#include "server/events.h"
#include "server/router.h"
#include "server/secrets.h"
#include "server/store.h"
#include "server/times.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSqlQuery>

using namespace Qt::StringLiterals;

namespace corvanel::server {

namespace {

// Stands in for the previous hash of entry 1. recordAt() and verify() must start from the same
// value, or the first entry fails its link check.
const QString genesisHash(64, u'0');
// The order is a contract: entryJson() and verify() read by position, with the hashed content at 0
// to 9, the previous hash at 10 and the entry's own at 11. recordAt() binds its values in this
// order too.
const QString columns = u"id, ts, actor, actor_name, action, summary, client_id, source_device, "
                        "source_platform, diff, prev_hash, hash"_s;
constexpr qint64 dayMs = 24 * 3600 * 1000;

// The text comes from the caller and is stored with the entries, so it is trimmed and held to 100
// UTF-16 units.
QString clip(const QByteArray &header)
{
    return QString::fromUtf8(header).trimmed().left(100);
}

// Text for LIKE with its own wildcards taken literally.
QString likeEscaped(const QString &text)
{
    QString out = text;
    // The backslash has to go first, or the ones added for % and _ would be doubled in turn.
    // `50%_a` becomes `50\%\_a`, which needs ESCAPE '\' in the query.
    out.replace(u"\\"_s, u"\\\\"_s).replace(u"%"_s, u"\\%"_s).replace(u"_"_s, u"\\_"_s);
    return out;
}

// Keeps an SQL NULL apart from an empty text: an entry without a client shows null, not "".
QJsonValue textOrNull(const QVariant &v)
{
    return v.isNull() ? QJsonValue(QJsonValue::Null) : QJsonValue(v.toString());
}

QJsonObject entryJson(const QSqlQuery &q)
{
    QJsonObject o{{u"id"_s, q.value(0).toLongLong()},
                  {u"ts"_s, isoText(q.value(1).toLongLong())},
                  {u"actor"_s, q.value(2).toString()},
                  {u"actor_name"_s, q.value(3).toString()},
                  {u"action"_s, q.value(4).toString()},
                  {u"summary"_s, q.value(5).toString()},
                  {u"client_id"_s, textOrNull(q.value(6))},
                  {u"source_device"_s, q.value(7).toString()},
                  {u"source_platform"_s, q.value(8).toString()}};
    // An entry stored without a diff has no `diff` key at all, rather than an empty object.
    if (!q.value(9).isNull())
        o.insert(u"diff"_s, QJsonDocument::fromJson(q.value(9).toString().toUtf8()).object());
    return o;
}

} // namespace

QString activityEntryHash(const QVariantList &content, const QString &prevHash)
{
    // The stored column values themselves, not their JSON form, so reading never changes what is hashed.
    QJsonArray canonical;
    // The value's type picks its JSON form, so the number 7 and the text "7" hash differently.
    // Position alone tells the fields apart, so moving a text from one column to another changes
    // the hash as well.
    for (const QVariant &v : content) {
        if (v.isNull())
            canonical.append(QJsonValue::Null);
        else if (v.typeId() == QMetaType::LongLong || v.typeId() == QMetaType::Int)
            canonical.append(v.toLongLong());
        else
            canonical.append(v.toString());
    }
    return sha256Hex(prevHash.toUtf8() + '\n' + QJsonDocument(canonical).toJson(QJsonDocument::Compact));
}

Actor Actor::system()
{
    return Actor{u"system"_s, u"System"_s, {}, {}, {}};
}

// Client logins share the id "client_user" and are told apart by name and client, while staff keep
// their own user id. Without a caller the entry goes to the system and the device headers are
// dropped.
Actor Actor::of(const Request &r)
{
    const QString device = clip(r.header("x-tamvo-device"));
    const QString platform = clip(r.header("x-tamvo-platform"));
    if (!r.caller)
        return system();
    const Caller &c = r.who();
    if (!c.isStaff())
        return Actor{u"client_user"_s, c.name, device, platform, c.clientId};
    return Actor{c.userId, c.name, device, platform, {}};
}

// Two passes: the first finds changed and removed fields, the second added ones. From {a:1, b:2}
// to {a:1, b:3, c:4} the result is before {b:2}, after {b:3, c:4}.
QJsonObject changeOf(const QJsonObject &before, const QJsonObject &after)
{
    QJsonObject was, is;
    for (auto it = before.begin(); it != before.end(); ++it) {
        // value() gives Undefined for a missing key, which differs from every stored value, null
        // included, so a removed field is caught here too.
        if (after.value(it.key()) != it.value()) {
            was.insert(it.key(), it.value());
            if (after.contains(it.key()))
                is.insert(it.key(), after.value(it.key()));
        }
    }
    for (auto it = after.begin(); it != after.end(); ++it) {
        if (!before.contains(it.key()))
            is.insert(it.key(), it.value());
    }
    // An empty result is what makes recordAt() store NULL as the diff.
    if (was.isEmpty() && is.isEmpty())
        return {};
    return QJsonObject{{u"before"_s, was}, {u"after"_s, is}};
}

// A post without a time gives null instead of leaving the field out, so changeOf() shows
// scheduling as a change from null to a time. Accounts and media are arrays, so a new order counts
// as a change.
QJsonObject postFields(const Post &post)
{
    QJsonArray accounts, media;
    for (const PostTarget &t : post.targets)
        accounts.append(t.accountId);
    for (const PostMedia &m : post.media)
        media.append(m.mediaId);
    return QJsonObject{
        {u"caption"_s, post.caption},
        {u"status"_s, post.status},
        {u"scheduled_at"_s, post.scheduledAt ? QJsonValue(isoText(post.scheduledAt->toMSecsSinceEpoch()))
                                             : QJsonValue(QJsonValue::Null)},
        {u"timezone"_s, post.timezone},
        {u"accounts"_s, accounts},
        {u"media"_s, media},
        {u"last_error"_s, post.lastError},
    };
}

QString postTitle(const Post &post)
{
    const QString line = post.caption.simplified();
    if (line.isEmpty())
        return u"a post without text"_s;
    // Up to 60 characters stay whole; from 61 on, the first 59 and an ellipsis make 60 again,
    // quotes not counted.
    return u"\u201c"_s + (line.size() > 60 ? line.left(59) + u"\u2026"_s : line) + u"\u201d"_s;
}

ActivityLog::ActivityLog(Store &store, Clock &clock, EventHub &events)
    : m_store(store), m_clock(clock), m_events(events)
{}

void ActivityLog::registerRoutes(Router &router)
{
    using M = QHttpServerRequest::Method;
    router.add(M::Get, u"/api/activity"_s, Access::SignedIn, [this](Request &r) { return list(r); });
    router.add(M::Post, u"/api/activity/verify"_s, Access::Staff, [this](Request &r) { return verifyRoute(r); });
}

qint64 ActivityLog::now() const
{
    return m_clock.now().toMSecsSinceEpoch();
}

Actor ActivityLog::userActor(const QString &userId, const QString &device, const QString &platform)
{
    QSqlQuery q = m_store.exec(u"SELECT role, name, client_id FROM users WHERE id = ?"_s, {userId});
    // An id that matches no user is logged as the system, without device or platform.
    if (!q.next())
        return Actor::system();
    if (q.value(0).toString() == u"client"_s)
        return Actor{u"client_user"_s, q.value(1).toString(), device, platform, q.value(2).toString()};
    return Actor{userId, q.value(1).toString(), device, platform, {}};
}

qint64 ActivityLog::record(const Actor &actor, const QString &action, const QString &summary,
                           const QString &clientId, const QJsonObject &diff)
{
    return recordAt(now(), actor, action, summary, clientId, diff);
}

// Entry and head must change together: if the row were stored without the new head, the next entry
// would take the same id. Ids follow the order of the calls, not `ts`, so a caller that writes
// past entries has to sort them by time first.
qint64 ActivityLog::recordAt(qint64 ts, const Actor &actor, const QString &action, const QString &summary,
                             const QString &clientId, const QJsonObject &diff)
{
    Store::Transaction tx(m_store);
    // The head is the newest entry ever written, kept apart so that removing the newest entries
    // from both tables is found too.
    const QStringList head = m_store.scalar(u"SELECT value FROM workspace WHERE key = 'activity_head'"_s)
                                 .toString()
                                 .split(u' ', Qt::SkipEmptyParts);
    // The head is stored as "id hash": from "41 ab..." the new entry gets id 42 and the previous
    // hash "ab...". With no head yet, the chain starts at id 1.
    const qint64 id = head.size() == 2 ? head[0].toLongLong() + 1 : 1;
    const QString prevHash = head.size() == 2 ? head[1] : genesisHash;
    const bool system = actor.id == u"system"_s;
    // One list serves for both hashing and storing, so the hash covers the summary as simplified,
    // not as passed in. Its order must match the first ten names in `columns`.
    const QVariantList content{id,
                               ts,
                               actor.id,
                               actor.name,
                               action,
                               summary.simplified(),
                               clientId.isEmpty() ? QVariant() : QVariant(clientId),
                               system ? QString() : actor.device,
                               system ? QString() : actor.platform,
                               diff.isEmpty() ? QVariant()
                                              : QVariant(QString::fromUtf8(
                                                    QJsonDocument(diff).toJson(QJsonDocument::Compact)))};
    const QString hash = activityEntryHash(content, prevHash);
    m_store.exec(u"INSERT INTO activity ("_s + columns + u") VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"_s,
                 content + QVariantList{prevHash, hash});
    m_store.exec(u"INSERT INTO workspace (key, value) VALUES ('activity_head', ?) "
                 "ON CONFLICT (key) DO UPDATE SET value = excluded.value"_s,
                 {QString::number(id) + u' ' + hash});
    tx.commit();
    // An entry without a client (a sign-in) is the workspace's own: a client's login cannot read it.
    const QJsonObject news{{u"id"_s, id}, {u"client_id"_s, clientId}};
    if (clientId.isEmpty())
        m_events.publishToStaff(u"activity.new"_s, news);
    else
        m_events.publish(u"activity.new"_s, news, clientId);
    return id;
}

// Pages run from the newest entry back, with an id as the cursor. Entries written between two
// requests get higher ids, so they do not shift the later pages.
Reply ActivityLog::list(Request &r)
{
    const int limit = r.queryLimit(50, 200);
    // No scope at all gives an empty page instead of an error; an empty scope means no filter by
    // client; otherwise the list is held to that one client.
    const auto scope = r.who().listScope(r.queryValue(u"client_id"_s).value_or(QString()));
    if (!scope)
        return Reply::json(QJsonObject{{u"items"_s, QJsonArray()}, {u"next_before_id"_s, QJsonValue::Null}});

    // Each condition and its value are added in step, because the placeholders are filled by
    // position.
    QStringList where;
    QVariantList binds;
    if (!scope->isEmpty()) {
        where << u"client_id = ?"_s;
        binds << *scope;
    }
    QStringList anyAction;
    const QStringList patterns = r.queryList(u"action"_s);
    for (const QString &p : patterns) {
        if (p.endsWith(u".*"_s)) {
            anyAction << u"action LIKE ? ESCAPE '\\'"_s;
            // Only the star is cut off and the dot stays: "post.*" becomes "post.%", which matches
            // "post.created" but not "postal".
            binds << likeEscaped(p.chopped(1)) + u'%';
        } else {
            anyAction << u"action = ?"_s;
            binds << p;
        }
    }
    // The parentheses matter because AND binds tighter than OR. Without them a second action would
    // match on its own, past the client filter.
    if (!anyAction.isEmpty())
        where << u"("_s + anyAction.join(u" OR "_s) + u')';
    if (const auto actor = r.queryValue(u"actor"_s); actor && !actor->isEmpty()) {
        where << u"actor = ?"_s;
        // "operator" means whoever is asking, under the id their own entries are logged with. For
        // a client's login that is the shared "client_user".
        binds << (*actor == u"operator"_s ? Actor::of(r).id : *actor);
    }
    if (const auto q = r.queryValue(u"q"_s); q && !q->trimmed().isEmpty()) {
        where << u"summary LIKE ? ESCAPE '\\'"_s;
        binds << u'%' + likeEscaped(q->trimmed()) + u'%';
    }
    if (const auto before = r.queryValue(u"before_id"_s)) {
        bool ok = false;
        // An empty value does not parse either, so it is refused like any other text that is not a
        // number.
        const qint64 id = before->toLongLong(&ok);
        if (!ok)
            fail(400, u"invalid_field"_s, u"\"before_id\" must be an entry id."_s);
        where << u"id < ?"_s;
        binds << id;
    }
    QString sql = u"SELECT "_s + columns + u" FROM activity"_s;
    if (!where.isEmpty())
        sql += u" WHERE "_s + where.join(u" AND "_s);
    sql += u" ORDER BY id DESC LIMIT ?"_s;
    // The extra row is fetched just to learn whether more follow. With a limit of 50, up to 51
    // rows are read, 50 are sent and the 51st sets `more`.
    binds << limit + 1;

    QSqlQuery q = m_store.exec(sql, binds);
    QJsonArray items;
    qint64 lastId = 0;
    bool more = false;
    while (q.next()) {
        if (items.size() == limit) {
            more = true;
            break;
        }
        // Holds the id of the last entry sent, not of the extra row, so that `id < ?` on the next
        // page begins with the very row left out here.
        lastId = q.value(0).toLongLong();
        items.append(entryJson(q));
    }
    return Reply::json(QJsonObject{{u"items"_s, items},
                                   {u"next_before_id"_s, more ? QJsonValue(lastId) : QJsonValue::Null}});
}

// Stops at the first entry that does not hold, and `checked` then counts the good ones before it.
// The order of the tests decides the kind reported: a gap in the ids, then the entry's own
// content, then its link to the one before.
ChainCheck ActivityLog::verify()
{
    ChainCheck check;
    const auto broken = [&check](qint64 id, const QString &kind, const QString &problem) {
        check.ok = false;
        check.firstBadId = id;
        check.kind = kind;
        check.problem = problem;
        return check;
    };
    // ORDER BY applies to the whole union, so archived and live rows come as a single run of ids.
    QSqlQuery q = m_store.exec(u"SELECT "_s + columns + u" FROM activity_archive UNION ALL SELECT "_s + columns +
                               u" FROM activity ORDER BY id"_s);
    qint64 prevId = 0;
    QString prevHash = genesisHash;
    while (q.next()) {
        QVariantList content;
        for (int i = 0; i < 10; ++i)
            content << q.value(i);
        const qint64 id = content[0].toLongLong();
        const QString storedPrev = q.value(10).toString();
        const QString storedHash = q.value(11).toString();
        // Ids have no gaps by construction. If 6 follows 4, entry 5 is reported; as the count
        // starts from 0, a missing first entry is found as well.
        if (id != prevId + 1)
            return broken(prevId + 1, u"removed"_s, u"Entry %1 was removed from the log."_s.arg(prevId + 1));
        // Hashes with the entry's own stored previous hash, not the running one, so that a change
        // to its content is told apart from a break in the link.
        if (activityEntryHash(content, storedPrev) != storedHash)
            return broken(id, u"edited"_s, u"Entry %1 was changed after it was written."_s.arg(id));
        // Catches an entry that was rewritten together with its hash: entry 5 then passes the test
        // above, but entry 6 still carries the old hash of 5 and is reported.
        if (storedPrev != prevHash)
            return broken(id, u"broken_link"_s,
                          u"Entry %1 no longer follows entry %2: the chain is broken there."_s.arg(id).arg(prevId));
        prevId = id;
        prevHash = storedHash;
        ++check.checked;
    }
    const QStringList head = m_store.scalar(u"SELECT value FROM workspace WHERE key = 'activity_head'"_s)
                                 .toString()
                                 .split(u' ', Qt::SkipEmptyParts);
    // Missing entries at the end leave no gap in the ids, so the head has to show them: with the
    // head at 10 and the last row at 8, entry 9 is reported. Empty tables give entry 1.
    if (head.size() == 2 && head[0].toLongLong() > prevId)
        return broken(prevId + 1, u"removed"_s, u"Entry %1 was removed from the log."_s.arg(prevId + 1));
    // The last entry has no successor to expose a rewritten hash, so the head's copy takes that
    // part. Rows added past the head fail here too.
    if (head.size() == 2 && head[1] != prevHash)
        return broken(prevId, u"broken_link"_s,
                      u"Entry %1 is not the last entry the server wrote: the chain is broken there."_s.arg(prevId));
    return check;
}

Reply ActivityLog::verifyRoute(Request &)
{
    const ChainCheck c = verify();
    // The details are null while the chain holds, so the default `firstBadId` of 0 is not taken
    // for an entry.
    return Reply::json(QJsonObject{
        {u"ok"_s, c.ok},
        {u"checked"_s, c.checked},
        {u"first_bad_id"_s, c.ok ? QJsonValue(QJsonValue::Null) : QJsonValue(c.firstBadId)},
        {u"problem"_s, c.ok ? QJsonValue(QJsonValue::Null) : QJsonValue(c.problem)},
        {u"problem_kind"_s, c.ok ? QJsonValue(QJsonValue::Null) : QJsonValue(c.kind)},
    });
}

int ActivityLog::applyRetention()
{
    // A missing or non-numeric setting converts to 0 and so means no retention.
    const int days = m_store.scalar(u"SELECT value FROM workspace WHERE key = 'retention_days'"_s).toInt();
    if (days <= 0)
        return 0;
    Store::Transaction tx(m_store);
    // A prefix of the chain by id, so the archive and the live table stay one unbroken chain.
    const QVariant last =
        m_store.scalar(u"SELECT MAX(id) FROM activity WHERE ts < ?"_s, {now() - qint64(days) * dayMs});
    // MAX() over no rows yields NULL, which means nothing is old enough. Nothing has been written
    // by then, so leaving without a commit loses nothing.
    if (last.isNull() || !last.isValid())
        return 0;
    // Copying has to come before deleting, and both use the same `last`. The cut is by id: if
    // entry 7 is old enough, entries up to 7 move, even one with a later time. The target names no
    // columns, so the archive table must have them in the order of `columns`.
    m_store.exec(u"INSERT INTO activity_archive SELECT "_s + columns + u" FROM activity WHERE id <= ?"_s, {last});
    const int moved = int(m_store.exec(u"DELETE FROM activity WHERE id <= ?"_s, {last}).numRowsAffected());
    tx.commit();
    return moved;
}

} // namespace corvanel::server
