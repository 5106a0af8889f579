// The shared state on a real cache and the stand-in server: who is signed in, the user, the settings,
// the selection, and the lists screens read.
#include "core/clock.h"
#include "core/notifications.h"
#include "data/api/api_client.h"
#include "data/api/live_events.h"
#include "data/api/task_outcome.h"
#include "data/api/token_store.h"
#include "data/cache/app_db.h"
#include "data/repository.h"
#include "state/app_state.h"
#include "state/family_models.h"
#include "state/notifiers.h"
#include "state/router.h"
#include "state/shell_rules.h"
#include "support/server_process.h"

#include <QJsonDocument>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace corvanel;
using namespace corvanel::test;

namespace {

// Nothing listens here: requests find no server.
const QString noServer = u"http://127.0.0.1:9"_s;

// One run of the program on a cache folder that outlives it, so a second run can start from it.
struct Program
{
    // The store is created first and kept as a plain pointer, then handed to the token store,
    // which owns it from there on. This works because members are initialized in the order of
    // their declaration, with store ahead of tokens.
    Program(const QString &folder, const QString &server, bool storedToken)
        : db(folder), store(new MemorySecureStore), tokens(std::unique_ptr<SecureStore>(store))
    {
        // The token has to be in the store before load() reads it, and loaded before the state is
        // built, since the state decides at construction whether it starts signed in.
        if (storedToken) {
            finish(store->write(TokenStore::refreshKey, u"stored-refresh"_s));
            finish(tokens.load());
        }
        state =
            std::make_unique<AppState>(db, tokens, AppSettings{server, ThemeMode::System}, Clock::system());
    }

    // Waits for the read to end. No value means the key is absent, which differs from a key that
    // holds an empty text, as it does after "all clients" was chosen.
    std::optional<QString> kv(const QString &key) { return finish(db.getKv(key)).result(); }

    // Signing in starts the event stream, a full sync and the outbox after it; they are let finish
    // before the program ends, as the repository's work must not outlive it.
    void settle()
    {
        // The stream and the repository are told to stop before the wait, so that the wait is for
        // work already under way.
        state->live().stop();
        state->repository()->dispose();
        waitForSync();
    }
    void waitForSync()
    {
        // A sync still running after the timeout fails the test and leaves this function, so the
        // outbox is drained only after a finished sync.
        QTRY_VERIFY(!state->repository()->isSyncing());
        finish(state->repository()->drainOutbox());
    }

    // Members are destroyed from the last to the first, so the state goes before the tokens and
    // the cache it was built from. The store pointer is valid only as long as tokens lives.
    AppDb db;
    MemorySecureStore *store;
    TokenStore tokens;
    std::unique_ptr<AppState> state;
};

// Fills the cache's own columns from the record's JSON. A client has no client_id, so its clientId
// keeps the default; status and sortAt are left alone too, and a test that queries posts has to
// set them itself.
CachedEntity row(const QString &kind, const QJsonObject &json)
{
    CachedEntity e;
    e.kind = kind;
    e.id = json.value(u"id"_s).toString();
    if (json.contains(u"client_id"_s))
        e.clientId = json.value(u"client_id"_s).toString();
    e.json = json;
    return e;
}

QJsonObject clientJson(const QString &id, const QString &name, bool archived = false)
{
    Client c;
    c.id = id;
    c.name = name;
    c.color = u"#FF9500"_s;
    c.timezone = u"Europe/London"_s;
    c.archived = archived;
    return c.toJson();
}

QJsonObject accountJson(const QString &id, const QString &clientId, const QString &platform,
                        const QString &handle)
{
    Account a;
    a.id = id;
    a.clientId = clientId;
    a.platform = platform;
    a.handle = handle;
    a.status = u"connected"_s;
    return a.toJson();
}

// Records what would be shown instead of showing it. Title and body are joined by a bar, so one
// string comparison checks both, and the failure callback is not used, so a show counts as having
// worked.
struct CountingBackend : NotificationBackend
{
    void init() override {}
    void requestPermission() override { ++permissionRequests; }
    void show(int, const QString &title, const QString &body, Failed) override
    {
        shown.append(title + u'|' + body);
    }

    int permissionRequests = 0;
    QStringList shown;
};

} // namespace

