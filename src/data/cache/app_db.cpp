/*
 * Keeps a local SQLite cache of entities, an outbox of queued changes and a key-value table, and
 * runs its statements on one worker thread. Public methods wrap their work in call(), which queues
 * it to that thread and brings the result or the exception back through a future; there a single
 * Connection opens the file on first use. Jobs that write report the affected tables through
 * notify(), whose signal is emitted on the AppDb's own thread and makes the watches concerned
 * query again. Jobs run one after another in the order they were queued, so each sees the effects
 * of those before it.
 */
#include "data/cache/app_db.h"

#include <QAtomicInteger>
#include <QDir>
#include <QFileInfo>
#include <QFuture>
#include <QJsonDocument>
#include <QPromise>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QVariant>

#include <qcoro/qcorofuture.h>

#include <mutex>

using namespace Qt::StringLiterals;

namespace corvanel {

// Both conversions, here and in message(), go through UTF-8, so a path with non-ASCII letters
// comes back whole.
CacheError::CacheError(const QString &message) : std::runtime_error(message.toStdString()) {}

QString CacheError::message() const
{
    return QString::fromStdString(what());
}

namespace cache {

namespace {

// Each entry moves the schema one version up, from an empty file to the current version; a new file
// goes through all of them.
const QList<const char *> migrations[] = {
    {
        "CREATE TABLE entities (kind TEXT NOT NULL, id TEXT NOT NULL, client_id TEXT, sort_at INTEGER,"
        " status TEXT, json TEXT NOT NULL, PRIMARY KEY (kind, id))",
        "CREATE INDEX ix_entities_kind_client_sort ON entities (kind, client_id, sort_at)",
        "CREATE INDEX ix_entities_kind_status_sort ON entities (kind, status, sort_at)",
        "CREATE TABLE outbox ("
        " seq INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, op TEXT NOT NULL, post_id TEXT NOT NULL,"
        " payload TEXT NOT NULL, created_at INTEGER NOT NULL, attempts INTEGER NOT NULL DEFAULT 0)",
        "CREATE TABLE kv (key TEXT NOT NULL PRIMARY KEY, value TEXT NOT NULL)",
    },
    {
        // Changes queued before they had ids get random ones of the same form.
        "ALTER TABLE outbox ADD COLUMN change_id TEXT NOT NULL DEFAULT ''",
        "UPDATE outbox SET change_id = lower(hex(randomblob(16)))",
        "CREATE TABLE accepted_versions (post_id TEXT NOT NULL PRIMARY KEY, version INTEGER NOT NULL)",
    },
};
// createSchema() indexes the array by version: with too few steps it would read past the end, with
// too many the last ones would not run.
static_assert(std::size(migrations) == AppDb::schemaVersion, "one migration per schema version");

QString sql(const char *text)
{
    return QString::fromLatin1(text);
}

} // namespace

// The one SQLite connection of an AppDb. Qt allows a connection to be used only on the thread that
// created it, so the constructor, which runs on the owner's thread, just notes the path and the
// name; database() opens the file on the worker, and ~AppDb() has the object destroyed there as
// well.
class Connection
{
public:
    Connection(QString path, QString name) : m_path(std::move(path)), m_name(std::move(name)) {}

    ~Connection()
    {
        if (m_db.isValid()) {
            m_db.close();
            // The handle must let go first: removeDatabase() expects that no QSqlDatabase refers
            // to the connection any more.
            m_db = QSqlDatabase();
            QSqlDatabase::removeDatabase(m_name);
        }
    }

    // The open database; opened (and created when new) on first use. A failed open is tried again by the
    // next call, which may find the folder or file repaired.
    QSqlDatabase &database()
    {
        if (m_ready)
            return m_db;
        // A handle left by a failed open is used again; adding the same name twice would make Qt
        // replace the connection it already has.
        if (!m_db.isValid()) {
            m_db = QSqlDatabase::addDatabase(u"QSQLITE"_s, m_name);
            m_db.setDatabaseName(m_path);
        }
        if (!m_db.isValid())
            throw CacheError(u"The SQLite driver is not available."_s);
        // SQLite creates a missing file but not a missing folder.
        const QString folder = QFileInfo(m_path).absolutePath();
        if (!QDir().mkpath(folder))
            throw CacheError(u"Cannot create the cache folder %1."_s.arg(folder));
        if (!m_db.open())
            throw CacheError(u"Cannot open the cache %1: %2"_s.arg(m_path, m_db.lastError().text()));
        try {
            useSystemTemporaryFolder();
            // SQLite cannot switch to a write-ahead log inside a transaction, so this comes before
            // createSchema() begins one.
            useWriteAheadLog();
            createSchema();
        } catch (...) {
            // With the file closed and m_ready still false, the next call goes through the whole
            // sequence again.
            m_db.close();
            throw;
        }
        m_ready = true;
        return m_db;
    }

