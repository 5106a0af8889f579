#pragma once

#include "core/clock.h"
#include "data/models.h"

#include <QFlags>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QThread>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <type_traits>

namespace corvanel {

// A failure of the local cache: it cannot be opened, a statement failed, or a cached row does not hold
// what was stored. The cache reports it and retries nothing.
class CacheError : public std::runtime_error
{
public:
    explicit CacheError(const QString &message);
    QString message() const;
};

// One row for upsertAll.
struct CachedEntity
{
    // "post", "client" or "account".
    QString kind{};
    QString id{};
    // Posts and accounts: the client they belong to.
    std::optional<QString> clientId{};
    // Posts only.
    std::optional<QString> status{};
    // Posts only: the scheduled time, or the creation time without one.
    std::optional<Timestamp> sortAt{};
    QJsonObject json{};
};

// One queued change, as stored.
struct OutboxData
{
    qint64 seq = 0;
    QString op{};
    QString postId{};
    // The JSON object queued, as text.
    QString payload{};
    // Milliseconds since the Unix epoch.
    qint64 createdAt = 0;
    int attempts = 0;
    // The change's own id, made when it was queued.
    QString changeId{};
    // The version the server gave the post with the last change of it that it accepted from here, if
    // it has accepted one.
    std::optional<int> acceptedVersion{};

    friend bool operator==(const OutboxData &, const OutboxData &) = default;
};

// A change of a post on its way into the outbox, with what it does to the cached post. Both are
// written in one transaction, so a stop at any moment leaves either both or neither.
struct QueuedChange
{
    QString op{};
    QString postId{};
    // The JSON object to queue.
    QJsonObject payload{};
    // The change's own id: the server is told it with every sending of the change, so that it can
    // tell a change sent again from a new one.
    QString changeId{};
    // The post as it shows until the server has the change, stored with it.
    std::optional<CachedEntity> local{};
    // The change deletes the post: the cached post is removed with it.
    bool removesPost = false;
};

// What watchPosts lists; an absent filter is left out.
struct PostsFilter
{
    std::optional<QString> clientId{};
    // Sort time at or after.
    std::optional<Timestamp> after{};
    std::optional<int> limit{};
    // An empty list matches no post.
    std::optional<QStringList> statuses{};
    // Newest first; ties are always broken by id, ascending.
    bool descending = false;
    // Sort time before.
    std::optional<Timestamp> to{};
};

namespace cache {
// The open database as the worker thread holds it.
class Connection;
} // namespace cache

template <typename T> class Watch;

// The program's local SQLite cache: the clients, accounts and posts seen (table entities), the changes
// not yet accepted by the server (outbox) and small named texts (kv).
//
// Every call is queued, in the order made, to one worker thread that owns the connection; the file is
// opened by the first call. Calls are made from the thread that created the AppDb. A cache that cannot
// be opened fails every call (and every watch) with a CacheError, so the program can start without it.
class AppDb : public QObject
{
    Q_OBJECT

public:
    enum class Table
    {
        Entities = 0x1,
        Outbox = 0x2,
        Kv = 0x4,
    };
    Q_DECLARE_FLAGS(Tables, Table)
    Q_FLAG(Tables)

    // 2: every queued change has its own id, and each post the version the server last accepted.
    static constexpr int schemaVersion = 2;
    static constexpr QStringView fileName = u"tamvo_cache.sqlite";

    // The file lives in `directory`; without one, in $CORVANEL_CACHE_DIR, and without that in the
    // user's documents folder. The folder is created when missing.
    explicit AppDb(const QString &directory = QString(), const Clock &clock = Clock::system(),
                   QObject *parent = nullptr);
    ~AppDb() override;

    QString filePath() const { return m_path; }