class AppStateTest : public QObject
{
    Q_OBJECT

private:
    // One server serves all the tests of this class, so what a test changes on it is still there
    // for the next. The folder belongs to the sign-in test; the others make their own and start
    // with an empty cache.
    ServerProcess m_server;
    QTemporaryDir m_folder;

private Q_SLOTS:
    void initTestCase()
    {
        // The owner can be set up only on a running server. If either step fails here, Qt Test
        // runs none of the test functions.
        QVERIFY2(m_server.start(), qPrintable(m_server.lastError()));
        QVERIFY(setupOwner(m_server.baseUrl()));
    }

    void startsSignedInOnlyWithTokenAndServer_data()
    {
        QTest::addColumn<bool>("token");
        QTest::addColumn<QString>("server");
        QTest::addColumn<bool>("signedIn");
        QTest::newRow("token and server") << true << noServer << true;
        QTest::newRow("token, no server") << true << QString() << false;
        QTest::newRow("server, no token") << false << noServer << false;
    }

    void startsSignedInOnlyWithTokenAndServer()
    {
        // The token alone or the address alone is not enough: both of those rows must start on the
        // sign-in page.
        QFETCH(bool, token);
        QFETCH(QString, server);
        QFETCH(bool, signedIn);
        QTemporaryDir folder;
        Program program(folder.path(), server, token);
        QCOMPARE(program.state->auth()->signedIn(), signedIn);
        QCOMPARE(program.state->router()->location(), signedIn ? u"/calendar"_s : u"/signin"_s);
        // The event stream starts right after, and only when signed in.
        QVERIFY(!program.state->live().isRunning());
        // Waiting runs the event loop, which has not turned since the state was built. That is why
        // the stream is still off in the check above and on here.
        QTest::qWait(20);
        QCOMPARE(program.state->live().isRunning(), signedIn);
        program.settle();
    }

    void refusedSignInKeepsTheServer()
    {
        QTemporaryDir folder;
        Program program(folder.path(), QString(), false);
        AuthNotifier *auth = program.state->auth();
        QSignalSpy changes(auth, &AuthNotifier::statusChanged);
        // The address comes with blanks around it and a slash at the end; the checks below expect
        // the bare base address in the cache, in the settings and in the API client.
        const auto refused = finish(auth->signIn(QString(), u"not-the-password"_s,
                                                 u"  "_s + m_server.baseUrl() + u"/ "_s, false, u"UTC"_s));
        QVERIFY(refused.apiError);
        QCOMPARE(refused.apiError->status(), 401);
        QVERIFY(!auth->signedIn());
        // The program was signed out before and still is, so a refusal must not announce a change.
        QCOMPARE(changes.size(), 0);
        QCOMPARE(program.kv(u"server_url"_s), std::optional<QString>(m_server.baseUrl()));
        QCOMPARE(program.state->settings()->serverUrl(), m_server.baseUrl());
        QCOMPARE(program.state->api().baseUrl(), m_server.baseUrl());
    }