    QSqlQuery prepare(const QString &statement)
    {
        QSqlQuery query(database());
        // Rows are read once from first to last, so Qt need not keep those already passed.
        query.setForwardOnly(true);
        if (!query.prepare(statement))
            throw CacheError(u"Cannot prepare \"%1\": %2"_s.arg(statement, query.lastError().text()));
        return query;
    }

    // Separate from run() so that upsertRows() can execute one prepared query again for each row.
    static void exec(QSqlQuery &query)
    {
        if (!query.exec())
            throw CacheError(u"Cannot run \"%1\": %2"_s.arg(query.lastQuery(), query.lastError().text()));
    }

    // Prepares, binds `values` in order, runs.
    QSqlQuery run(const QString &statement, const QVariantList &values = {})
    {
        QSqlQuery query = prepare(statement);
        for (const QVariant &v : values)
            query.addBindValue(v);
        exec(query);
        // The query stands before its first row: callers step with next() before they read a
        // value.
        return query;
    }

    // Runs `work` in one transaction: all of it is committed, or none of it when it throws.
    template <typename F> void transaction(F work)
    {
        // Fetched before the transaction begins, because a first use may migrate the schema in a
        // transaction of its own, and SQLite does not nest them.
        QSqlDatabase &db = database();
        if (!db.transaction())
            throw CacheError(u"Cannot begin a transaction: %1"_s.arg(db.lastError().text()));
        try {
            work();
            if (!db.commit())
                throw CacheError(u"Cannot commit: %1"_s.arg(db.lastError().text()));
        } catch (...) {
            // A failed commit ends here too: SQLite can leave the transaction open after one, and
            // the next attempt to begin would then fail.
            db.rollback();
            throw;
        }
    }

private:
    // SQLite keeps its temporary files in one folder for the whole process; it is set to the system's
    // temporary folder before the first cache is used, once.
    void useSystemTemporaryFolder()
    {
        // Several AppDb objects may open their files at once on different threads; call_once lets
        // one through and makes the others wait. If the statement throws, the flag stays unset and
        // the next open tries again.
        static std::once_flag once;
        std::call_once(once, [this] {
            // A PRAGMA takes no bound values, so the folder goes in as an SQL text literal, its quotes
            // doubled.
            QString folder = QDir::toNativeSeparators(QDir::tempPath());
            // A folder /tmp/it's goes in as '/tmp/it''s', which SQL reads back with a single
            // quote.
            folder.replace(u'\'', u"''"_s);
            QSqlQuery query(m_db);
            if (!query.exec(u"PRAGMA temp_store_directory = '%1'"_s.arg(folder)))
                throw CacheError(u"Cannot set the temporary folder: %1"_s.arg(query.lastError().text()));
        });
    }

    // With a write-ahead log a commit writes and syncs one file instead of three, which matters for a
    // sync that commits a page of 200 posts at a time; the log is folded back and removed on close.
    void useWriteAheadLog()
    {
        QSqlQuery query(m_db);
        if (!query.exec(u"PRAGMA journal_mode = WAL"_s))
            throw CacheError(u"Cannot open the cache %1: %2"_s.arg(m_path, query.lastError().text()));
    }

