#pragma once

#include "core/clock.h"
#include "data/api/api_client.h"
#include "data/api/live_events.h"
#include "data/api/token_store.h"
#include "data/cache/app_db.h"
#include "data/repository.h"
#include "support/server_process.h"

#include "../api/task_outcome.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace corvanel::test {

// Waits for a watch's first result (or failure) and gives its value.
template <typename T> T current(const std::unique_ptr<Watch<T>> &watch)
{
    if (!QTest::qWaitFor([&watch] { return watch->hasValue() || !watch->error().isEmpty(); }, 10000))
        qWarning("The watch gave no result in time");
    return watch->value();
}

// An address where nothing listens: every request to it finds no server.
inline QString refusingUrl()
{
    QTcpServer closed;
    if (!closed.listen(QHostAddress::LocalHost, 0))
        qFatal("No free port");
    return QStringLiteral("http://127.0.0.1:%1").arg(closed.serverPort());
}

inline Timestamp at(const char *iso)
{
    return Timestamp::parse(QString::fromLatin1(iso)).value();
}

inline Post makePost(const QString &id, const QString &status, Timestamp sortAt, const QString &caption = {},
                     int version = 1, const QString &clientId = QStringLiteral("c1"))
{
    Post post;
    post.id = id;
    post.clientId = clientId;
    post.status = status;
    post.caption = caption;
    post.version = version;
    post.createdAt = sortAt;
    post.updatedAt = sortAt;
    if (status != u"draft")
        post.scheduledAt = sortAt;
    return post;
}

inline QJsonObject pageOf(const QList<Post> &posts, const QJsonValue &next = QJsonValue())
{
    QJsonArray items;
    for (const Post &p : posts)
        items.append(p.toJson());
    return QJsonObject{{QStringLiteral("items"), items}, {QStringLiteral("next_cursor"), next}};
}

// A repository on its own cache in a temporary folder, talking to `baseUrl`. Its clock starts at the
// real now (the server's window is the real one) and makes waits last `scale` of what was asked.
struct Harness
{
    explicit Harness(const QString &baseUrl, double scale = 0.0, const QString &cacheDir = {})
        : clock(QDateTime::currentDateTimeUtc(), scale),
          db(cacheDir.isEmpty() ? dir.path() : cacheDir, clock),
          tokens(std::make_unique<MemorySecureStore>()), api(tokens, baseUrl, Clock::system()),
          events(api, clock), repo(db, api, events, clock)
    {
        QObject::connect(&repo, &Repository::notice, &repo, [this](const Notice &n) { notices.append(n); });
        QObject::connect(&repo, &Repository::onlineChanged, &repo,
                         [this](bool online) { onlineSeen.append(online); });
    }

    // A sync or drain still running would outlive the cache and the client it uses.
    ~Harness()
    {
        if (!QTest::qWaitFor([this] { return !repo.isSyncing() && !repo.isDraining(); }, 20000))
            qWarning("The repository was still busy at the end of the test");
    }
    Harness(const Harness &) = delete;
    Harness &operator=(const Harness &) = delete;

    // Signs in as the owner of a new stand-in server.
    bool setUpOwner()
    {
        return finish(api.signIn(QString(), ownerPassword, true, QStringLiteral("UTC"))).value.has_value();
    }

    QList<Post> posts()
    {
        PostsFilter all;
        return current(repo.watchPosts(all));
    }
    std::optional<Post> post(const QString &id) { return current(repo.watchPost(id)); }
    QList<OutboxData> outbox() { return finish(db.pendingOps()).result(); }
    QStringList postIds()
    {
        QStringList ids;
        for (const Post &p : posts())
            ids.append(p.id);
        ids.sort();
        return ids;
    }

    void store(const QList<Post> &posts)
    {
        QList<CachedEntity> rows;
        for (const Post &p : posts)
            rows.append(
                CachedEntity{QStringLiteral("post"), p.id, p.clientId, p.status, p.sortAt(), p.toJson()});
        finish(db.upsertAll(rows)).result();
    }
    // Queues a change as the repository would, leaving the cached post alone.
    void queue(const QString &op, const QString &postId, int baseVersion, const QJsonObject &body = {})
    {
        const QJsonObject payload{{QStringLiteral("base_version"), baseVersion},
                                  {QStringLiteral("body"), body}};
        finish(db.enqueue(QueuedChange{
                   .op = op, .postId = postId, .payload = payload, .changeId = Repository::newId()}))
            .result();
    }
    // Runs the event loop until the outbox is empty.
    bool waitForEmptyOutbox(int timeoutMs = 20000)
    {
        auto count = repo.watchPendingCount();
        return QTest::qWaitFor([&count] { return count->hasValue() && count->value() == 0; }, timeoutMs);
    }

    QTemporaryDir dir;
    ManualClock clock;
    AppDb db;
    TokenStore tokens;
    ApiClient api;
    LiveEvents events;
    Repository repo;
    QList<Notice> notices;
    QList<bool> onlineSeen;
};

} // namespace corvanel::test
