/*
 * Builds a whole program state for one test: a clock the test controls, a cache database in a
 * temporary directory, a token store in memory and an AppState on top of them. The constructor
 * puts no clients or accounts in the cache; seed() does. Clients, accounts and posts are written
 * straight to the database, while unsent drafts go through the repository. Loading into the state
 * happens later, on the event loop, so the helpers that depend on it wait for it. A wait that runs
 * out only prints a warning, and the test goes on to fail at its own checks.
 */
#pragma once

// A program's state on a temporary cache with two clients and their accounts, for composer tests
// without a window. Requests go to `server` (by default an address where nothing listens, so every
// change waits in the outbox as it does offline).

#include "core/clock.h"
#include "data/api/task_outcome.h"
#include "data/api/token_store.h"
#include "data/cache/app_db.h"
#include "data/repository.h"
#include "features/composer/composer.h"
#include "state/app_state.h"
#include "state/notifiers.h"

#include <QDate>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>

#include <memory>

namespace corvanel::test {

inline const QString noServer = QStringLiteral("http://127.0.0.1:9");

// Wednesday 4 March 2026, 14:07 UTC.
inline QDateTime worldStart()
{
    // London still keeps UTC on this date, so it is 14:07 there, between Bloom's posting times of
    // 09:00 and 17:00. In New York it is 09:07.
    return QDateTime(QDate(2026, 3, 4), QTime(14, 7), QTimeZone::utc());
}

inline Account makeAccount(const QString &id, const QString &clientId, const QString &platform,
                           const QString &handle, const QString &status = QStringLiteral("connected"))
{
    Account a;
    a.id = id;
    a.clientId = clientId;
    a.platform = platform;
    a.handle = handle;
    // The display name differs from the handle by case alone, "a" against "A", so a test can tell
    // which of the two is shown.
    a.displayName = handle.toUpper();
    a.status = status;
    return a;
}

// Items belong to client c1 unless the test changes that. The id gives the other names: "m1"
// becomes m1.jpg, media/m1 and thumbs/m1, and another kind changes brief.kind but not the file
// name.
inline MediaItem makeItem(const QString &id, const QString &kind = QStringLiteral("image"))
{
    MediaItem item;
    item.id = id;
    item.clientId = QStringLiteral("c1");
    item.filename = id + QStringLiteral(".jpg");
    item.brief.kind = kind;
    item.brief.storageKey = QStringLiteral("media/") + id;
    item.brief.thumbKey = QStringLiteral("thumbs/") + id;
    return item;
}

struct World
{
    // Waits last `scale` of what is asked: 400 ms become 8 ms at 0.02.
    explicit World(const QString &server = noServer, double scale = 0.02)
        : clock(worldStart(), scale), db(dir.path(), clock), tokens(std::make_unique<MemorySecureStore>())
    {
        state = std::make_unique<AppState>(db, tokens, AppSettings{server, ThemeMode::System}, clock);
    }

    ~World()
    {
        // Disposing comes first, then the wait, which runs the event loop so that a send in
        // progress can end while the state and the database still exist. After 10 seconds
        // destruction goes ahead regardless.
        state->repository()->dispose();
        if (!QTest::qWaitFor([this] { return !state->repository()->isDraining(); }, 10000))
            qWarning("The repository was still sending at the end of the test");
    }
    World(const World &) = delete;
    World &operator=(const World &) = delete;

    // Bloom (London, posting at 09:00 and 17:00) with Instagram accounts @a and @e, X accounts @b and
    // @c (expiring) and @d (expired); Cedar (New York, no posting times) with none.
    void seed(bool withClients = true, bool withAccounts = true)
    {
        Client bloom;
        bloom.id = QStringLiteral("c1");
        bloom.name = QStringLiteral("Bloom");
        bloom.timezone = QStringLiteral("Europe/London");
        bloom.postingTimes = {QStringLiteral("09:00"), QStringLiteral("17:00")};
        Client cedar;
        cedar.id = QStringLiteral("c2");
        cedar.name = QStringLiteral("Cedar");
        cedar.timezone = QStringLiteral("America/New_York");
        QList<CachedEntity> rows;
        if (withClients) {
            for (const Client &c : {bloom, cedar})
                rows.append(CachedEntity{QStringLiteral("client"), c.id, {}, {}, {}, c.toJson()});
        }
        finish(db.upsertAll(rows)).result();
        const int clients = withClients ? 2 : 0;
        // A finished write means the rows are in the database, not that the state has read them,
        // hence this second wait. Without clients the expected count is 0.
        if (!QTest::qWaitFor([&] { return state->activeClients()->count() == clients; }))
            qWarning("The cached clients did not load in time");
        // Accounts are left out when the clients are, since they would name a client that is not
        // there. A test that wants them to arrive late seeds with withAccounts false and calls
        // addAccounts() itself.
        if (withClients && withAccounts)
            addAccounts();
    }