    // Signing in starts the services and loads the user; the server ending the session (seen by two
    // requests at once) signs out once; signing out again here empties the cache but the address.
    void signInThenSignedOutRemotelyThenSignOut()
    {
        // Starts with neither token nor address, so both can only come from the sign-in below.
        Program program(m_folder.path(), QString(), false);
        AppState &state = *program.state;
        AuthNotifier *auth = state.auth();
        QSignalSpy changes(auth, &AuthNotifier::statusChanged);
        QVERIFY(finish(auth->signIn(QString(), ownerPassword, m_server.baseUrl(), false, u"UTC"_s)).value);
        QVERIFY(auth->signedIn());
        QCOMPARE(state.router()->location(), u"/calendar"_s);
        QVERIFY(state.live().isRunning());
        QTRY_VERIFY(!state.me()->loading());
        QCOMPARE(state.me()->role(), u"owner"_s);
        QVERIFY(state.me()->isPlatform());
        QVERIFY(!state.me()->isClient());
        // The user reaches the cache after the notifier already shows it, so this needs a wait of
        // its own.
        QTRY_VERIFY(program.kv(u"me"_s).has_value());
        program.waitForSync();

        // The session is ended by a separate request with the program's own access token. The
        // program isn't told, so it still takes itself for signed in until its next request is
        // refused.
        const auto ended = httpRequest("POST", m_server.baseUrl() + u"/api/auth/logout"_s, {},
                                       *program.tokens.accessToken());
        QCOMPARE(ended.status / 100, 2);
        // Both requests are launched before either is awaited, so both meet the ended session. The
        // count of 2 below is one change for signing in and one for signing out; a second sign-out
        // would make it 3.
        auto first = launch(state.api().get(u"/api/clients"_s));
        auto second = launch(state.api().get(u"/api/clients"_s));
        QTRY_VERIFY(first->finished && second->finished);
        QVERIFY(first->apiError && second->apiError);
        QVERIFY(!auth->signedIn());
        QCOMPARE(changes.size(), 2);
        QCOMPARE(state.router()->location(), u"/signin"_s);
        QVERIFY(!state.live().isRunning());

        QVERIFY(finish(auth->signIn(QString(), ownerPassword, m_server.baseUrl(), false, u"UTC"_s)).value);
        program.waitForSync();
        state.selectedClientId()->select(u"c1"_s);
        // The choice must have reached the cache before signing out, or its absence afterwards
        // would prove nothing.
        QTRY_COMPARE(program.kv(u"selected_client"_s), std::optional<QString>(u"c1"_s));
        QVERIFY(finish(auth->signOut()).value);
        QVERIFY(!auth->signedIn());
        QVERIFY(!program.tokens.refreshToken());
        QVERIFY(program.store->entries().isEmpty());
        QCOMPARE(program.kv(u"server_url"_s), std::optional<QString>(m_server.baseUrl()));
        QVERIFY(!program.kv(u"selected_client"_s));
        QVERIFY(!program.kv(u"me"_s));
        // Signed out, the user is the fixed owner with empty texts.
        QCOMPARE(state.me()->value(), std::optional<Me>(Me{}));
        program.settle();
    }

    // The copy in the cache tells the user's role before any server answers, and stays when none does.
    void cachedUserIsShownAtOnce()
    {
        QTemporaryDir folder;
        {
            // The inner scope closes this cache before the program opens the same folder.
            AppDb db(folder.path());
            const Me cached{u"client"_s, u"c1"_s, u"Cached"_s, QString(), QString(), false};
            finish(db.setKv(u"me"_s, QString::fromUtf8(QJsonDocument(cached.toJson()).toJson())));
        }
        Program program(folder.path(), noServer, true);
        MeNotifier *me = program.state->me();
        // The cached copy is read asynchronously, so right after the start the user is still
        // loading even though a copy exists.
        QVERIFY(me->loading());
        QTRY_VERIFY(!me->loading());
        QCOMPARE(me->name(), u"Cached"_s);
        QVERIFY(me->isClient());
        QCOMPARE(me->clientId(), u"c1"_s);
        // Gives the request to the absent server time to fail. The failure must neither replace
        // the cached user nor show up as an error.
        QTest::qWait(300);
        QCOMPARE(me->name(), u"Cached"_s);
        QVERIFY(me->error().isEmpty());
        program.settle();
    }

    void noCachedUserAndNoServerFails()
    {
        QTemporaryDir folder;
        Program program(folder.path(), noServer, true);
        MeNotifier *me = program.state->me();
        QTRY_VERIFY(!me->loading());
        // With nothing to fall back on, the same failure is reported, and loading still ends.
        // Without a value isClient() says no.
        QVERIFY(!me->error().isEmpty());
        QVERIFY(!me->value());
        QVERIFY(!me->isClient());
        program.settle();
    }

    void selectedClientSurvivesRestart_data()
    {
        QTest::addColumn<QString>("chosen");
        QTest::newRow("a client") << u"c7"_s;
        QTest::newRow("all clients") << QString();
    }

    void selectedClientSurvivesRestart()
    {
        QFETCH(QString, chosen);
        QTemporaryDir folder;
        {
            Program first(folder.path(), QString(), false);
            // An older choice is already stored, so both rows have to overwrite it. For "all
            // clients" that means writing an empty text, as leaving the key alone would bring c1
            // back.
            finish(first.db.setKv(u"selected_client"_s, u"c1"_s));
            first.state->selectedClientId()->selectId(chosen);
            QCOMPARE(first.state->selectedClientId()->clientIdText(), chosen);
            // The first run may end only once the choice is in the cache, since the second run has
            // nothing else to read it from.
            QTRY_COMPARE(first.kv(u"selected_client"_s), std::optional<QString>(chosen));
        }
        Program second(folder.path(), QString(), false);
        SelectedClientNotifier *selected = second.state->selectedClientId();
        // The stored choice needs time to load. In the "all clients" row an empty selection could
        // otherwise pass before anything was read.
        QTest::qWait(50);
        QCOMPARE(selected->clientIdText(), chosen);
    }