    // Inserts each row, or replaces every column of the row with the same kind and id; all rows in one
    // transaction.
    QCoro::Task<> upsertAll(QList<CachedEntity> rows);
    // What to store of a post that the server sent while a change of it waits in the outbox: made from
    // the server's row and the cached copy the user sees. Runs on the cache's worker.
    using KeepQueuedPost = std::function<CachedEntity(const CachedEntity &fromServer, const QJsonObject &cached)>;
    // Stores rows that came from the server, all in one transaction. A post with a change in the outbox
    // is stored as `keepQueued` makes it; one with a queued change but no cached copy (deleted here, the
    // deletion queued) is left out. The outbox is read in the same step as the write, so an answer
    // stored meanwhile is never overwritten by a copy read before it.
    QCoro::Task<> upsertFromServer(QList<CachedEntity> rows, KeepQueuedPost keepQueued);
    // The cached post with this id (posts only).
    QCoro::Task<std::optional<QJsonObject>> getEntity(QString id);
    QCoro::Task<QStringList> postIdsInWindow(Timestamp from, Timestamp to);
    QCoro::Task<> deleteEntity(QString kind, QString id);

    // Watches run their query at once and again after every committed write to their table; each result
    // comes through updated() (or failed()), later, from the event loop, so connecting right after the
    // call sees the first one. The rows are decoded as R: the JSON object itself, or a record read with
    // R::fromJson, in which case one row that cannot be read fails the run.
    template <typename R = QJsonObject>
    std::unique_ptr<Watch<std::optional<R>>> watchEntity(const QString &id);
    // Every row of one kind, in no particular order.
    template <typename R = QJsonObject> std::unique_ptr<Watch<QList<R>>> watchKind(const QString &kind);
    // Posts, ordered by sort time and then by id.
    template <typename R = QJsonObject>
    std::unique_ptr<Watch<QList<R>>> watchPosts(const PostsFilter &filter);

    // Queues a change with its local effect; returns its sequence number.
    QCoro::Task<qint64> enqueue(QueuedChange change);
    // Every queued change, oldest first.
    QCoro::Task<QList<OutboxData>> pendingOps();
    // The server accepted the change `seq` of `postId`: it leaves the outbox and, in the same
    // transaction, the post's accepted version becomes `version`, or is forgotten without one (the post
    // is gone). The next change of the post is sent with that version, even after a stop.
    QCoro::Task<> acceptOp(qint64 seq, QString postId, std::optional<int> version);
    // Drops every queued change of the post and its accepted version.
    QCoro::Task<> removeOpsFor(QString postId);
    QCoro::Task<bool> hasPendingFor(QString postId);
    QCoro::Task<> bumpAttempts(qint64 seq);
    std::unique_ptr<Watch<int>> watchPendingCount();

    QCoro::Task<std::optional<QString>> getKv(QString key);
    // An absent value deletes the key.
    QCoro::Task<> setKv(QString key, std::optional<QString> value);

    // Forgets everything of the signed-in user in one transaction: all entities, the outbox with the
    // accepted versions, the signed-in user, the selected client and unsent composers. The server address and
    // the theme stay.
    QCoro::Task<> wipe();

    // Hands the memory of the connection's page cache back (it refills as reads need it): after work
    // that passed many rows, such as a full sync.
    QCoro::Task<> releaseMemory();

    // The statement watchPosts runs for `filter`, with its values as placeholders in order.
    static QString postsQuery(const PostsFilter &filter);

Q_SIGNALS:
    // After each committed write that changed rows, with the tables it changed.
    void tablesChanged(corvanel::AppDb::Tables tables);

private:
    template <typename T> friend class Watch;

    // Runs `job` on the worker, after every job queued before it.
    void post(std::function<void(cache::Connection &)> job);
    // Runs `fn` on the AppDb's own thread.
    void toOwnThread(std::function<void()> fn);
    template <typename T> QCoro::Task<T> call(std::function<T(cache::Connection &)> job);
    // Tells the watches, from the worker, that a write committed.
    void notify(Tables tables);

    template <typename T>
    std::unique_ptr<Watch<T>> makeWatch(Tables tables, std::function<T(cache::Connection &)> query);

    static std::optional<QJsonObject> readPost(cache::Connection &c, const QString &id);
    static QList<QJsonObject> readKind(cache::Connection &c, const QString &kind);
    static QList<QJsonObject> readPosts(cache::Connection &c, const PostsFilter &filter);
    static int countOutbox(cache::Connection &c);
    // Inserts or replaces the rows, inside the caller's transaction; with `keepQueued`, a post with a
    // queued change is stored as upsertFromServer says.
    static void upsertRows(cache::Connection &c, const QList<CachedEntity> &rows,
                           const KeepQueuedPost &keepQueued = {});

