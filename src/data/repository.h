#pragma once

#include "data/api/api_client.h"
#include "data/api/live_events.h"
#include "data/cache/app_db.h"
#include "data/models.h"

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <chrono>
#include <exception>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

namespace corvanel {

class Clock;

// A short message for the user; the shell shows it.
struct Notice
{
    QString message{};
    // Shown as an error rather than as a confirmation.
    bool error = false;

    friend bool operator==(const Notice &, const Notice &) = default;
};

// The cached clients, sorted by name (plain code-unit order), kept current like any cache watch.
class ClientsWatch : public QObject
{
    Q_OBJECT

public:
    explicit ClientsWatch(std::unique_ptr<Watch<QList<Client>>> clients);

    const QList<Client> &value() const { return m_value; }
    bool hasValue() const { return m_clients->hasValue(); }
    const QString &error() const { return m_clients->error(); }

Q_SIGNALS:
    void updated();
    void failed(const QString &message);

private:
    std::unique_ptr<Watch<QList<Client>>> m_clients;
    QList<Client> m_value;
};

// The one object through which the program reads and changes posts, clients and accounts.
//
// Reading: screens watch the cache; syncAll, loadMore, refreshPost and the live events bring the
// server's records into it. A post with a change still waiting to be sent keeps its local copy
// whatever the server says, so the change never flickers back.
//
// Writing: every change is applied to the cache at once, marked pending, and queued in the outbox.
// One drain sends the queue in order; a change the server refuses is dropped with every other change
// of that post and the post re-read; while the server cannot be reached the drain retries after 2, 4,
// 8, 16, 32, then 64 seconds, for as long as it takes.
//
// Everything runs on the thread that created it. Coroutines take their arguments by value.
class Repository : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool online READ isOnline NOTIFY onlineChanged)
    Q_PROPERTY(bool syncing READ isSyncing NOTIFY syncingChanged)

public:
    // What a full sync keeps fresh: from 35 days before now to 150 days after.
    static constexpr std::chrono::seconds windowBefore{3024000};
    static constexpr std::chrono::seconds windowAfter{12960000};
    static constexpr int windowPageSize = 200;
    static constexpr int windowMaxPages = 25;
    static constexpr std::chrono::milliseconds resyncDelay{400};

    Repository(AppDb &db, ApiClient &api, LiveEvents &events, Clock &clock, QObject *parent = nullptr);
    ~Repository() override;

    // False once a request found no server; true again after a successful sync or send.
    bool isOnline() const { return m_online; }
    bool isSyncing() const { return m_syncing; }
    bool isDraining() const { return m_draining; }
    // The latest server revision of each post seen in this run. It keeps a late answer from taking a
    // cached post back to an older revision; what a queued change is sent with is kept in the cache
    // instead (the post's accepted version), so that it survives a stop.
    const QHash<QString, int> &versions() const { return m_versions; }

    // Stops listening to live events, cancels the resync and retry timers and sends no more notices.
    void dispose();

    // ---- reading

    // Clients (archived ones too) and accounts, the posts of the window, the newest drafts and failed
    // posts; then the outbox is sent. Does nothing while a sync runs. A missing server or a refusal
    // ends the sync quietly (the steps done stay done); a record that cannot be read ends it with
    // that error.
    QCoro::Task<> syncAll();
    // Fetches one post; a post the server no longer has is removed from the cache.
    QCoro::Task<> refreshPost(QString id);
    // The next page of a server-side list of posts: `query` holds the list's own keys. Returns the
    // cursor of the page after, none at the end.
    QCoro::Task<std::optional<QString>> loadMore(ApiQuery query, QString cursor);

    std::unique_ptr<Watch<QList<Post>>> watchPosts(const PostsFilter &filter);
    std::unique_ptr<Watch<std::optional<Post>>> watchPost(const QString &id);
    std::unique_ptr<ClientsWatch> watchClients();
    std::unique_ptr<Watch<QList<Account>>> watchAccounts();
    std::unique_ptr<Watch<int>> watchPendingCount();

    // ---- changes

    // A new post of `client`. `action` is "draft", "queue" (the client's next free posting time, or
    // `scheduledAt` when it has none), "schedule" or "publish_now". Returns the post as stored here.
    QCoro::Task<Post> createPost(QString action, QString caption, Client client, QList<PostMedia> media,
                                 QList<PostTarget> targets, QString timezone,
                                 std::optional<Timestamp> scheduledAt = std::nullopt);
    // New caption, targets and media; the scheduled time only when one is given.
    QCoro::Task<> updatePost(Post post, QString caption, QList<PostMedia> media,
                             std::optional<Timestamp> scheduledAt, QList<PostTarget> targets);
    // Without a time the server picks the client's next free posting time.
    QCoro::Task<> schedule(Post post, std::optional<Timestamp> when);
    QCoro::Task<> unschedule(Post post);
    QCoro::Task<> publishNow(Post post);
    QCoro::Task<> retry(Post post);
    QCoro::Task<> deletePost(Post post);
    // A new draft with the post's caption, accounts and media, and a notice saying so.
    QCoro::Task<> duplicate(Post post);

    // The client's next posting time after now (or after `after`, when later) that no scheduled or
    // publishing post holds, within 90 days; none when the client has no posting times.
    QCoro::Task<std::optional<Timestamp>> nextFreeSlot(Client client,
                                                       std::optional<Timestamp> after = std::nullopt);

    // Sends every queued change, oldest first. Callers arriving while a drain runs share it.
    QCoro::Task<> drainOutbox();

    // The unsent composer of a post ("new" for a new one), kept across restarts.
    QCoro::Task<> saveComposerDraft(QString key, QJsonObject snapshot);
    QCoro::Task<std::optional<QJsonObject>> loadComposerDraft(QString key);
    QCoro::Task<> clearComposerDraft(QString key);

    // 16 random bytes from the system's secure source as 32 lowercase hexadecimal digits.
    static QString newId();