    void listsFollowTheCache()
    {
        QTemporaryDir folder;
        Program program(folder.path(), QString(), false);
        AppState &state = *program.state;
        ClientListModel *all = state.clients();
        ClientListModel *active = state.activeClients();
        ClientAccountsModel accounts(nullptr, &state);
        accounts.setClientId(u"c1"_s);
        QSignalSpy selected(&state, &AppState::selectedClientChanged);
        // Only the id is chosen here; no such client is cached yet, so the view is not valid. It
        // fills in by itself when the row arrives, without a second select(), and the signal tells
        // of it.
        state.selectedClientId()->select(u"c1"_s);
        QVERIFY(!state.selectedClient().valid);

        finish(program.db.upsertAll(
            {row(u"client"_s, clientJson(u"c1"_s, u"Bloom"_s)),
             row(u"client"_s, clientJson(u"c2"_s, u"Alpine"_s, true)),
             row(u"account"_s, accountJson(u"a1"_s, u"c1"_s, u"x"_s, u"bloom"_s)),
             row(u"account"_s, accountJson(u"a2"_s, u"c1"_s, u"instagram"_s, u"bloom"_s)),
             row(u"account"_s, accountJson(u"a3"_s, u"c2"_s, u"instagram"_s, u"alp"_s))}));
        // Sorted by name, Alpine comes before Bloom although it was stored second. Being archived,
        // it counts in the full list but not in the active one.
        QTRY_COMPARE(all->count(), 2);
        QCOMPARE(all->get(0).name, u"Alpine"_s);
        QCOMPARE(active->count(), 1);
        QCOMPARE(active->get(0).id, u"c1"_s);
        QTRY_COMPARE(accounts.count(), 2);
        // Of three accounts only two belong to c1. Their handles are equal, so the platform
        // decides: instagram comes before x, and a2 leads although a1 was stored first.
        QCOMPARE(accounts.get(0).id, u"a2"_s);
        QCOMPARE(state.accountView(u"a3"_s).handle, u"alp"_s);
        QVERIFY(!state.accountView(u"zz"_s).valid);
        QCOMPARE(state.selectedClient().name, u"Bloom"_s);
        QVERIFY(selected.size() >= 1);
        QCOMPARE(state.clientView(u"c2"_s).archived, true);

        QCOMPARE(state.pendingCount(), 0);
        finish(program.db.enqueue(QueuedChange{.op = u"create"_s, .postId = u"p1"_s, .changeId = u"p1"_s}));
        QTRY_COMPARE(state.pendingCount(), 1);
    }

    // Equal queries share one watch of the cache, which ends with its last model.
    void postQueriesShareWatches()
    {
        QTemporaryDir folder;
        Program program(folder.path(), QString(), false);
        AppState &state = *program.state;
        Post post;
        post.id = u"p1"_s;
        post.clientId = u"c1"_s;
        post.status = u"draft"_s;
        CachedEntity e = row(u"post"_s, post.toJson());
        // The helper doesn't set these two columns.
        e.status = post.status;
        e.sortAt = post.sortAt();
        finish(program.db.upsertAll({e}));

        PostQuery drafts;
        drafts.statuses = u"draft"_s;
        auto first = std::make_unique<WatchedPostsModel>(nullptr, &state);
        auto second = std::make_unique<WatchedPostsModel>(nullptr, &state);
        auto other = std::make_unique<WatchedPostsModel>(nullptr, &state);
        // The two models reach the same query by different ways, a whole PostQuery and a single
        // setter, and must still count as equal: three models, two watches.
        first->setQuery(drafts);
        second->setStatuses(u"draft"_s);
        other->setStatuses(u"failed"_s);
        QTRY_VERIFY(first->loaded() && second->loaded() && other->loaded());
        QCOMPARE(state.watchedPostQueries(), 2);
        QCOMPARE(first->count(), 1);
        QCOMPARE(second->posts().value(0).id, u"p1"_s);
        QCOMPARE(other->count(), 0);

        // The draft watch outlives its first model because the second still uses it, so the count
        // stays at 2, then falls to 1 and to 0.
        first.reset();
        QCOMPARE(state.watchedPostQueries(), 2);
        second.reset();
        QCOMPARE(state.watchedPostQueries(), 1);
        other.reset();
        QCOMPARE(state.watchedPostQueries(), 0);
    }

