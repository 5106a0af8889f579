// The sign-in screen's logic against the stand-in server (set-up, password and browser sign-in) and
// against a scripted server for what the stand-in does not do on cue.
#include "build_config.h"
#include "core/clock.h"
#include "data/api/task_outcome.h"
#include "data/api/token_store.h"
#include "data/cache/app_db.h"
#include "data/repository.h"
#include "features/auth/auth_controller.h"
#include "state/app_state.h"
#include "state/notifiers.h"
#include "support/scripted_server.h"
#include "support/server_process.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QMetaProperty>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace corvanel;
using namespace corvanel::test;

using Step = AuthController::Step;

namespace {

// Signing in makes the server hash a password on purpose slowly; on a busy machine that takes seconds.
constexpr int signInWait = 30000;

// A signed-out program with its sign-in screen; pages "open" into a list. The poll's two seconds last
// `scale` of that.
struct Screen
{
    // The order of the members matters here. The folder must exist before the database opens in
    // it, and `secrets` must be declared before `tokens`: the lambda sets it while `tokens` is
    // being built, and if it came later its own nullptr initialiser would wipe the pointer again.
    // The controller comes last, since it uses the state and its callback fills `opened`.
    explicit Screen(const QString &storedServer, double scale = 0.05)
        : db(folder.path()), tokens([this] {
              auto store = std::make_unique<MemorySecureStore>();
              // The plain pointer is taken before the store is handed over, so that a test can
              // look at the stored entries. It is valid as long as `tokens` lives.
              secrets = store.get();
              return store;
          }()),
          clock(QDateTime::currentDateTimeUtc(), scale),
          state(db, tokens, AppSettings{storedServer, ThemeMode::System}, clock),
          controller(state, [this](const QString &url) {
              opened.append(url);
              return true;
          })
    {}

    // Declared first and so destroyed last: the folder is deleted after the database in it has
    // been closed.
    QTemporaryDir folder;
    AppDb db;
    MemorySecureStore *secrets = nullptr; // what the device keeps, owned by `tokens`
    TokenStore tokens;
    ManualClock clock;
    AppState state;
    QStringList opened;
    AuthController controller;
};

// A sign-in starts the event stream, a full sync and the outbox after it; they are let finish before
// the program ends, as the repository's work must not outlive it.
void settle(AppState &state)
{
    // The event stream is stopped first, then the repository is disposed of and its running sync
    // awaited, and the outbox comes last. A test that signs in must call this before its Screen
    // goes. If the sync does not end in time, the macro by default returns from this function
    // alone: the outbox is then not drained, and the calling test goes on, marked as failed.
    state.live().stop();
    state.repository()->dispose();
    QTRY_VERIFY(!state.repository()->isSyncing());
    finish(state.repository()->drainOutbox());
}

const QString statusPath = u"/api/auth/status"_s;
const QString handoffPath = u"/api/auth/handoff"_s;
const QString logoutPath = u"/api/auth/logout"_s;

// The server's answer to a browser sign-in that has started.
QJsonObject startedHandoff(const ScriptedServer &server, const QString &id)
{
    // The id ties the answers together: with "h1" the page is /handoff/h1, and the controller asks
    // for its claim at /api/auth/handoff/h1/claim.
    return {{u"id"_s, id}, {u"code"_s, u"ABCD-2345"_s}, {u"url"_s, server.url() + u"/handoff/"_s + id}};
}

QString withoutScheme(const QString &url)
{
    // The 3 is the length of "://". The address must have a scheme: without one indexOf() gives
    // -1, and the first two characters would be cut off.
    return url.mid(url.indexOf(u"://"_s) + 3);
}

} // namespace