    // Bloom's accounts, into the cache.
    void addAccounts()
    {
        // The statuses differ on purpose of selection tests: the bulk scheduler, for one, starts
        // with the expiring x2 selected and the expired x3 left out.
        const QList<Account> accounts{
            makeAccount(QStringLiteral("ig1"), QStringLiteral("c1"), QStringLiteral("instagram"), QStringLiteral("a")),
            makeAccount(QStringLiteral("ig2"), QStringLiteral("c1"), QStringLiteral("instagram"), QStringLiteral("e")),
            makeAccount(QStringLiteral("x1"), QStringLiteral("c1"), QStringLiteral("x"), QStringLiteral("b")),
            makeAccount(QStringLiteral("x2"), QStringLiteral("c1"), QStringLiteral("x"), QStringLiteral("c"),
                        QStringLiteral("expiring")),
            makeAccount(QStringLiteral("x3"), QStringLiteral("c1"), QStringLiteral("x"), QStringLiteral("d"),
                        QStringLiteral("expired")),
        };
        QList<CachedEntity> rows;
        for (const Account &a : accounts)
            rows.append(CachedEntity{QStringLiteral("account"), a.id, a.clientId, {}, {}, a.toJson()});
        finish(db.upsertAll(rows)).result();
        // Waits for exactly these five, so accounts of a test's own are best added afterwards.
        if (!QTest::qWaitFor([&] { return state->accounts().size() == accounts.size(); }))
            qWarning("The cached accounts did not load in time");
    }

    // seed() selects nobody; a test that depends on a selection makes it here.
    void selectClient(const QString &id) { state->selectedClientId()->select(id); }

    // A composer opened (and its stored unsent post looked at).
    std::unique_ptr<Composer> open(const QVariant &at = {}, const std::optional<Post> &editing = {})
    {
        // The caller owns the composer, which is built on this world's state and so has to go
        // before the World does. A local declared after the World is destroyed first.
        auto composer = std::make_unique<Composer>(*state);
        QSignalSpy looked(composer.get(), &Composer::restoreFinished);
        composer->open(at, editing ? QVariant::fromValue(*editing) : QVariant());
        // The spy is attached before open(), and its count is checked instead of waiting for a new
        // signal, so a restoreFinished sent during the call is not missed.
        if (!QTest::qWaitFor([&looked] { return looked.count() > 0; }, 15000))
            qWarning("The composer did not look at its unsent post in time");
        return composer;
    }

    std::optional<QJsonObject> storedDraft(const QString &key = QStringLiteral("new"))
    {
        // Reading and storing default to the same key, "new", so a test can leave it out of both
        // calls.
        return finish(state->repository()->loadComposerDraft(key)).result();
    }
    void storeDraft(const QJsonObject &snapshot, const QString &key = QStringLiteral("new"))
    {
        finish(state->repository()->saveComposerDraft(key, snapshot)).result();
    }

    void storePost(const Post &post)
    {
        // Client, status and sort time are stored beside the JSON and taken from the same post, so
        // the two agree. This returns once the row is written and does not wait for the state to
        // notice.
        finish(db.upsertAll({CachedEntity{QStringLiteral("post"), post.id, post.clientId, post.status, post.sortAt(),
                                          post.toJson()}}))
            .result();
    }
    std::optional<Post> cachedPost(const QString &id)
    {
        // The watch gets its value later, through the event loop. What is returned is a copy, so a
        // test calls this again to see a later change.
        auto watch = state->repository()->watchPost(id);
        if (!QTest::qWaitFor([&watch] { return watch->hasValue(); }))
            qWarning("The cached post did not load in time");
        return watch->value();
    }
    QList<OutboxData> outbox() { return finish(db.pendingOps()).result(); }

    // Members are built in this order and destroyed in reverse. The database needs the directory
    // and the clock first, and at the end the state goes before the database, and the database
    // before its directory is removed.
    QTemporaryDir dir;
    ManualClock clock;
    AppDb db;
    TokenStore tokens;
    std::unique_ptr<AppState> state;
};

} // namespace corvanel::test