Q_SIGNALS:
    void onlineChanged(bool online);
    void syncingChanged(bool syncing);
    void notice(const corvanel::Notice &notice);
    // A live "notification" event, for the shell.
    void notification(const corvanel::LiveEvent &event);
    // The end of a drain; callers that joined it wait for this.
    void drainFinished();

private:
    QCoro::Task<> runSync();
    QCoro::Task<> syncPostWindow(Timestamp from, Timestamp to);
    QCoro::Task<> syncPostList(QString status);
    QCoro::Task<> storeServerPosts(QList<Post> posts);
    QCoro::Task<> prune(QString kind, QSet<QString> keep);
    QCoro::Task<QSet<QString>> postsWithQueuedChanges();
    void onLive(const LiveEvent &event);

    QCoro::Task<> transition(Post post, QString op, Post local, QJsonObject body);
    // Queues the change together with its local copy of the post (none: the cached post is removed),
    // in one transaction, and kicks the drain.
    QCoro::Task<> queueChange(QString op, QString postId, int baseVersion, std::optional<QJsonObject> body,
                              std::optional<Post> local);
    void kick();
    QCoro::Task<> drain();
    QCoro::Task<QJsonValue> send(QString op, QString postId, int version, QJsonObject body, QString changeId);
    // Whether the operation changes an existing post, carrying its version.
    static bool changesInPlace(const QString &op);
    // Whether `current`, the server's copy of a post, is exactly what the change `op` with `body`, sent
    // with `version`, makes of it: one version on, with what the change sets.
    static bool madeBy(const QString &op, const QJsonObject &body, int version, const QJsonValue &current);
    static QString postPath(const QString &id);
    void scheduleRetry();

    // Runs `waited` after `delay` unless `generation` has moved on by then.
    QCoro::Task<> after(std::chrono::milliseconds delay, quint64 *generation, void (Repository::*waited)());
    void fireResync();
    void fireRetry();
    // Runs a task nobody waits for; a failure of it can only be reported on the console.
    static QCoro::Task<> detach(QCoro::Task<> task);

    void setOnline(bool online);
    void setSyncing(bool syncing);
    Timestamp now() const;
    static CachedEntity rowFor(const Post &post);

    AppDb &m_db;
    ApiClient &m_api;
    LiveEvents &m_events;
    Clock &m_clock;
    QMetaObject::Connection m_liveConnection;

    bool m_online = true;
    bool m_syncing = false;
    bool m_disposed = false;
    QHash<QString, int> m_versions;
    // Posts stored by anything but the running sync's own window pages while it runs (a change sent,
    // a post re-read): the server has them, so the window's pruning must not take them away.
    QSet<QString> m_storedDuringSync;

    bool m_draining = false;
    // How the running drain ended, shared with the callers that joined it.
    std::shared_ptr<std::exception_ptr> m_drainFailure;
    // Someone asked for a drain while one ran: the running one reads the outbox once more before it ends.
    bool m_drainAgain = false;
    int m_retryCount = 0;
    // Each restart or cancellation of a timer moves its generation on; a wait that ends under an older
    // generation does nothing.
    quint64 m_retryGeneration = 0;
    quint64 m_resyncGeneration = 0;
};

} // namespace corvanel