    // The shell shows the repository's notices and live notifications (the latter on the desktop too),
    // refuses "New post" without an active client (and leads to the clients page), and asks once for permission to notify.
    void shellStateFollowsTheState()
    {
        QTemporaryDir folder;
        Program program(folder.path(), QString(), false);
        AppState &state = *program.state;
        // The notifier owns the backend; the plain pointer is kept to read the counts and is valid
        // while the notifier lives.
        auto *backend = new CountingBackend;
        LocalNotifier notifier{std::unique_ptr<NotificationBackend>(backend)};
        notifier.init();
        ShellState shell(state, notifier);
        QSignalSpy notices(&shell, &ShellState::notice);

        // The signals are emitted by hand, so no server is involved. This event has no title, and
        // the program's name stands in for it both on the desktop and in the notice.
        Q_EMIT state.repository()->notification(
            LiveEvent{u"notification"_s,
                      QJsonObject{{u"body"_s, u"Two posts failed"_s}, {u"kind"_s, u"post.failed"_s}}});
        QCOMPARE(backend->shown, QStringList{u"Corvanel|Two posts failed"_s});
        Q_EMIT state.repository()->notice(Notice{u"Saved."_s, false});
        // The router is told directly, as this program never signs in.
        state.router()->setSignedIn(true);
        QVERIFY(!shell.newPost());
        QCOMPARE(state.router()->location(), u"/settings/clients"_s);
        const QList<QVariantList> expected{{u"Corvanel — Two posts failed"_s, true},
                                           {u"Saved."_s, false},
                                           {u"Add a client first (Settings → Clients)."_s, false}};
        QCOMPARE(notices, expected);

        finish(program.db.upsertAll({row(u"client"_s, clientJson(u"c1"_s, u"Bloom"_s))}));
        // The macro may call newPost() several times until the client has arrived, and each
        // refusal can add a notice. The notices are therefore compared before this point.
        QTRY_VERIFY(shell.newPost());

        QCOMPARE(shell.offlineText(), u"Offline · showing saved data"_s);
        QCOMPARE(backend->permissionRequests, 0);
        // Nothing was asked while the outbox was empty. Two queued changes then lead to one
        // request, not two, and the offline text gives their number.
        finish(program.db.enqueue(QueuedChange{.op = u"create"_s, .postId = u"p1"_s, .changeId = u"p1"_s}));
        finish(program.db.enqueue(QueuedChange{.op = u"create"_s, .postId = u"p2"_s, .changeId = u"p2"_s}));
        QTRY_COMPARE(shell.offlineText(), u"Offline · 2 changes will sync"_s);
        QCOMPARE(backend->permissionRequests, 1);

        // The pane narrows with the window and goes below 1100; the selection stays.
        state.selectedPostId()->setPostIdText(u"p1"_s);
        shell.setWindowWidth(1500);
        QCOMPARE(shell.detailPaneWidth(), 440.0);
        shell.setWindowWidth(1200);
        QCOMPARE(shell.detailPaneWidth(), 380.0);
        // Only the pane goes away at 1000; the layout is still Wide, so the two don't share a
        // limit.
        shell.setWindowWidth(1000);
        QCOMPARE(shell.detailPaneWidth(), 0.0);
        QCOMPARE(shell.layout(), ShellState::Layout::Wide);
        QCOMPARE(state.selectedPostId()->postIdText(), u"p1"_s);

        // Choosing a client clears the selected post, which narrowing the window did not.
        shell.selectClient(u"c1"_s);
        QCOMPARE(state.selectedClientId()->clientIdText(), u"c1"_s);
        QVERIFY(state.selectedPostId()->postIdText().isEmpty());
    }
};

QTEST_GUILESS_MAIN(AppStateTest)
#include "tst_app_state.moc"