    // Brings the file to the current schema version, in one transaction.
    void createSchema()
    {
        QSqlQuery version(m_db);
        if (!version.exec(u"PRAGMA user_version"_s) || !version.next())
            throw CacheError(u"Cannot read the cache %1: %2"_s.arg(m_path, version.lastError().text()));
        // A new SQLite file has user_version 0 and runs the steps at index 0 and 1; a file at
        // version 1 runs only index 1 and keeps its rows.
        const int found = version.value(0).toInt();
        // Ends the read, which would otherwise stay active on the connection while the tables
        // change below.
        version.finish();
        if (found == AppDb::schemaVersion)
            return;
        // The steps only lead upwards, so a file with a higher version is refused and its tables
        // are left as they are.
        if (found < 0 || found > AppDb::schemaVersion)
            throw CacheError(u"The cache %1 has schema version %2, which this program does not know."_s.arg(
                m_path, QString::number(found)));
        if (!m_db.transaction())
            throw CacheError(u"Cannot create the cache: %1"_s.arg(m_db.lastError().text()));
        QSqlQuery query(m_db);
        // After the first failure && skips every later statement, so `query` still holds the error
        // of the one that failed.
        bool ok = true;
        for (int step = found; step < AppDb::schemaVersion; ++step) {
            for (const char *statement : migrations[step])
                ok = ok && query.exec(sql(statement));
        }
        // The version is part of the transaction: an interrupted upgrade leaves both tables and
        // number as they were and starts again from `found`.
        ok = ok && query.exec(u"PRAGMA user_version = %1"_s.arg(AppDb::schemaVersion));
        if (!ok || !m_db.commit()) {
            // If `ok` is still true, the statements ran and the commit failed, so the error is the
            // database's. It is read before the rollback, which may replace it.
            const QString error = ok ? m_db.lastError().text() : query.lastError().text();
            m_db.rollback();
            throw CacheError(u"Cannot create the cache: %1"_s.arg(error));
        }
    }

    QString m_path;
    QString m_name;
    QSqlDatabase m_db;
    // Set once the folder, the file, the settings and the schema are all in place.
    bool m_ready = false;
};

namespace {

// An invalid QVariant is bound as NULL. A row without a client therefore matches no `client_id =
// ?` condition.
QVariant nullable(const std::optional<QString> &v)
{
    return v ? QVariant(*v) : QVariant();
}

// Text for a column that may not be null: a null QString would be bound as NULL.
QVariant text(const QString &v)
{
    return v.isNull() ? QVariant(QString(u""_s)) : QVariant(v);
}

// Even an empty object gives "{}", so the json and payload columns, which may not be null, get a
// text.
QString encode(const QJsonObject &json)
{
    return QString::fromUtf8(QJsonDocument(json).toJson(QJsonDocument::Compact));
}

// Queries read the json column as CAST(json AS BLOB): its UTF-8 bytes as stored, without a round trip
// through UTF-16.
QJsonObject decodeRow(const QVariant &json, const QString &kind, const QString &id)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(json.toByteArray(), &error);
    // Text that does not parse gives a null document, which is not an object either, so both cases
    // end here.
    if (!doc.isObject())
        throw CacheError(u"The cached %1 %2 is not a JSON object."_s.arg(kind, id));
    return doc.object();
}

} // namespace

} // namespace cache

using cache::Connection;

namespace {

// The first folder that is not empty wins: the caller's, the environment variable's, then the
// user's documents folder. A variable set to an empty text counts as unset.
QString cacheFolder(const QString &directory)
{
    if (!directory.isEmpty())
        return directory;
    const QString fromEnvironment = qEnvironmentVariable("CORVANEL_CACHE_DIR");
    if (!fromEnvironment.isEmpty())
        return fromEnvironment;
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
}

const QString postKind = u"post"_s;

} // namespace

// Settles the path and starts the worker without touching the file. A folder that cannot be used
// therefore shows as a CacheError from the first call, not here.
AppDb::AppDb(const QString &directory, const Clock &clock, QObject *parent)
    : QObject(parent), m_path(QDir(cacheFolder(directory)).filePath(fileName.toString())), m_clock(clock),
      m_worker(std::make_unique<QObject>())
{
    // Qt keeps connections by name for the whole process, so every AppDb takes its own number:
    // corvanel-cache-0, then corvanel-cache-1.
    static QAtomicInteger<quint64> instances;
    m_connection =
        std::make_unique<Connection>(m_path, u"corvanel-cache-%1"_s.arg(instances.fetchAndAddRelaxed(1)));
    m_thread.setObjectName(u"corvanel-cache"_s);
    // The worker does nothing itself; it gives queued calls an object that lives on the thread. It
    // has no parent because moveToThread() refuses objects that have one.
    m_worker->moveToThread(&m_thread);
    m_thread.start();
}

AppDb::~AppDb()
{
    // The connection is closed on the worker, after every call queued before; then the worker ends.
    post([this](Connection &) {
        m_connection.reset();
        QThread::currentThread()->quit();
    });
    // The members must outlive the jobs still queued, which use m_connection.
    m_thread.wait();
}