    QString m_path;
    const Clock &m_clock;
    QThread m_thread;
    std::unique_ptr<QObject> m_worker;
    std::unique_ptr<cache::Connection> m_connection;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(AppDb::Tables)

// The running side of a watch, independent of its result type.
class WatchBase : public QObject
{
    Q_OBJECT

public:
    // Whether a result has arrived.
    bool hasValue() const { return m_hasValue; }
    // The message of the last failed run; empty once a run succeeds.
    const QString &error() const { return m_error; }

Q_SIGNALS:
    // A new result is available through value().
    void updated();
    // A run failed; value() keeps the last result.
    void failed(const QString &message);

protected:
    WatchBase(AppDb *db, AppDb::Tables tables);

    // Starts one run of the query on the worker.
    virtual void run() = 0;
    void start();
    // A run ended. False when a write committed while it ran: its result is out of date and another run
    // has started instead.
    bool settle();
    void succeeded();
    void fail(const QString &message);

    QPointer<AppDb> m_db;

private:
    void onTablesChanged(AppDb::Tables tables);

    AppDb::Tables m_tables;
    bool m_running = false;
    bool m_stale = false;
    bool m_hasValue = false;
    QString m_error;
};

// A query of the cache kept current: see AppDb's watch functions.
template <typename T> class Watch final : public WatchBase
{
public:
    using Query = std::function<T(cache::Connection &)>;

    // The last result (a default T before the first).
    const T &value() const { return m_value; }

private:
    friend class AppDb;

    Watch(AppDb *db, AppDb::Tables tables, Query query) : WatchBase(db, tables), m_query(std::move(query)) {}

    void run() override
    {
        if (!m_db)
            return;
        AppDb *db = m_db.data();
        m_db->post([self = QPointer<Watch>(this), query = m_query, db](cache::Connection &c) {
            std::optional<T> value;
            QString error;
            try {
                value = query(c);
            } catch (const std::exception &e) {
                error = QString::fromUtf8(e.what());
            }
            db->toOwnThread([self, value = std::move(value), error] {
                if (self)
                    self->finish(value, error);
            });
        });
    }

    void finish(const std::optional<T> &value, const QString &error)
    {
        if (!settle())
            return;
        if (!value) {
            fail(error);
            return;
        }
        m_value = *value;
        succeeded();
    }

    Query m_query;
    T m_value{};
};

namespace cache {

template <typename R> R decode(const QJsonObject &json)
{
    if constexpr (std::is_same_v<R, QJsonObject>)
        return json;
    else
        return R::fromJson(json);
}

template <typename R> QList<R> decodeAll(const QList<QJsonObject> &rows)
{
    if constexpr (std::is_same_v<R, QJsonObject>) {
        return rows;
    } else {
        QList<R> records;
        records.reserve(rows.size());
        for (const QJsonObject &row : rows)
            records.append(R::fromJson(row));
        return records;
    }
}

} // namespace cache

template <typename T>
std::unique_ptr<Watch<T>> AppDb::makeWatch(Tables tables, std::function<T(cache::Connection &)> query)
{
    std::unique_ptr<Watch<T>> watch(new Watch<T>(this, tables, std::move(query)));
    watch->start();
    return watch;
}

template <typename R> std::unique_ptr<Watch<std::optional<R>>> AppDb::watchEntity(const QString &id)
{
    return makeWatch<std::optional<R>>(Table::Entities, [id](cache::Connection &c) -> std::optional<R> {
        const auto json = readPost(c, id);
        if (!json)
            return std::nullopt;
        return cache::decode<R>(*json);
    });
}

template <typename R> std::unique_ptr<Watch<QList<R>>> AppDb::watchKind(const QString &kind)
{
    return makeWatch<QList<R>>(
        Table::Entities, [kind](cache::Connection &c) { return cache::decodeAll<R>(readKind(c, kind)); });
}

template <typename R> std::unique_ptr<Watch<QList<R>>> AppDb::watchPosts(const PostsFilter &filter)
{
    return makeWatch<QList<R>>(Table::Entities, [filter](cache::Connection &c) {
        return cache::decodeAll<R>(readPosts(c, filter));
    });
}

} // namespace corvanel
