/*
 * Maps rows of the server's SQLite tables to the program's record types and back. Reads run a
 * fixed column list through Store::exec and pick values by position, so a column list and the code
 * that reads it must change together. Optional fields travel as SQL NULL, while lists such as
 * targets, approvals or posting times are kept as JSON text in one column. A lookup without a
 * match gives nullopt or an empty list, and a statement that fails is reported by Store::exec, so
 * there is no error handling here. No method opens a transaction, so a caller that needs several
 * writes to stand or fall together opens one itself.
 */
#include "server/tables.h"

#include "server/store.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSqlQuery>

using namespace Qt::StringLiterals;

namespace corvanel::server {

namespace {

// An empty list becomes the text "[]", not NULL, which the NOT NULL columns for targets, media and
// approvals require.
template <typename R> QString listText(const QList<R> &records)
{
    QJsonArray a;
    for (const R &r : records)
        a.append(r.toJson());
    return QString::fromUtf8(QJsonDocument(a).toJson(QJsonDocument::Compact));
}

// Text that is not a JSON array, the empty string included, parses to an empty array and so reads
// as no records instead of raising an error.
template <typename R> QList<R> listFrom(const QVariant &text)
{
    return recordsFromJson<R>(QJsonDocument::fromJson(text.toString().toUtf8()).array());
}

// Only SQL NULL becomes none. An empty string in the column stays a present, empty value, so the
// two remain distinct when the record is saved again with nullable().
std::optional<QString> optText(const QVariant &v)
{
    return v.isNull() ? std::nullopt : std::optional<QString>(v.toString());
}

// The null test has to come first: toLongLong() on NULL gives 0, which would read as the first
// instant of 1970 instead of no time at all.
std::optional<Timestamp> optTime(const QVariant &v)
{
    return v.isNull() ? std::nullopt
                      : std::optional<Timestamp>(Timestamp::fromMSecsSinceEpoch(v.toLongLong()));
}

// The inverse of optTime: no time gives an invalid QVariant, which Store::exec binds as SQL NULL.
QVariant timeValue(const std::optional<Timestamp> &t)
{
    return t ? QVariant(t->toMSecsSinceEpoch()) : QVariant();
}

// The order is a contract with readClient, which reads id at 0 through archived at 7. Add new
// columns at the end and read them there.
const QString clientColumns = u"id, name, color, timezone, posting_times, avatar_url, notes, archived"_s;

// The query must already stand on a row, after a next() that returned true. Posting times are a
// JSON array of strings in one column and keep their stored order.
Client readClient(const QSqlQuery &q)
{
    Client c;
    c.id = q.value(0).toString();
    c.name = q.value(1).toString();
    c.color = q.value(2).toString();
    c.timezone = q.value(3).toString();
    const QJsonArray times = QJsonDocument::fromJson(q.value(4).toString().toUtf8()).array();
    for (const QJsonValue &t : times)
        c.postingTimes.append(t.toString());
    c.avatarUrl = optText(q.value(5));
    c.notes = q.value(6).toString();
    c.archived = q.value(7).toBool();
    return c;
}

// Read by position in readAccount, where token_expires_at is 8, so a column inserted in the middle
// shifts every index after it.
const QString accountColumns =
    u"id, client_id, platform, handle, status, display_name, avatar_url, status_detail, "
    "token_expires_at, inbox_status, inbox_detail"_s;

Account readAccount(const QSqlQuery &q)
{
    Account a;
    a.id = q.value(0).toString();
    a.clientId = q.value(1).toString();
    a.platform = q.value(2).toString();
    a.handle = q.value(3).toString();
    a.status = q.value(4).toString();
    a.displayName = q.value(5).toString();
    a.avatarUrl = optText(q.value(6));
    a.statusDetail = q.value(7).toString();
    a.tokenExpiresAt = optTime(q.value(8));
    a.inboxStatus = q.value(9).toString();
    a.inboxDetail = q.value(10).toString();
    return a;
}

const QString mediaColumns =
    u"id, client_id, kind, filename, mime, storage_key, thumb_key, width, height, size, created_at"_s;

MediaItem readMedia(const QSqlQuery &q)
{
    MediaItem m;
    m.id = q.value(0).toString();
    m.clientId = q.value(1).toString();
    m.kind = q.value(2).toString();
    m.filename = q.value(3).toString();
    m.mime = q.value(4).toString();
    m.storageKey = q.value(5).toString();
    m.thumbKey = optText(q.value(6));
    // Width and height are tested for NULL because toInt() would turn an unknown size into 0,
    // which toJson would then send as a real number instead of null.
    m.width = q.value(7).isNull() ? std::nullopt : std::optional<int>(q.value(7).toInt());
    m.height = q.value(8).isNull() ? std::nullopt : std::optional<int>(q.value(8).toInt());
    m.size = q.value(9).toLongLong();
    m.createdAt = q.value(10).toLongLong();
    return m;
}

} // namespace

MediaBrief MediaItem::brief() const
{
    return MediaBrief{kind, storageKey, thumbKey, width, height};
}

// The mime type, size and creation time are left out of the answer. A missing thumbnail or
// dimension is written as an explicit null, so the keys are present for every item.
QJsonObject MediaItem::toJson() const
{
    auto orNull = [](const auto &v) {
        return v ? QJsonValue(*v) : QJsonValue(QJsonValue::Null);
    };
    return QJsonObject{{u"id"_s, id},
                       {u"client_id"_s, clientId},
                       {u"kind"_s, kind},
                       {u"filename"_s, filename},
                       {u"storage_key"_s, storageKey},
                       {u"thumb_key"_s, orNull(thumbKey)},
                       {u"width"_s, orNull(width)},
                       {u"height"_s, orNull(height)}};
}

std::optional<Client> Tables::client(const QString &id)
{
    QSqlQuery q = m_store.exec(u"SELECT "_s + clientColumns + u" FROM clients WHERE id = ?"_s, {id});
    return q.next() ? std::optional<Client>(readClient(q)) : std::nullopt;
}

// Placeholders are positional, so onlyClient is bound twice. The default argument is a null
// QString, which Store::exec binds as empty text. That makes `? = ''` true and lifts the client
// filter; bound as SQL NULL, the comparison would never be true and the list would come back
// empty.
QList<Client> Tables::clients(bool includeArchived, const QString &onlyClient)
{
    QSqlQuery q = m_store.exec(
        u"SELECT "_s + clientColumns +
            u" FROM clients WHERE (? OR archived = 0) AND (? = '' OR id = ?) ORDER BY name, id"_s,
        {includeArchived, onlyClient, onlyClient});
    QList<Client> out;
    while (q.next())
        out.append(readClient(q));
    return out;
}

// Inserts a new client or updates the row with the same id. created_at is missing from the update
// part, so `now` counts only on the first save and later edits keep the original creation time.
void Tables::saveClient(const Client &c, qint64 now)
{
    m_store.exec(
        u"INSERT INTO clients (id, name, color, timezone, posting_times, avatar_url, notes, archived, "
        "created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?) ON CONFLICT (id) DO UPDATE SET name = excluded.name, "
        "color = excluded.color, timezone = excluded.timezone, posting_times = excluded.posting_times, "
        "avatar_url = excluded.avatar_url, notes = excluded.notes, archived = excluded.archived"_s,
        {c.id, c.name, c.color, c.timezone,
         QString::fromUtf8(
             QJsonDocument(QJsonArray::fromStringList(c.postingTimes)).toJson(QJsonDocument::Compact)),
         nullable(c.avatarUrl), c.notes, c.archived, now});
}

std::optional<Account> Tables::account(const QString &id)
{
    QSqlQuery q = m_store.exec(u"SELECT "_s + accountColumns + u" FROM accounts WHERE id = ?"_s, {id});
    return q.next() ? std::optional<Account>(readAccount(q)) : std::nullopt;
}

QList<Account> Tables::accounts(const QString &clientId)
{
    QSqlQuery q = m_store.exec(u"SELECT "_s + accountColumns +
                                   u" FROM accounts WHERE ? = '' OR client_id = ? ORDER BY created_at, id"_s,
                               {clientId, clientId});
    QList<Account> out;
    while (q.next())
        out.append(readAccount(q));
    return out;
}

// On an existing id, client_id, platform and created_at keep their stored values, which also keeps
// the order that accounts() sorts by. Only a clash on id is turned into an update: a new id with a
// client, platform and handle already in the table breaks the UNIQUE constraint and ends as a 500.
void Tables::saveAccount(const Account &a, qint64 now)
{
    m_store.exec(
        u"INSERT INTO accounts (id, client_id, platform, handle, status, display_name, avatar_url, "
        "status_detail, token_expires_at, inbox_status, inbox_detail, created_at) "
        "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?) ON CONFLICT (id) DO UPDATE SET handle = "
        "excluded.handle, "
        "status = excluded.status, display_name = excluded.display_name, avatar_url = excluded.avatar_url, "
        "status_detail = excluded.status_detail, token_expires_at = excluded.token_expires_at, "
        "inbox_status = excluded.inbox_status, inbox_detail = excluded.inbox_detail"_s,
        {a.id, a.clientId, a.platform, a.handle, a.status, a.displayName, nullable(a.avatarUrl),
         a.statusDetail, timeValue(a.tokenExpiresAt), a.inboxStatus, a.inboxDetail, now});
}

// Goes through posts() so that the column order and the JSON columns are handled in one place.
std::optional<Post> Tables::post(const QString &id)
{
    const QList<Post> found = posts(u"id = ?"_s, {id});
    return found.isEmpty() ? std::nullopt : std::optional<Post>(found.first());
}

// The condition is pasted in after WHERE, so it may also carry ORDER BY and LIMIT. It must be SQL
// text of the program's own, with each outside value as a `?` and its bind in the same order, as
// post() does with "id = ?".
QList<Post> Tables::posts(const QString &condition, const QVariantList &binds)
{
    QSqlQuery q = m_store.exec(
        u"SELECT id, client_id, status, caption, timezone, version, created_at, updated_at, scheduled_at, "
        "published_at, last_error, targets, media, approval_state, approvals FROM posts WHERE "_s +
            condition,
        binds);
    QList<Post> out;
    while (q.next()) {
        Post p;
        p.id = q.value(0).toString();
        p.clientId = q.value(1).toString();
        p.status = q.value(2).toString();
        p.caption = q.value(3).toString();
        p.timezone = q.value(4).toString();
        p.version = q.value(5).toInt();
        p.createdAt = Timestamp::fromMSecsSinceEpoch(q.value(6).toLongLong());
        p.updatedAt = Timestamp::fromMSecsSinceEpoch(q.value(7).toLongLong());
        p.scheduledAt = optTime(q.value(8));
        p.publishedAt = optTime(q.value(9));
        p.lastError = q.value(10).toString();
        p.targets = listFrom<PostTarget>(q.value(11));
        p.media = listFrom<PostMedia>(q.value(12));
        p.approvalState = q.value(13).toString();
        p.approvals = listFrom<Approval>(q.value(14));
        out.append(p);
    }
    return out;
}

// REPLACE removes the old row and inserts a whole new one, so a column left out of this statement
// would lose its value on each save. Creation time therefore comes from the record itself, unlike
// in saveClient. sort_at is worked out anew from the post each time, which keeps the posts_sort
// index in step with changes to the post.
void Tables::savePost(const Post &p)
{
    m_store.exec(
        u"INSERT OR REPLACE INTO posts (id, client_id, status, caption, timezone, version, created_at, "
        "updated_at, scheduled_at, published_at, last_error, targets, media, approval_state, approvals, "
        "sort_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"_s,
        {p.id, p.clientId, p.status, p.caption, p.timezone, p.version, p.createdAt.toMSecsSinceEpoch(),
         p.updatedAt.toMSecsSinceEpoch(), timeValue(p.scheduledAt), timeValue(p.publishedAt), p.lastError,
         listText(p.targets), listText(p.media), p.approvalState, listText(p.approvals),
         p.sortAt().toMSecsSinceEpoch()});
}

void Tables::deletePost(const QString &id)
{
    m_store.exec(u"DELETE FROM posts WHERE id = ?"_s, {id});
}

std::optional<MediaItem> Tables::media(const QString &id)
{
    QSqlQuery q = m_store.exec(u"SELECT "_s + mediaColumns + u" FROM media WHERE id = ?"_s, {id});
    return q.next() ? std::optional<MediaItem>(readMedia(q)) : std::nullopt;
}

// Each key is unique within its own column. An item without a thumbnail has NULL there, which
// equals nothing, so it is found by its storage key alone. The caller gets the whole item and must
// compare the keys itself to know which file was asked for.
std::optional<MediaItem> Tables::mediaByKey(const QString &key)
{
    QSqlQuery q = m_store.exec(
        u"SELECT "_s + mediaColumns + u" FROM media WHERE storage_key = ? OR thumb_key = ?"_s, {key, key});
    return q.next() ? std::optional<MediaItem>(readMedia(q)) : std::nullopt;
}

// Newest first, with the id settling items of the same millisecond so that the order is stable
// between calls.
QList<MediaItem> Tables::mediaOfClient(const QString &clientId, int limit)
{
    QSqlQuery q =
        m_store.exec(u"SELECT "_s + mediaColumns +
                         u" FROM media WHERE client_id = ? ORDER BY created_at DESC, id DESC LIMIT ?"_s,
                     {clientId, limit});
    QList<MediaItem> out;
    while (q.next())
        out.append(readMedia(q));
    return out;
}

// A plain insert, with no update path: saving an id, storage key or thumbnail key that is already
// in the table breaks a unique constraint and ends as a 500.
void Tables::saveMedia(const MediaItem &m)
{
    m_store.exec(
        u"INSERT INTO media (id, client_id, kind, filename, mime, storage_key, thumb_key, width, height, "
        "size, created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"_s,
        {m.id, m.clientId, m.kind, m.filename, m.mime, m.storageKey, nullable(m.thumbKey), nullable(m.width),
         nullable(m.height), m.size, m.createdAt});
}

QJsonObject postJson(const Post &post)
{
    QJsonObject o = post.toJson();
    o.remove(u"_pending"_s);
    return o;
}

} // namespace corvanel::server