// The queued call runs on the worker's thread, and m_connection is looked up only then. `job` must
// not let an exception out, since Qt's event loop does not pass one on; call() catches them for
// its jobs.
void AppDb::post(std::function<void(Connection &)> job)
{
    QMetaObject::invokeMethod(
        m_worker.get(), [this, job = std::move(job)] { job(*m_connection); }, Qt::QueuedConnection);
}

// Qt discards the queued call if this object is destroyed before its turn comes.
void AppDb::toOwnThread(std::function<void()> fn)
{
    QMetaObject::invokeMethod(this, std::move(fn), Qt::QueuedConnection);
}

// Called on the worker. Jobs with a transaction call it after the commit, so a change that was
// rolled back is not announced.
void AppDb::notify(Tables tables)
{
    toOwnThread([this, tables] { Q_EMIT tablesChanged(tables); });
}

// Runs `job` on the worker and resumes the caller with its result. QCoro tasks start at once, so
// the job is queued by the time call() returns its task: a write followed by a read keeps that
// order even if the write is not awaited.
template <typename T> QCoro::Task<T> AppDb::call(std::function<T(Connection &)> job)
{
    // Shared because std::function needs a lambda that can be copied, and a QPromise can only be
    // moved.
    auto promise = std::make_shared<QPromise<T>>();
    QFuture<T> future = promise->future();
    promise->start();
    post([promise, job = std::move(job)](Connection &c) {
        try {
            if constexpr (std::is_void_v<T>)
                job(c);
            else
                promise->addResult(job(c));
        } catch (...) {
            // What the job throws travels in the future and is thrown again where the caller
            // awaits it.
            promise->setException(std::current_exception());
        }
        // Needed after a result and after an exception alike; the caller would otherwise wait
        // forever.
        promise->finish();
    });
    if constexpr (std::is_void_v<T>)
        co_await future;
    else
        co_return co_await future;
}

// -------------------------------------------------------------------------------------------------
// entities

void AppDb::upsertRows(Connection &c, const QList<CachedEntity> &rows, const KeepQueuedPost &keepQueued)
{
    // Prepared once for all rows; the six values are bound anew before each run. Both callers hold
    // a transaction around this, so a failure at one row also takes back the rows before it.
    QSqlQuery query = c.prepare(
        u"INSERT INTO entities (kind, id, client_id, sort_at, status, json) VALUES (?, ?, ?, ?, ?, ?)"
        " ON CONFLICT (kind, id) DO UPDATE SET client_id = excluded.client_id,"
        " sort_at = excluded.sort_at, status = excluded.status, json = excluded.json"_s);
    for (const CachedEntity &given : rows) {
        CachedEntity row = given;
        // A post with a change still in the outbox is not simply overwritten: keepQueued gets the
        // given row and the cached JSON, and what it returns is stored.
        if (keepQueued && row.kind == postKind
            && c.run(u"SELECT 1 FROM outbox WHERE post_id = ? LIMIT 1"_s, {row.id}).next()) {
            const std::optional<QJsonObject> cached = readPost(c, row.id);
            // A queued change without a cached post is what enqueue() leaves after a removal.
            // Writing the given row would bring the removed post back.
            if (!cached)
                continue;
            row = keepQueued(given, *cached);
        }
        query.addBindValue(cache::text(row.kind));
        query.addBindValue(cache::text(row.id));
        query.addBindValue(cache::nullable(row.clientId));
        // Stored as milliseconds since the epoch, so that the time windows and the sorting compare
        // plain integers.
        query.addBindValue(row.sortAt ? QVariant(row.sortAt->toMSecsSinceEpoch()) : QVariant());
        query.addBindValue(cache::nullable(row.status));
        query.addBindValue(cache::encode(row.json));
        Connection::exec(query);
    }
}

// Passes no keepQueued, so these rows replace cached posts even while a change to them is queued.
QCoro::Task<> AppDb::upsertAll(QList<CachedEntity> rows)
{
    return upsertFromServer(std::move(rows), {});
}

QCoro::Task<> AppDb::upsertFromServer(QList<CachedEntity> rows, KeepQueuedPost keepQueued)
{
    return call<void>([this, rows = std::move(rows), keepQueued = std::move(keepQueued)](Connection &c) {
        // An empty list starts no transaction and wakes no watch.
        if (rows.isEmpty())
            return;
        c.transaction([&] { upsertRows(c, rows, keepQueued); });
        notify(Table::Entities);
    });
}

