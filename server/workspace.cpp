/*
 * Answers the staff routes for settings, the workspace's name and members, and the database
 * backup. The digest hour and location switch are columns of the user's own row, while the name,
 * zone and log retention are rows of the key/value table `workspace`. Methods that change
 * something check the request first, then open a Store::Transaction, write, record the activity
 * entry and commit, so a failure on the way rolls the writes back. Owner-only actions call
 * requireOwner themselves, because the routes are registered for staff in general.
 */
#include "server/workspace.h"

#include "core/clock.h"
#include "server/activity.h"
#include "server/auth.h"
#include "server/client_users.h"
#include "server/router.h"
#include "server/secrets.h"
#include "server/store.h"
#include "server/times.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <cmath>

using namespace Qt::StringLiterals;

namespace corvanel::server {

namespace {

// The refusal text in rename() spells this number out, so the two change together. The length is
// QString's, counted in UTF-16 units.
constexpr int maxName = 120;
// A century: far beyond any audit period, and small enough that days in milliseconds never overflow.
constexpr int maxRetentionDays = 36500;

// These names serve as the JSON fields of the settings answer, and the first two are also column
// names in `users` that changeSetting puts into its UPDATE. Renaming one therefore needs a schema
// change as well.
const QString digestKey = u"digest_hour"_s;
const QString locationKey = u"location_tracking"_s;
const QString retentionKey = u"retention_days"_s;

// A whole number within [low, high], or null; anything else is refused naming the field.
std::optional<int> wholeOrNull(const QJsonValue &v, const QString &key, int low, int high, const QString &what)
{
    if (v.isNull())
        return std::nullopt;
    const double d = v.toDouble();
    if (!v.isDouble() || d != std::floor(d) || d < low || d > high)
        invalidField(key, what);
    return int(d);
}

// Takes database values as well as the result of nullable(). A retention of 90 is kept as the text
// "90" in the workspace table and comes back here as the number 90, so it compares equal to a
// newly sent 90.
QJsonValue intOrNull(const QVariant &v)
{
    return v.isNull() || !v.isValid() ? QJsonValue(QJsonValue::Null) : QJsonValue(v.toInt());
}

void requireOwner(const Request &r)
{
    if (r.who().role != u"owner"_s)
        fail(403, u"owner_only"_s, u"Only the workspace's owner can do that."_s);
}

// Any key other than the first two is worded as retention, so a new setting needs its own branch
// here. The value is the checked one: a digest hour of 7 reads "Set the daily digest to 7:00".
QString settingSummary(const QString &key, const QJsonValue &value)
{
    if (key == digestKey)
        return value.isNull() ? u"Turned the daily digest off"_s
                              : u"Set the daily digest to %1:00"_s.arg(value.toInt());
    if (key == locationKey)
        return value.toBool() ? u"Turned city-level location on"_s : u"Turned city-level location off"_s;
    return value.isNull() ? u"Set the activity log to be kept forever"_s
                          : u"Set the activity log to archive entries older than %1 days"_s.arg(value.toInt());
}

} // namespace

// A missing row gives an invalid value, whose text is empty, so a workspace that was never named
// gets the default.
QString workspaceName(Store &store)
{
    const QString name = store.scalar(u"SELECT value FROM workspace WHERE key = 'name'"_s).toString();
    return name.isEmpty() ? u"My workspace"_s : name;
}

// Falls back to UTC both when no zone is stored and when the stored name is not in the zone
// database, so callers can convert times with the result without checking it.
QString workspaceZone(Store &store)
{
    const QString zone = store.scalar(u"SELECT value FROM workspace WHERE key = 'timezone'"_s).toString();
    return isZoneName(zone) ? zone : u"UTC"_s;
}

WorkspaceApi::WorkspaceApi(Store &store, Clock &clock, Auth &auth, ClientUsersApi &invitations,
                           ActivityLog &activity)
    : m_store(store), m_clock(clock), m_auth(auth), m_invitations(invitations), m_activity(activity)
{}

qint64 WorkspaceApi::now() const
{
    return m_clock.now().toMSecsSinceEpoch();
}

void WorkspaceApi::registerRoutes(Router &router)
{
    using M = QHttpServerRequest::Method;
    // Turns a member function into a handler that holds `this`, so this object must live as long
    // as the router may call its routes.
    auto bind = [this](Reply (WorkspaceApi::*fn)(Request &)) {
        return [this, fn](Request &r) {
            return (this->*fn)(r);
        };
    };
    router.add(M::Get, u"/api/settings"_s, Access::Staff, bind(&WorkspaceApi::settings));
    router.add(M::Patch, u"/api/settings"_s, Access::Staff, bind(&WorkspaceApi::changeSetting));
    router.add(M::Get, u"/api/workspace"_s, Access::Staff, bind(&WorkspaceApi::workspace));
    router.add(M::Patch, u"/api/workspace"_s, Access::Staff, bind(&WorkspaceApi::rename));
    router.add(M::Post, u"/api/workspace/members"_s, Access::Staff, bind(&WorkspaceApi::invite));
    router.add(M::Delete, u"/api/workspace/members/{id}"_s, Access::Staff, bind(&WorkspaceApi::remove));
    router.add(M::Get, u"/api/backup"_s, Access::Staff, bind(&WorkspaceApi::backup));
}

// Joins the user's own columns with the workspace-wide retention. The id must belong to an
// existing user: the result of next() is not tested, and without a row the answer would hold an
// empty zone, a null digest and location off.
QJsonObject WorkspaceApi::settingsOf(const QString &userId)
{
    QSqlQuery q =
        m_store.exec(u"SELECT timezone, digest_hour, location_tracking FROM users WHERE id = ?"_s, {userId});
    q.next();
    const QVariant retention = m_store.scalar(u"SELECT value FROM workspace WHERE key = 'retention_days'"_s);
    return QJsonObject{{u"timezone"_s, q.value(0).toString()},
                       {digestKey, intOrNull(q.value(1))},
                       {locationKey, q.value(2).toBool()},
                       {retentionKey, intOrNull(retention)}};
}

Reply WorkspaceApi::settings(Request &r)
{
    return Reply::json(settingsOf(r.who().userId));
}

Reply WorkspaceApi::changeSetting(Request &r)
{
    const QJsonObject body = jsonBody(r);
    // Exactly one field is what makes the reads through begin() below valid; an empty object is
    // refused here too.
    if (body.size() != 1)
        fail(400, u"invalid_body"_s,
             u"Change one setting at a time: send one of \"digest_hour\", \"location_tracking\" or "
             "\"retention_days\"."_s);
    const QString key = body.begin().key();
    const QJsonValue value = body.begin().value();
    QJsonValue stored;
    if (key == digestKey) {
        // A null from the request passes through as none, then an invalid QVariant, then JSON
        // null, which is the same form settingsOf reports for a digest that is off.
        stored = intOrNull(nullable(wholeOrNull(value, key, 0, 23, u"a whole hour from 0 to 23, or null"_s)));
    } else if (key == locationKey) {
        if (!value.isBool())
            invalidField(key, u"true or false"_s);
        stored = value;
    } else if (key == retentionKey) {
        // The log's retention is the workspace's, and it decides what the team sees of the log.
        requireOwner(r);
        stored = intOrNull(nullable(wholeOrNull(value, key, 1, maxRetentionDays,
                                                u"a whole number of days from 1 to 36500, or null"_s)));
    } else {
        fail(400, u"invalid_field"_s, u"The setting \"%1\" can't be changed here."_s.arg(key));
    }

    const QString userId = r.who().userId;
    // Read before the write, since the activity entry needs the old value and the comparison below
    // decides whether there is an entry at all.
    const QJsonValue before = settingsOf(userId).value(key);
    Store::Transaction tx(m_store);
    if (key == retentionKey) {
        // No limit is expressed by having no row, because the value column is NOT NULL. settingsOf
        // then finds nothing and reports null.
        if (stored.isNull())
            m_store.exec(u"DELETE FROM workspace WHERE key = 'retention_days'"_s);
        else
            m_store.exec(u"INSERT INTO workspace (key, value) VALUES ('retention_days', ?) "
                         "ON CONFLICT (key) DO UPDATE SET value = excluded.value"_s,
                         {stored.toInt()});
    } else {
        // The column is one of the two names checked above, never text from the request.
        m_store.exec(u"UPDATE users SET %1 = ? WHERE id = ?"_s.arg(key),
                     {stored.isNull() ? QVariant() : stored.toVariant(), userId});
    }
    // Sending the value already in force succeeds but leaves no entry in the log.
    if (before != stored)
        m_activity.record(Actor::of(r), u"settings.updated"_s, settingSummary(key, stored), {},
                          changeOf(QJsonObject{{key, before}}, QJsonObject{{key, stored}}));
    tx.commit();
    // A shorter retention applies at once rather than at the next hourly pass.
    if (key == retentionKey)
        m_activity.applyRetention();
    return Reply::json(settingsOf(userId));
}

// `u.role <> 'owner'` is 0 for owners and 1 for members, which puts owners on top. The session
// test does not look at ended_at, so one login, even a finished one, is enough to count as active;
// "invited" means no session is on record.
Reply WorkspaceApi::workspace(Request &r)
{
    // The owner first, then the members in the order they were invited.
    QSqlQuery q = m_store.exec(
        u"SELECT u.id, u.name, u.email, u.role, EXISTS (SELECT 1 FROM sessions s WHERE s.user_id = u.id) "
        "FROM users u WHERE u.role IN ('owner', 'member') ORDER BY u.role <> 'owner', u.created_at, u.email"_s);
    QJsonArray members;
    while (q.next()) {
        members.append(QJsonObject{{u"id"_s, q.value(0).toString()},
                                   {u"name"_s, q.value(1).toString()},
                                   {u"email"_s, q.value(2).toString()},
                                   {u"role"_s, q.value(3).toString()},
                                   {u"status"_s, q.value(4).toBool() ? u"active"_s : u"invited"_s}});
    }
    return Reply::json(QJsonObject{{u"name"_s, workspaceName(m_store)},
                                   {u"timezone"_s, workspaceZone(m_store)},
                                   {u"your_role"_s, r.who().role},
                                   {u"members"_s, members}});
}

Reply WorkspaceApi::rename(Request &r)
{
    requireOwner(r);
    const QString name = requireString(jsonBody(r), u"name"_s).trimmed();
    if (name.isEmpty() || name.size() > maxName)
        fail(400, u"invalid_field"_s, u"A workspace name has 1 to 120 characters."_s);
    // With no stored name this is the default from workspaceName, so choosing exactly "My
    // workspace" at first stores the row but records no rename.
    const QString before = workspaceName(m_store);
    Store::Transaction tx(m_store);
    m_store.exec(u"INSERT INTO workspace (key, value) VALUES ('name', ?) "
                 "ON CONFLICT (key) DO UPDATE SET value = excluded.value"_s,
                 {name});
    if (before != name)
        m_activity.record(Actor::of(r), u"workspace.renamed"_s, u"Renamed the workspace to %1"_s.arg(name), {},
                          changeOf(QJsonObject{{u"name"_s, before}}, QJsonObject{{u"name"_s, name}}));
    tx.commit();
    return workspace(r);
}

Reply WorkspaceApi::invite(Request &r)
{
    requireOwner(r);
    const QJsonObject body = jsonBody(r);
    // An invitation makes a member; an owner is made only at set-up.
    if (optionalString(body, u"role"_s).value_or(u"member"_s) != u"member"_s)
        invalidField(u"role"_s, u"\"member\""_s);
    // Checked before the transaction opens, so a refused address leaves nothing to undo.
    const QString email = m_invitations.unusedEmail(body);

    Store::Transaction tx(m_store);
    const QString userId = randomHex();
    // No password until the person chooses one through the invitation link; an empty digest matches none.
    m_store.exec(u"INSERT INTO users (id, role, email, name, client_id, password_hash, timezone, created_at) "
                 "VALUES (?, 'member', ?, '', NULL, '', ?, ?)"_s,
                 {userId, email, workspaceZone(m_store), now()});
    // Made inside the transaction, so the new user and the invitation are saved together or not at
    // all. The invites table holds only a digest of the token, so the link cannot be read back
    // from the database later and has to go out in this answer.
    const QString url = m_invitations.newInvite(userId, r);
    m_activity.record(Actor::of(r), u"member.invited"_s, u"Invited %1 to the workspace"_s.arg(email));
    tx.commit();
    return Reply::json(QJsonObject{{u"id"_s, userId},
                                   {u"name"_s, QString()},
                                   {u"email"_s, email},
                                   {u"role"_s, u"member"_s},
                                   {u"status"_s, u"invited"_s},
                                   {u"invite_url"_s, url}},
                       201);
}

Reply WorkspaceApi::remove(Request &r)
{
    requireOwner(r);
    const QString id = r.param(u"id"_s);
    // The role filter keeps client logins out of reach: their ids get the same 404 as unknown
    // ones.
    QSqlQuery q = m_store.exec(
        u"SELECT email, name, role FROM users WHERE id = ? AND role IN ('owner', 'member')"_s, {id});
    if (!q.next())
        fail(404, u"not_found"_s, u"That person isn't in this workspace."_s);
    const QString email = q.value(0).toString();
    const QString who = email.isEmpty() ? q.value(1).toString() : email;
    // The count matters only when the person is an owner. With two owners the count is 2 and
    // either may go; the one left then gives 1 and is refused.
    if (q.value(2).toString() == u"owner"_s &&
        m_store.scalar(u"SELECT COUNT(*) FROM users WHERE role = 'owner'"_s).toInt() <= 1)
        fail(409, u"last_owner"_s, u"The workspace needs an owner: the last one can't be removed."_s);

    Store::Transaction tx(m_store);
    // The schema declares no foreign keys, so deleting the user row cascades to nothing. Sessions
    // and open invitations have to be dealt with here, in the same transaction, or they would
    // outlive the person they belong to.
    m_auth.endSessionsOf(id, u"Removed from the workspace"_s);
    m_store.exec(u"DELETE FROM invites WHERE user_id = ?"_s, {id});
    m_store.exec(u"DELETE FROM users WHERE id = ?"_s, {id});
    m_activity.record(Actor::of(r), u"member.removed"_s, u"Removed %1 from the workspace"_s.arg(who));
    tx.commit();
    return Reply::ok();
}

// Must not be called inside a Store::Transaction, because SQLite refuses VACUUM while a
// transaction is open.
Reply WorkspaceApi::backup(Request &r)
{
    requireOwner(r);
    // VACUUM INTO writes one consistent snapshot from a read transaction, while writers on other
    // connections go on; the file is never copied while it is written.
    QTemporaryDir dir(QDir(m_store.dataDir()).filePath(u"backup-XXXXXX"_s));
    if (!dir.isValid())
        fail(500, u"backup_failed"_s, u"The server could not make room for the backup. Try again in a moment."_s);
    // VACUUM INTO fails if its target already exists with content, and a fresh temporary folder
    // rules that out.
    const QString path = dir.filePath(u"corvanel-backup.sqlite"_s);
    m_store.exec(u"VACUUM INTO ?"_s, {path});
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        fail(500, u"backup_failed"_s, u"The server could not read the backup it made. Try again in a moment."_s);
    Reply reply;
    // The snapshot is read fully into memory because the temporary folder and the file in it are
    // deleted when this method returns, so the reply cannot refer to the path.
    reply.body = file.readAll();
    reply.contentType = "application/vnd.sqlite3";
    reply.headers.append({QByteArray("Content-Disposition"), QByteArray("attachment; filename=\"corvanel-backup.db\"")});
    // Who took a copy of everything is worth knowing later; the entry follows the copy.
    m_activity.record(Actor::of(r), u"backup.downloaded"_s, u"Downloaded a backup of the database"_s);
    return reply;
}

} // namespace corvanel::server