// Qt Test runs the slots in the order they are declared, and the tests on `m_server` rely on it.
// newServerCreatesTheOwner() must come first, as it sets the owner's password that
// browserSignInCompletes() types later; moved behind it, it would not find a new server. The tests
// with a ScriptedServer stand on their own.
class AuthControllerTest : public QObject
{
    Q_OBJECT

private:
    ServerProcess m_server{{u"--browser-sign-in"_s}};

private Q_SLOTS:
    // Runs once before the other slots; if the server does not start, Qt Test skips them all and
    // the reason is printed.
    void initTestCase() { QVERIFY2(m_server.start(), qPrintable(m_server.lastError())); }

    void startsWithTheStoredOrTheDefaultAddress()
    {
        // An empty stored address means the built-in default. Neither screen is told that it is
        // shown or asked to check, so both stay on the first step.
        Screen fresh{QString()};
        QCOMPARE(fresh.controller.server(), QString::fromUtf16(build::defaultServer));
        QCOMPARE(fresh.controller.step(), Step::Server);
        QCOMPARE(fresh.controller.title(), u"Welcome to Corvanel"_s);
        QCOMPARE(fresh.controller.subtitle(), u"Enter the address of your Corvanel server."_s);
        QCOMPARE(fresh.controller.mainButtonText(), u"Continue"_s);

        Screen stored{u"https://team.example"_s};
        QCOMPARE(stored.controller.server(), u"https://team.example"_s);
    }

    // A new server: the password step creates the owner, with the confirm field and the time zone.
    void newServerCreatesTheOwner()
    {
        Screen screen{m_server.baseUrl()};
        AuthController &c = screen.controller;
        // Showing the screen is enough to have the stored address checked: the password step comes
        // without checkServer() being called.
        c.shown();
        QTRY_COMPARE(c.step(), Step::Password);
        QVERIFY(!c.busy());
        QVERIFY(c.setupRequired());
        QCOMPARE(c.title(), u"Create your password"_s);
        QCOMPARE(c.subtitle(),
                 u"This server is new. Choose a password only you know, at least 12 characters."_s);
        QVERIFY(c.showsSetupFields());
        // While the owner is being created there is no other way in, so the email field, the
        // browser button and the switch between the two ways are all hidden.
        QVERIFY(!c.showsEmailField());
        QVERIFY(!c.showsClerkButton());
        QVERIFY(c.switchButtonText().isEmpty());
        QCOMPARE(c.mainButtonText(), u"Create password"_s);
        QCOMPARE(c.timezoneText(), u"My time zone: UTC"_s);
        // The zone keeps its identifier, and just the text shown has a blank in place of the
        // underscore.
        c.setTimezone(u"America/New_York"_s);
        QCOMPARE(c.timezoneText(), u"My time zone: America/New York"_s);

        c.setPassword(ownerPassword);
        c.setConfirmPassword(ownerPassword);
        c.submit();
        QTRY_VERIFY_WITH_TIMEOUT(screen.state.auth()->signedIn(), signInWait);
        // Being signed in and no longer being busy are two events, and the second may come later,
        // so each has its own wait.
        QTRY_VERIFY(!c.busy());
        QVERIFY(c.message().isEmpty());
        QVERIFY(screen.tokens.refreshToken());
        settle(screen.state);
    }

    // Afterwards the server offers the browser, and the password on request.
    void passwordStepOffersTheBrowser()
    {
        // The server has its owner by now, but this screen has a new folder and an empty token
        // store, so it starts signed out.
        Screen screen{m_server.baseUrl()};
        AuthController &c = screen.controller;
        c.checkServer();
        QTRY_COMPARE(c.step(), Step::Password);
        // When the server offers the browser, its button takes the place of the main button. The
        // switch below turns this round: email field and main button appear, and the subtitle
        // names the server.
        QVERIFY(c.clerk());
        QVERIFY(c.showsClerkButton());
        QVERIFY(!c.showsMainButton());
        QVERIFY(!c.showsEmailField());
        QCOMPARE(c.title(), u"Sign in"_s);
        QCOMPARE(c.subtitle(), u"New here? The same button creates your account."_s);
        QCOMPARE(c.switchButtonText(), u"Sign in with a password"_s);

        c.switchSignInWay();
        QVERIFY(c.usePassword());
        QVERIFY(c.showsEmailField());
        QVERIFY(c.showsMainButton());
        QCOMPARE(c.mainButtonText(), u"Sign in"_s);
        QCOMPARE(c.switchButtonText(), u"Continue with email or Google instead"_s);
        QCOMPARE(c.subtitle(), m_server.baseUrl());

        c.setPassword(u"not-the-password"_s);
        c.submit();
        QTRY_VERIFY(!c.message().isEmpty());
        QTRY_VERIFY(!c.busy());
        QVERIFY(!screen.state.auth()->signedIn());
        // After a refusal the typed password stays, so it can be corrected instead of typed again.
        QCOMPARE(c.password(), u"not-the-password"_s);

        c.useDifferentServer();
        QCOMPARE(c.step(), Step::Server);
        QVERIFY(c.message().isEmpty());
    }