// Looks only at rows of kind "post". getEntity() relies on it, so an id that exists only under
// another kind gives none.
std::optional<QJsonObject> AppDb::readPost(Connection &c, const QString &id)
{
    QSqlQuery query =
        c.run(u"SELECT CAST(json AS BLOB) FROM entities WHERE kind = ? AND id = ?"_s, {postKind, id});
    if (!query.next())
        return std::nullopt;
    return cache::decodeRow(query.value(0), postKind, id);
}

QCoro::Task<std::optional<QJsonObject>> AppDb::getEntity(QString id)
{
    return call<std::optional<QJsonObject>>([id](Connection &c) { return readPost(c, id); });
}

// The rows come in no promised order. One that cannot be decoded makes the whole read throw
// instead of leaving a gap.
QList<QJsonObject> AppDb::readKind(Connection &c, const QString &kind)
{
    QSqlQuery query = c.run(u"SELECT id, CAST(json AS BLOB) FROM entities WHERE kind = ?"_s, {kind});
    QList<QJsonObject> rows;
    while (query.next())
        rows.append(cache::decodeRow(query.value(1), kind, query.value(0).toString()));
    return rows;
}

// The placeholders stand in the order kind, client, statuses, after, to, limit, and readPosts()
// collects its values in that same order, so a condition added to one needs its value at the same
// place in the other. A client and two statuses give `kind = ? AND client_id = ? AND status IN (?,
// ?)` and four values.
QString AppDb::postsQuery(const PostsFilter &filter)
{
    QString statement = u"SELECT id, CAST(json AS BLOB) FROM entities WHERE kind = ?"_s;
    if (filter.clientId)
        statement += u" AND client_id = ?"_s;
    // An empty list gives `IN ()`, which SQLite accepts and which matches no row; a filter without
    // a list takes every status.
    if (filter.statuses) {
        QStringList marks(filter.statuses->size(), u"?"_s);
        statement += u" AND status IN ("_s + marks.join(u", "_s) + u')';
    }
    // `after` is included and `to` is not, so adjoining windows share no post. A post without a
    // sort_at fails both comparisons and drops out as soon as either bound is given.
    if (filter.after)
        statement += u" AND sort_at >= ?"_s;
    if (filter.to)
        statement += u" AND sort_at < ?"_s;
    // The id settles equal times, so that the order is the same from query to query and a limit
    // cuts at the same place.
    statement += filter.descending ? u" ORDER BY sort_at DESC, id ASC"_s : u" ORDER BY sort_at ASC, id ASC"_s;
    if (filter.limit)
        statement += u" LIMIT ?"_s;
    return statement;
}

QList<QJsonObject> AppDb::readPosts(Connection &c, const PostsFilter &filter)
{
    QVariantList values{postKind};
    if (filter.clientId)
        values.append(*filter.clientId);
    if (filter.statuses) {
        for (const QString &status : *filter.statuses)
            values.append(status);
    }
    if (filter.after)
        values.append(filter.after->toMSecsSinceEpoch());
    if (filter.to)
        values.append(filter.to->toMSecsSinceEpoch());
    if (filter.limit)
        values.append(*filter.limit);
    QSqlQuery query = c.run(postsQuery(filter), values);
    QList<QJsonObject> rows;
    while (query.next())
        rows.append(cache::decodeRow(query.value(1), postKind, query.value(0).toString()));
    return rows;
}

QCoro::Task<QStringList> AppDb::postIdsInWindow(Timestamp from, Timestamp to)
{
    return call<QStringList>([from, to](Connection &c) {
        // From 1000 to 2000 a post at 1000 is in and one at 2000 is out. The json column is not
        // read, so a row that cannot be decoded does no harm here.
        QSqlQuery query = c.run(u"SELECT id FROM entities WHERE kind = ? AND sort_at >= ? AND sort_at < ?"_s,
                                {postKind, from.toMSecsSinceEpoch(), to.toMSecsSinceEpoch()});
        QStringList ids;
        while (query.next())
            ids.append(query.value(0).toString());
        return ids;
    });
}

QCoro::Task<> AppDb::deleteEntity(QString kind, QString id)
{
    return call<void>([this, kind, id](Connection &c) {
        if (c.run(u"DELETE FROM entities WHERE kind = ? AND id = ?"_s, {kind, id}).numRowsAffected() > 0)
            notify(Table::Entities);
    });
}

