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

#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace corvanel;
using namespace corvanel::test;

using Step = AuthController::Step;

namespace {

// A signed-out program with its sign-in screen; pages "open" into a list. The poll's two seconds last
// `scale` of that.
struct Screen
{
    explicit Screen(const QString &storedServer, double scale = 0.05)
        : db(folder.path()), tokens(std::make_unique<MemorySecureStore>()),
          clock(QDateTime::currentDateTimeUtc(), scale),
          state(db, tokens, AppSettings{storedServer, ThemeMode::System}, clock),
          controller(state, [this](const QString &url) {
              opened.append(url);
              return true;
          })
    {}

    QTemporaryDir folder;
    AppDb db;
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
    state.live().stop();
    state.repository()->dispose();
    QTRY_VERIFY(!state.repository()->isSyncing());
    finish(state.repository()->drainOutbox());
}

QString withoutScheme(const QString &url)
{
    return url.mid(url.indexOf(u"://"_s) + 3);
}

} // namespace

class AuthControllerTest : public QObject
{
    Q_OBJECT

private:
    ServerProcess m_server{{u"--browser-sign-in"_s}};

private Q_SLOTS:
    void initTestCase() { QVERIFY2(m_server.start(), qPrintable(m_server.lastError())); }

    void startsWithTheStoredOrTheDefaultAddress()
    {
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
        c.shown();
        QTRY_COMPARE(c.step(), Step::Password);
        QVERIFY(!c.busy());
        QVERIFY(c.setupRequired());
        QCOMPARE(c.title(), u"Create your password"_s);
        QCOMPARE(c.subtitle(),
                 u"This server is new. Choose a password only you know, at least 12 characters."_s);
        QVERIFY(c.showsSetupFields());
        QVERIFY(!c.showsEmailField());
        QVERIFY(!c.showsClerkButton());
        QVERIFY(c.switchButtonText().isEmpty());
        QCOMPARE(c.mainButtonText(), u"Create password"_s);
        QCOMPARE(c.timezoneText(), u"My time zone: UTC"_s);
        c.setTimezone(u"America/New_York"_s);
        QCOMPARE(c.timezoneText(), u"My time zone: America/New York"_s);

        c.setPassword(ownerPassword);
        c.setConfirmPassword(ownerPassword);
        c.submit();
        QTRY_VERIFY(screen.state.auth()->signedIn());
        QTRY_VERIFY(!c.busy());
        QVERIFY(c.message().isEmpty());
        QVERIFY(screen.tokens.refreshToken());
        settle(screen.state);
    }

    // Afterwards the server offers the browser, and the password on request.
    void passwordStepOffersTheBrowser()
    {
        Screen screen{m_server.baseUrl()};
        AuthController &c = screen.controller;
        c.checkServer();
        QTRY_COMPARE(c.step(), Step::Password);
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
        QCOMPARE(c.handoffCodeAccessibleName().size(), QString(u"Your code: "_s).size() + 2 * 9 - 1);
        QVERIFY(c.handoffCodeAccessibleName().startsWith(u"Your code: "_s + code.at(0) + u' ' + code.at(1)));

        QTest::qWait(300); // a few unanswered claims
        QVERIFY(!screen.state.auth()->signedIn());
        const auto confirmed = httpRequest("POST", screen.opened.first(),
                                           "email=&password=" + QUrl::toPercentEncoding(ownerPassword));
        QCOMPARE(confirmed.status, 200);
        QTRY_VERIFY(screen.state.auth()->signedIn());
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
        QTest::newRow("no scheme gets https")
            << withoutScheme(m_server.baseUrl()) << u"https://"_s + withoutScheme(m_server.baseUrl())
            << unreachable;
        QTest::newRow("nothing there") << u"http://127.0.0.1:9/"_s << u"http://127.0.0.1:9"_s << unreachable;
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
        QCOMPARE(c.message(), u"The passwords don't match."_s);
        QTest::qWait(100);
        QCOMPARE(server.requests().size(), 1);
        QVERIFY(!c.busy());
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
        server.enqueue(410, QByteArray(), u"/api/auth/handoff/h2/claim"_s);
        c.startBrowserSignIn();
        QTRY_COMPARE(c.step(), Step::Waiting);
        c.openSignInPageAgain();
        QCOMPARE(screen.opened, (QStringList{server.url() + u"/handoff/h1"_s, server.url() + u"/handoff/h2"_s,
                                             server.url() + u"/handoff/h2"_s}));
        QTRY_COMPARE(c.step(), Step::Password);
        QCOMPARE(c.message(), u"Sign-in expired. Try again."_s);
        QCOMPARE(server.requestsFor(u"/api/auth/handoff/h2/claim"_s).size(), 1);
    }
};

QTEST_GUILESS_MAIN(AuthControllerTest)
#include "tst_auth_controller.moc"