    void browserSignInCompletes()
    {
        Screen screen{m_server.baseUrl()};
        AuthController &c = screen.controller;
        c.checkServer();
        QTRY_COMPARE(c.step(), Step::Password);
        c.startBrowserSignIn();
        QTRY_COMPARE(c.step(), Step::Waiting);
        QTRY_VERIFY(!c.busy());
        QCOMPARE(c.title(), u"Almost there"_s);
        QCOMPARE(c.subtitle(), u"One more step in your browser."_s);
        QVERIFY(!c.showsMainButton());
        QCOMPARE(screen.opened.size(), 1);
        const QString code = c.handoffCode();
        QCOMPARE(code.size(), 9);
        // The code is read out one character at a time with a blank between them: 9 characters and
        // 8 blanks make 17, which is 2 * 9 - 1. The hyphen counts as a character.
        QCOMPARE(c.handoffCodeAccessibleName().size(), QString(u"Your code: "_s).size() + 2 * 9 - 1);
        QVERIFY(c.handoffCodeAccessibleName().startsWith(u"Your code: "_s + code.at(0) + u' ' + code.at(1)));

        // At the scale of 0.05 the two seconds of the poll last 100 ms. The claims in this time
        // find nothing confirmed, and they must neither sign in nor end the waiting.
        QTest::qWait(300); // a few unanswered claims
        QVERIFY(!screen.state.auth()->signedIn());
        // Stands in for the person in the browser, sending the form of the page the controller
        // opened. The 200 says just that the page took the password; the tokens come with a later
        // claim, hence the wait after it.
        const auto confirmed =
            submitPageForm(screen.opened.first(), {{u"email"_s, QString()}, {u"password"_s, ownerPassword}});
        QCOMPARE(confirmed.status, 200);
        QTRY_VERIFY_WITH_TIMEOUT(screen.state.auth()->signedIn(), signInWait);
        QVERIFY(screen.tokens.refreshToken());
        settle(screen.state);
    }

    void handoffEndsAfterTenMinutes()
    {
        Screen screen{m_server.baseUrl()};
        AuthController &c = screen.controller;
        c.checkServer();
        QTRY_COMPARE(c.step(), Step::Password);
        c.startBrowserSignIn();
        QTRY_COMPARE(c.step(), Step::Waiting);
        QTest::qWait(300);
        QCOMPARE(c.step(), Step::Waiting);
        // The deadline is 600 seconds. With 599 the hand-off must still be waiting, and two more
        // make 601, which the poll notices at a later tick. That is why the last step is awaited
        // and not compared at once.
        screen.clock.advance(std::chrono::seconds(599));
        QTest::qWait(300);
        QCOMPARE(c.step(), Step::Waiting);
        screen.clock.advance(std::chrono::seconds(2));
        QTRY_COMPARE(c.step(), Step::Password);
        QCOMPARE(c.message(), u"That took too long. Start again."_s);
        QVERIFY(c.handoffCode().isEmpty());
        QVERIFY(!screen.state.auth()->signedIn());
    }