// -------------------------------------------------------------------------------------------------
// outbox

QCoro::Task<qint64> AppDb::enqueue(QueuedChange change)
{
    // Read before the job is queued, so created_at is the time of the call and not of the worker's
    // turn.
    const qint64 now = m_clock.now().toMSecsSinceEpoch();
    return call<qint64>([this, change = std::move(change), now](Connection &c) {
        qint64 seq = 0;
        bool entities = false;
        // The cached post and the outbox entry change together; otherwise an edit could show
        // locally without being queued, or be queued without showing.
        c.transaction([&] {
            if (change.local)
                upsertRows(c, {*change.local});
            if (change.removesPost)
                entities =
                    c.run(u"DELETE FROM entities WHERE kind = ? AND id = ?"_s, {postKind, change.postId})
                        .numRowsAffected() > 0;
            const QSqlQuery query = c.run(
                u"INSERT INTO outbox (op, post_id, payload, created_at, change_id) VALUES (?, ?, ?, ?, ?)"_s,
                {cache::text(change.op), cache::text(change.postId), cache::encode(change.payload), now,
                 cache::text(change.changeId)});
            // AUTOINCREMENT does not give out a number again after its row is deleted, so a seq
            // that a caller still holds cannot come to mean another change.
            seq = query.lastInsertId().toLongLong();
        });
        notify(change.local || entities ? Table::Outbox | Table::Entities : Tables(Table::Outbox));
        return seq;
    });
}

QCoro::Task<QList<OutboxData>> AppDb::pendingOps()
{
    return call<QList<OutboxData>>([](Connection &c) {
        // The left join keeps changes whose post has no accepted version; they come out with none.
        // Sorting by seq gives the order in which the changes were queued.
        QSqlQuery query =
            c.run(u"SELECT o.seq, o.op, o.post_id, o.payload, o.created_at, o.attempts, o.change_id,"
                  " v.version FROM outbox o LEFT JOIN accepted_versions v ON v.post_id = o.post_id"
                  " ORDER BY o.seq ASC"_s);
        QList<OutboxData> ops;
        while (query.next()) {
            ops.append(OutboxData{
                .seq = query.value(0).toLongLong(),
                .op = query.value(1).toString(),
                .postId = query.value(2).toString(),
                .payload = query.value(3).toString(),
                .createdAt = query.value(4).toLongLong(),
                .attempts = query.value(5).toInt(),
                .changeId = query.value(6).toString(),
                .acceptedVersion =
                    query.value(7).isNull() ? std::nullopt : std::optional<int>(query.value(7).toInt()),
            });
        }
        return ops;
    });
}

QCoro::Task<> AppDb::acceptOp(qint64 seq, QString postId, std::optional<int> version)
{
    return call<void>([this, seq, postId, version](Connection &c) {
        // Accepting seq 7 with version 4 makes pendingOps() give acceptedVersion 4 for later
        // changes to the same post. Without a version the earlier note is removed, so that those
        // changes do not carry an outdated one.
        c.transaction([&] {
            c.run(u"DELETE FROM outbox WHERE seq = ?"_s, {seq});
            if (version)
                c.run(u"INSERT INTO accepted_versions (post_id, version) VALUES (?, ?)"
                      " ON CONFLICT (post_id) DO UPDATE SET version = excluded.version"_s,
                      {cache::text(postId), *version});
            else
                c.run(u"DELETE FROM accepted_versions WHERE post_id = ?"_s, {postId});
        });
        notify(Table::Outbox);
    });
}

QCoro::Task<> AppDb::removeOpsFor(QString postId)
{
    return call<void>([this, postId](Connection &c) {
        bool removed = false;
        c.transaction([&] {
            removed = c.run(u"DELETE FROM outbox WHERE post_id = ?"_s, {postId}).numRowsAffected() > 0;
            // Forgotten along with the changes, so that one queued later does not start from an
            // old version.
            c.run(u"DELETE FROM accepted_versions WHERE post_id = ?"_s, {postId});
        });
        if (removed)
            notify(Table::Outbox);
    });
}

QCoro::Task<bool> AppDb::hasPendingFor(QString postId)
{
    return call<bool>([postId](Connection &c) {
        return c.run(u"SELECT 1 FROM outbox WHERE post_id = ? LIMIT 1"_s, {postId}).next();
    });
}