    void addressesThatCannotBeUsed_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("message");
        const QString unreachable = u"Can't reach that server. Check the address and that it's running."_s;
        // The server's address is needed for this row. Qt Test calls the data slots after
        // initTestCase(), so the server is running by then. The address gets https put before it,
        // and the check fails because the server does not answer https there.
        QTest::newRow("no scheme gets https")
            << withoutScheme(m_server.baseUrl()) << u"https://"_s + withoutScheme(m_server.baseUrl())
            << unreachable;
        // The slash at the end is removed from the field even though the check fails.
        QTest::newRow("nothing there") << u"http://127.0.0.1:9/"_s << u"http://127.0.0.1:9"_s << unreachable;
        // A scheme other than the web's is left as typed and gets a message of its own, with an
        // example address.
        QTest::newRow("not a web address") << u"ftp://files.example"_s << u"ftp://files.example"_s
                                           << u"That doesn't look like a server address. Example: "_s +
                                                  QString::fromUtf16(build::exampleServer);
    }

    void addressesThatCannotBeUsed()
    {
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        QFETCH(QString, message);
        Screen screen{QString()};
        AuthController &c = screen.controller;
        c.setServer(typed);
        c.checkServer();
        QTRY_VERIFY(!c.busy());
        QCOMPARE(c.server(), shown);
        QCOMPARE(c.message(), message);
        // A failed check must not leave the first step, so that the address can be corrected.
        QCOMPARE(c.step(), Step::Server);
    }

    void differentPasswordsAreNotSent()
    {
        ScriptedServer server;
        server.enqueueJson(200, QJsonObject{{u"setup_required"_s, true}, {u"clerk"_s, false}},
                           u"/api/auth/status"_s);
        Screen screen{server.url()};
        AuthController &c = screen.controller;
        c.checkServer();
        QTRY_COMPARE(c.step(), Step::Password);
        c.setPassword(u"correct horse battery"_s);
        c.setConfirmPassword(u"correct horse batter"_s);
        c.submit();
        // Compared without waiting: the passwords are checked before anything is sent. The one
        // request counted below is the status check from the start of the test.
        QCOMPARE(c.message(), u"The passwords don't match."_s);
        QTest::qWait(100);
        QCOMPARE(server.requests().size(), 1);
        QVERIFY(!c.busy());
    }

    // The page animates the step and moves the focus on the step's notification: it comes when the step
    // changes, never for a keystroke, a sign-in under way or an error.
    void stepNotifiesOnlyWhenItChanges()
    {
        ScriptedServer server;
        server.enqueueJson(200, QJsonObject{{u"setup_required"_s, false}, {u"clerk"_s, true}}, statusPath);
        server.enqueueJson(401,
                           QJsonObject{{u"error"_s, QJsonObject{{u"code"_s, u"invalid_credentials"_s},
                                                                {u"message"_s, u"Wrong email or password."_s}}}},
                           u"/api/auth/login"_s);
        server.enqueueJson(200, startedHandoff(server, u"h1"_s), handoffPath);
        // At full scale the first claim is due two seconds after the hand-off starts, and the test
        // cancels before that. So no answer for a claim has to be scripted.
        Screen screen{server.url(), 1.0};
        AuthController &c = screen.controller;
        const QMetaObject *meta = c.metaObject();
        // The signal is looked up through the property, the way a binding finds it, so the test
        // does not depend on the signal's name. An invalid spy means that the property has no
        // notification.
        QSignalSpy steps(&c, meta->property(meta->indexOfProperty("step")).notifySignal());
        QVERIFY(steps.isValid());

        // The text changes from one form of the address to the other, but the step stays the same,
        // so nothing may be announced.
        c.setServer(server.url() + u'/');
        c.setServer(server.url());
        QCOMPARE(steps.size(), 0);
        c.checkServer();
        QTRY_VERIFY(!c.busy());
        QCOMPARE(c.step(), Step::Password);
        QCOMPARE(steps.size(), 1);

        c.switchSignInWay();
        c.setEmail(u"owner@example.com"_s);
        c.setPassword(u"not-the-password"_s);
        c.signIn();
        QVERIFY(c.busy());
        QTRY_COMPARE(c.message(), u"Wrong email or password."_s);
        QTRY_VERIFY(!c.busy());
        // Still one: switching the way, typing, the sign-in under way and its refusal all happened
        // within the password step.
        QCOMPARE(steps.size(), 1);

        c.switchSignInWay();
        c.startBrowserSignIn();
        QTRY_COMPARE(c.step(), Step::Waiting);
        QCOMPARE(steps.size(), 2);
        c.cancelWaiting();
        QCOMPARE(steps.size(), 3);
        c.useDifferentServer();
        // The first call goes from the password step to the server step and makes the fourth
        // change; the second finds the step already there and adds none.
        c.useDifferentServer();
        QCOMPARE(steps.size(), 4);
    }

    // A claim still on its way when the person cancels or the time runs out brings tokens nobody wants
    // any more: they are never kept, and the session they opened is ended at once with them. One that
    // lands after the screen has gone, with nothing given up, finishes the sign-in.
    void lateClaim_data()
    {
        QTest::addColumn<QString>("meanwhile");
        QTest::addColumn<bool>("signedIn");
        QTest::newRow("cancelled") << u"cancel"_s << false;
        QTest::newRow("past the deadline") << u"deadline"_s << false;
        QTest::newRow("screen left") << u"leave"_s << true;
    }

    void lateClaim()
    {
        QFETCH(QString, meanwhile);
        QFETCH(bool, signedIn);
        ScriptedServer server;
        server.enqueueJson(200, QJsonObject{{u"setup_required"_s, false}, {u"clerk"_s, true}}, statusPath);
        server.enqueueJson(200, startedHandoff(server, u"h1"_s), handoffPath);
        Screen screen{server.url()};
        const QString claimPath = u"/api/auth/handoff/h1/claim"_s;
        // The expiry is an hour ahead on the screen's own clock, not on the real one. The deadline
        // row moves that clock on by ten minutes, so the token is still valid when it is used to
        // end the session.
        const QJsonObject tokens{{u"access_token"_s, u"a-late"_s},
                                 {u"access_expires_at"_s,
                                  screen.clock.now().addSecs(3600).toString(Qt::ISODateWithMs)},
                                 {u"refresh_token"_s, u"r-late"_s},
                                 {u"session_id"_s, u"s-late"_s}};
        // The first claim goes out after about 100 ms and its answer is held back for 500 ms. In
        // that gap the test cancels, passes the deadline or leaves.
        server.enqueue({.raw = ScriptedServer::response(200, QJsonDocument(tokens).toJson()),
                        .path = claimPath,
                        .delayMs = 500});
        server.enqueueJson(200, QJsonObject(), logoutPath);

        // A controller of its own, beside the one in `screen`, because the "screen left" row must
        // destroy it while the state and the tokens live on.
        auto c = std::make_unique<AuthController>(screen.state, [](const QString &) { return true; });
        c->checkServer();
        QTRY_COMPARE(c->step(), Step::Password);
        c->startBrowserSignIn();
        QTRY_COMPARE(c->step(), Step::Waiting);
        // Acting before the claim has reached the server would test something else: the poll would
        // stop with nothing on its way.
        QTRY_COMPARE(server.requestsFor(claimPath).size(), 1); // the claim is on its way
        if (meanwhile == u"cancel"_s)
            c->cancelWaiting();
        else if (meanwhile == u"deadline"_s)
            screen.clock.advance(AuthController::handoffDeadline + std::chrono::seconds(1));
        else
            c.reset();

        if (signedIn) {
            QTRY_VERIFY_WITH_TIMEOUT(screen.state.auth()->signedIn(), signInWait);
            QCOMPARE(screen.tokens.refreshToken(), u"r-late"_s);
            // The token must have reached the device's store as well as memory, or the sign-in
            // would be lost at the next start.
            QCOMPARE(screen.secrets->entries().value(TokenStore::refreshKey), u"r-late"_s);
            QVERIFY(server.requestsFor(logoutPath).isEmpty());
            settle(screen.state);
        } else {
            // The session is ended with the access token that arrived late, since the program has
            // no other for it. The checks below show that neither token was kept, in memory or on
            // the device.
            QTRY_COMPARE(server.requestsFor(logoutPath).size(), 1);
            QCOMPARE(server.requestsFor(logoutPath).first().header("authorization"), QByteArray("Bearer a-late"));
            QVERIFY(!screen.tokens.refreshToken());
            QVERIFY(!screen.tokens.accessToken());
            QVERIFY(screen.secrets->entries().isEmpty());
            QVERIFY(!screen.state.auth()->signedIn());
            // The controller still exists here, because just the "screen left" row resets it, and
            // that row takes the other branch.
            QCOMPARE(c->step(), Step::Password);
            QCOMPARE(c->message(), meanwhile == u"deadline"_s ? u"That took too long. Start again."_s : QString());
        }
        QTest::qWait(300); // a few ticks: nothing more is claimed
        QCOMPARE(server.requestsFor(claimPath).size(), 1);
    }

    // Cancelling stops the poll: its next tick sends nothing. A claim refused without a body ends the
    // hand-off with the expiry message.
    void cancelledAndRefusedHandoffs()
    {
        ScriptedServer server;
        server.enqueueJson(200, QJsonObject{{u"setup_required"_s, false}, {u"clerk"_s, true}},
                           u"/api/auth/status"_s);
        const auto handoff = [&server](const QString &id) {
            server.enqueueJson(200,
                               QJsonObject{{u"id"_s, id},
                                           {u"code"_s, u"ABCD-2345"_s},
                                           {u"url"_s, server.url() + u"/handoff/"_s + id}},
                               u"/api/auth/handoff"_s);
        };
        // A quarter of two seconds makes the ticks half a second apart. That leaves time to
        // cancel, and later to open the page again, before the first claim goes out.
        Screen screen{server.url(), 0.25};
        AuthController &c = screen.controller;
        c.checkServer();
        QTRY_COMPARE(c.step(), Step::Password);

        handoff(u"h1"_s);
        c.startBrowserSignIn();
        QTRY_COMPARE(c.step(), Step::Waiting);
        c.cancelWaiting();
        QCOMPARE(c.step(), Step::Password);
        QVERIFY(c.message().isEmpty());
        QTest::qWait(1200); // past the first two ticks (half a second each here)
        QVERIFY(server.requestsFor(u"/api/auth/handoff/h1/claim"_s).isEmpty());

        handoff(u"h2"_s);
        // The empty body has no message to show, so the controller has to supply its own. A
        // hand-off that is refused is over, and the count at the end shows that no second claim
        // follows.
        server.enqueue(410, QByteArray(), u"/api/auth/handoff/h2/claim"_s);
        c.startBrowserSignIn();
        QTRY_COMPARE(c.step(), Step::Waiting);
        // Opens the page of the current hand-off again without starting a new one: "h2" is in the
        // list twice, while just one start was scripted for it.
        c.openSignInPageAgain();
        QCOMPARE(screen.opened, (QStringList{server.url() + u"/handoff/h1"_s, server.url() + u"/handoff/h2"_s,
                                             server.url() + u"/handoff/h2"_s}));
        QTRY_COMPARE(c.step(), Step::Password);
        QCOMPARE(c.message(), u"Sign-in expired. Try again."_s);
        QCOMPARE(server.requestsFor(u"/api/auth/handoff/h2/claim"_s).size(), 1);
    }
};

// The controller is tested without its page, so an application object without a display is enough;
// the timers and the network still get their event loop.
QTEST_GUILESS_MAIN(AuthControllerTest)
#include "tst_auth_controller.moc"