QCoro::Task<> AppDb::bumpAttempts(qint64 seq)
{
    return call<void>([this, seq](Connection &c) {
        // An entry that has left the outbox meanwhile matches no row, and nothing is announced.
        if (c.run(u"UPDATE outbox SET attempts = attempts + 1 WHERE seq = ?"_s, {seq}).numRowsAffected() > 0)
            notify(Table::Outbox);
    });
}

int AppDb::countOutbox(Connection &c)
{
    QSqlQuery query = c.run(u"SELECT COUNT(seq) FROM outbox"_s);
    return query.next() ? query.value(0).toInt() : 0;
}

std::unique_ptr<Watch<int>> AppDb::watchPendingCount()
{
    // Counts again after every outbox announcement, including that of bumpAttempts(), which leaves
    // the number as it was.
    return makeWatch<int>(Table::Outbox, [](Connection &c) { return countOutbox(c); });
}

// -------------------------------------------------------------------------------------------------
// kv

QCoro::Task<std::optional<QString>> AppDb::getKv(QString key)
{
    return call<std::optional<QString>>([key](Connection &c) -> std::optional<QString> {
        QSqlQuery query = c.run(u"SELECT value FROM kv WHERE key = ?"_s, {key});
        if (!query.next())
            return std::nullopt;
        return query.value(0).toString();
    });
}

QCoro::Task<> AppDb::setKv(QString key, std::optional<QString> value)
{
    return call<void>([this, key, value](Connection &c) {
        // No value deletes the key, as the column takes no NULL. An empty text is stored as such,
        // and getKv() tells it apart from a missing key.
        const QSqlQuery query = value ? c.run(u"INSERT INTO kv (key, value) VALUES (?, ?)"
                                              " ON CONFLICT (key) DO UPDATE SET value = excluded.value"_s,
                                              {cache::text(key), cache::text(*value)})
                                      : c.run(u"DELETE FROM kv WHERE key = ?"_s, {key});
        // Writing the value a key already has still counts as a changed row and is announced;
        // deleting a missing key is not.
        if (query.numRowsAffected() > 0)
            notify(Table::Kv);
    });
}

QCoro::Task<> AppDb::wipe()
{
    return call<void>([this](Connection &c) {
        c.transaction([&] {
            c.run(u"DELETE FROM entities"_s);
            c.run(u"DELETE FROM outbox"_s);
            c.run(u"DELETE FROM accepted_versions"_s);
            // Takes keys such as composer:42 and the two named ones; other settings survive the
            // wipe.
            c.run(u"DELETE FROM kv WHERE key LIKE ? OR key IN (?, ?)"_s,
                  {u"composer:%"_s, u"me"_s, u"selected_client"_s});
        });
        notify(Table::Entities | Table::Outbox | Table::Kv);
    });
}

QCoro::Task<> AppDb::releaseMemory()
{
    // Asks SQLite to free the memory this connection can spare; stored rows are not affected.
    return call<void>([](Connection &c) { c.run(u"PRAGMA shrink_memory"_s); });
}

// -------------------------------------------------------------------------------------------------
// watches

WatchBase::WatchBase(AppDb *db, AppDb::Tables tables) : m_db(db), m_tables(tables)
{
    // The first query runs at start(), or at the first matching change if that comes earlier.
    connect(db, &AppDb::tablesChanged, this, &WatchBase::onTablesChanged);
}

void WatchBase::start()
{
    m_running = true;
    run();
}

void WatchBase::onTablesChanged(AppDb::Tables tables)
{
    if (!(tables & m_tables))
        return;
    // A running query may have read the tables before the change, so it is marked for another run.
    // Several changes during one run lead to a single repeat.
    if (m_running)
        m_stale = true;
    else
        start();
}

// Ends a run. True means that its result is current; false means that the tables changed meanwhile
// and a new run has already been started in its place.
bool WatchBase::settle()
{
    m_running = false;
    if (!m_stale)
        return true;
    m_stale = false;
    start();
    return false;
}

void WatchBase::succeeded()
{
    // The state is set before the signal, so that a listener reading the watch in its slot sees
    // the new one.
    m_hasValue = true;
    m_error.clear();
    Q_EMIT updated();
}

void WatchBase::fail(const QString &message)
{
    // m_hasValue is left alone: a failure after an earlier success does not undo that the watch
    // has had a value.
    m_error = message;
    Q_EMIT failed(message);
}

} // namespace corvanel
