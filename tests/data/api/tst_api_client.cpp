/*
 * Runs an ApiClient against a scripted local HTTP server and checks both sides of each exchange:
 * what the server received, and the value or error the caller got back. Most tests build a Client,
 * queue the answers before any request is made, then run the coroutine with finish, or with launch
 * when calls must overlap or be watched midway. Errors the client reports as ApiException land in
 * an outcome's apiError, other exceptions in otherError, and several tests depend on that
 * difference. Tokens live in an in-memory store the tests can look into. The one thing changed
 * outside a test's own objects is the size of the global thread pool, which is put back.
 */
#include "core/clock.h"
#include "core/platform_info.h"
#include "data/api/api_client.h"
#include "data/api/token_store.h"
#include "support/scripted_server.h"
#include "task_outcome.h"

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSemaphore>
#include <QTcpServer>
#include <QTest>
#include <QThreadPool>
#include <QtConcurrent>

using namespace Qt::StringLiterals;
using namespace corvanel;
using namespace corvanel::test;

namespace {

// The body the server gives for a refresh, a login, a setup or a granted claim; TokenStore::save
// takes the same object. The session id is fixed, so a test can look for "s1" in the store.
QJsonObject tokenAnswer(const QString &access, const QString &refresh, const QDateTime &expires)
{
    // For a UTC time Qt ends this format with Z, so the expiry names one instant whatever zone the
    // machine is in.
    return {{u"access_token"_s, access},
            {u"access_expires_at"_s, expires.toString(Qt::ISODateWithMs)},
            {u"refresh_token"_s, refresh},
            {u"session_id"_s, u"s1"_s}};
}

// The code and message sit inside an "error" object. That nesting matters: a message at the top
// level of the body is not picked up, as the "no error object" row of errorMessages_data shows.
QByteArray errorBody(const QString &code, const QString &message)
{
    return QJsonDocument(QJsonObject{{u"error"_s, QJsonObject{{u"code"_s, code}, {u"message"_s, message}}}})
        .toJson(QJsonDocument::Compact);
}

// A client of the scripted server with in-memory tokens and a clock that waits `scale` of real time.
struct Client
{
    // The unique_ptr inside tokens owns the store; the raw pointer is kept to look at what was
    // persisted and must not be deleted here. The initializers rely on the order in which the
    // members are declared below.
    explicit Client(double scale = 1.0)
        : store(new MemorySecureStore), tokens(std::unique_ptr<SecureStore>(store)),
          clock(QDateTime::currentDateTimeUtc(), scale), api(tokens, server.url(), clock)
    {
        // Counts the calls instead of setting a flag, so a test can tell one report from several.
        // The callback holds this object's address, so a Client must not be copied or moved after
        // construction.
        api.setOnSignedOut([this] { ++signedOut; });
    }

    // A signed-in session: a fresh access token, or (withAccess false) only the stored refresh
    // token, as right after start.
    void signIn(bool withAccess)
    {
        // The token has an hour left by the client's own clock, so a request goes straight out
        // with "Bearer a1" and a refresh happens only after a 401.
        if (withAccess) {
            finish(tokens.save(tokenAnswer(u"a1"_s, u"r1"_s, clock.now().addSecs(3600))));
        } else {
            // The write has to come before load, which picks up what the store holds. The client
            // then has r1 but no access token, so its next request starts with a refresh.
            store->write(TokenStore::refreshKey, u"r1"_s);
            finish(tokens.load());
        }
    }

    // Members are built in this order and destroyed in reverse. The server must exist before its
    // url is read, the store before tokens takes it over, and tokens and clock before api is given
    // them; api is also the first of these to go.
    ScriptedServer server;
    MemorySecureStore *store;
    TokenStore tokens;
    ManualClock clock;
    ApiClient api;
    int signedOut = 0;
};

} // namespace

// Qt Test runs each private slot as a test, and a slot with a matching _data slot once per row.
// Clients and token stores are local to the test functions, so no queued answer or token passes
// from one row to the next.
class ApiClientTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void uri_data()
    {
        QTest::addColumn<QString>("base");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QVariantMap>("query");
        QTest::addColumn<QByteArray>("expected");

        QTest::newRow("plain") << u"https://s.example"_s << u"/api/posts"_s << QVariantMap()
                               << QByteArray("https://s.example/api/posts");
        QTest::newRow("trailing slash") << u"https://s.example/"_s << u"/api/posts"_s << QVariantMap()
                                        << QByteArray("https://s.example/api/posts");
        QTest::newRow("base with a path") << u"https://s.example/team/"_s << u"/api/posts"_s << QVariantMap()
                                          << QByteArray("https://s.example/team/api/posts");
        QTest::newRow("port") << u"http://127.0.0.1:8787"_s << u"/api/health"_s << QVariantMap()
                              << QByteArray("http://127.0.0.1:8787/api/health");
        // An invalid QVariant means "not set": the key disappears altogether instead of being sent
        // as "client_id=".
        QTest::newRow("null left out") << u"https://s.example"_s << u"/api/posts"_s
                                       << QVariantMap{{u"client_id"_s, QVariant()}, {u"status"_s, u"draft"_s}}
                                       << QByteArray("https://s.example/api/posts?status=draft");
        // When each entry is left out, the question mark has to go as well.
        QTest::newRow("only nulls: no query")
            << u"https://s.example"_s << u"/api/posts"_s << QVariantMap{{u"cursor"_s, QVariant()}}
            << QByteArray("https://s.example/api/posts");
        QTest::newRow("list repeated")
            << u"https://s.example"_s << u"/api/posts"_s
            << QVariantMap{{u"status"_s, QStringList{u"draft"_s, u"failed"_s}}}
            << QByteArray("https://s.example/api/posts?status=draft&status=failed");
        // QVariantMap iterates in key order, so ids comes first in the address although it is
        // written last here. List elements are converted one by one, so a list may mix types: 1
        // and true give "ids=1&ids=true".
        QTest::newRow("numbers and booleans")
            << u"https://s.example"_s << u"/api/activity"_s
            << QVariantMap{{u"limit"_s, 50}, {u"mine"_s, false}, {u"ids"_s, QVariantList{1, true}}}
            << QByteArray("https://s.example/api/activity?ids=1&ids=true&limit=50&mine=false");
        // Each of these characters would change the meaning if sent raw: & and = split parameters,
        // # starts the fragment, and + is read as a space by form decoders. The é becomes its two
        // UTF-8 bytes, %C3%A9.
        QTest::newRow("values encoded")
            << u"https://s.example"_s << u"/api/posts"_s
            << QVariantMap{{u"q"_s, u"a&b=c+d é#"_s}, {u"from"_s, u"2024-05-01T10:00:00+02:00"_s}}
            << QByteArray("https://s.example/api/"
                          "posts?from=2024-05-01T10%3A00%3A00%2B02%3A00&q=a%26b%3Dc%2Bd%20%C3%A9%23");
        // The id is escaped before it is joined to the path, so its slash cannot add a path level.
        // uri must then leave the escapes alone: encoding again would turn %2F into %252F, and
        // decoding would bring the slash back.
        QTest::newRow("id as one segment")
            << u"https://s.example"_s << (u"/api/posts/"_s + ApiClient::segment(u"a/b?c#d %"_s) + u"/retry"_s)
            << QVariantMap() << QByteArray("https://s.example/api/posts/a%2Fb%3Fc%23d%20%25/retry");
    }

    void uri()
    {
        QFETCH(QString, base);
        QFETCH(QString, path);
        QFETCH(QVariantMap, query);
        QFETCH(QByteArray, expected);
        TokenStore tokens(std::make_unique<MemorySecureStore>());
        ApiClient api(tokens, base, Clock::system());
        // toEncoded gives the form that goes on the wire; toString would decode some escapes and
        // could hide a difference.
        QCOMPARE(api.uri(path, query).toEncoded(), expected);
    }

    // Nothing at all, no scheme, a scheme that is not HTTP, and text that does not parse as a URL
    // because of the space in the host and the port that is not a number.
    void unusableAddressIsNotAnApiFailure_data()
    {
        QTest::addColumn<QString>("base");
        QTest::newRow("empty") << QString();
        QTest::newRow("no scheme") << u"s.example"_s;
        QTest::newRow("other scheme") << u"ftp://s.example"_s;
        QTest::newRow("garbage") << u"https://exa mple:port/"_s;
    }

    // The sign-in screen tells "not a server address" apart from "server not reachable".
    void unusableAddressIsNotAnApiFailure()
    {
        QFETCH(QString, base);
        TokenStore tokens(std::make_unique<MemorySecureStore>());
        // Constructing the client with such an address does not throw; the failure comes out of
        // the first call that needs the address.
        ApiClient api(tokens, base, Clock::system());
        const auto outcome = finish(api.authStatus());
        QVERIFY(outcome.finished);
        QVERIFY(!outcome.apiError);
        QVERIFY(outcome.otherError);
        // The exception was caught as "other", so its type is checked by throwing it again. Code
        // that catches just ApiException will not see this one.
        QVERIFY_THROWS_EXCEPTION(InvalidServerAddress, std::rethrow_exception(outcome.otherError));
        // mediaUrl reports the same bad address by returning an empty string, not by throwing.
        QCOMPARE(api.mediaUrl(u"k.jpg"_s), QString());
    }

    // A media key is a path, so its slash stays a separator, unlike in ApiClient::segment, which
    // turns it into %2F. The space and the # are still escaped, or the address would end at "my
    // photo".
    void mediaUrlKeepsFoldersAndEncodesTheRest()
    {
        TokenStore tokens(std::make_unique<MemorySecureStore>());
        ApiClient api(tokens, u"https://s.example/"_s, Clock::system());
        QCOMPARE(api.mediaUrl(u"c1/my photo#1.jpg"_s), u"https://s.example/media/c1/my%20photo%231.jpg"_s);
    }

    // Runs without a session, so the two calls must reach the server as exactly two requests, with
    // no refresh in front and no authorization header.
    void identifyingHeadersAndBody()
    {
        Client c;
        c.server.enqueueJson(200, QJsonObject{{u"ok"_s, true}});
        c.server.enqueue(204, {});
        const auto got = finish(c.api.get(u"/api/health"_s));
        QCOMPARE(got.result().toObject().value(u"ok"_s), QJsonValue(true));
        const auto posted = finish(c.api.post(u"/api/posts"_s, QJsonObject{{u"caption"_s, u"Hi ✨"_s}}));
        QVERIFY(posted.value);
        QVERIFY(posted.result().isNull()); // 204: nothing

        const auto &requests = c.server.requests();
        QCOMPARE(requests.size(), 2);
        for (const auto &request : requests) {
            QCOMPARE(request.header("accept"), QByteArray("application/json"));
            QCOMPARE(request.header("x-tamvo-device"), PlatformInfo::current().device.toUtf8());
            QCOMPARE(request.header("x-tamvo-platform"), PlatformInfo::current().platform.toUtf8());
            QCOMPARE(request.header("x-tamvo-version"), QByteArray("0.1.0"));
            QVERIFY(!request.headers.contains("authorization"));
        }
        QCOMPARE(requests[0].method, QByteArray("GET"));
        // A content type is announced just when there is a body, so the GET must not carry one.
        QVERIFY(!requests[0].headers.contains("content-type"));
        QCOMPARE(requests[1].method, QByteArray("POST"));
        QCOMPARE(requests[1].header("content-type"), QByteArray("application/json"));
        QCOMPARE(requests[1].json().value(u"caption"_s).toString(), u"Hi ✨"_s);
    }

    // With a refresh token alone, both requests need a new access token before they can be sent.
    // The second has to wait for the refresh the first one started and then use its result.
    void concurrentRequestsShareOneRefresh()
    {
        Client c;
        c.signIn(false);
        c.server.enqueue(
            {ScriptedServer::response(
                 200, QJsonDocument(tokenAnswer(u"a2"_s, u"r2"_s, c.clock.now().addSecs(900))).toJson()),
             u"/api/auth/refresh"_s, 100});
        // The answers are tied to their paths, so the test does not depend on which of the two
        // requests arrives first.
        c.server.enqueueJson(200, QJsonObject{{u"n"_s, 1}}, u"/api/clients"_s);
        c.server.enqueueJson(200, QJsonObject{{u"n"_s, 2}}, u"/api/posts"_s);

        // A QCoro task starts running when it is called, so both requests are under way before the
        // event loop turns and any answer can be read.
        const auto first = launch(c.api.get(u"/api/clients"_s));
        const auto second = launch(c.api.get(u"/api/posts"_s));
        QTRY_VERIFY(first->finished && second->finished);
        QCOMPARE(first->result().toObject().value(u"n"_s).toInt(), 1);
        QCOMPARE(second->result().toObject().value(u"n"_s).toInt(), 2);

        // A second refresh would send r1 again after the server had already replaced it with r2.
        const auto refreshes = c.server.requestsFor(u"/api/auth/refresh"_s);
        QCOMPARE(refreshes.size(), 1);
        QCOMPARE(refreshes[0].json().value(u"refresh_token"_s).toString(), u"r1"_s);
        // The refresh token travels in the body; the refresh request itself carries no bearer
        // token.
        QVERIFY(!refreshes[0].headers.contains("authorization"));
        QCOMPARE(c.server.requestsFor(u"/api/clients"_s).value(0).header("authorization"),
                 QByteArray("Bearer a2"));
        QCOMPARE(c.server.requestsFor(u"/api/posts"_s).value(0).header("authorization"),
                 QByteArray("Bearer a2"));
        // The new refresh token must reach the store too, or the next start would load the old r1.
        QCOMPARE(c.store->entries().value(TokenStore::refreshKey), u"r2"_s);
    }

    // The access token looks valid by the local clock but the server rejects it. The client goes
    // from a1 and a 401, through a refresh, to the same request with a2, and the caller sees just
    // the final answer.
    void expiredAccessIsRefreshedAndSentAgain()
    {
        Client c;
        c.signIn(true);
        // The two answers for /api/me are used in the order they are queued: the 401 for the first
        // try, the 200 for the repeat.
        c.server.enqueue(401, errorBody(u"expired"_s, u"Token expired."_s), u"/api/me"_s);
        c.server.enqueue(200,
                         QJsonDocument(tokenAnswer(u"a2"_s, u"r2"_s, c.clock.now().addSecs(900))).toJson(),
                         u"/api/auth/refresh"_s);
        c.server.enqueueJson(200, QJsonObject{{u"id"_s, u"u1"_s}}, u"/api/me"_s);

        const auto outcome = finish(c.api.get(u"/api/me"_s));
        QCOMPARE(outcome.result().toObject().value(u"id"_s).toString(), u"u1"_s);
        const auto tries = c.server.requestsFor(u"/api/me"_s);
        QCOMPARE(tries.size(), 2);
        QCOMPARE(tries[0].header("authorization"), QByteArray("Bearer a1"));
        QCOMPARE(tries[1].header("authorization"), QByteArray("Bearer a2"));
        // A 401 that a refresh repairs is not the end of the session.
        QCOMPARE(c.signedOut, 0);
    }

    // A refresh the server refuses ends the session; one that merely fails keeps the tokens.
    void refreshOutcomes_data()
    {
        // The last row is a 200 with valid JSON that lacks the expiry and the refresh token. It
        // counts as a failed refresh, not as a refusal, so the old tokens stay.
        QTest::addColumn<QByteArray>("refreshAnswer");
        QTest::addColumn<bool>("signedOut");
        QTest::newRow("refused") << ScriptedServer::response(401, errorBody(u"invalid"_s, u"No."_s)) << true;
        QTest::newRow("server error") << ScriptedServer::response(500, "oops", "text/plain") << false;
        QTest::newRow("not a token answer")
            << ScriptedServer::response(200, R"({"access_token":"x"})") << false;
    }

    void refreshOutcomes()
    {
        QFETCH(QByteArray, refreshAnswer);
        QFETCH(bool, signedOut);
        Client c;
        c.signIn(false);
        c.server.enqueue({refreshAnswer, u"/api/auth/refresh"_s});
        c.server.enqueueJson(200, QJsonArray(), u"/api/clients"_s);

        // The request still goes out, without a token, whatever became of the refresh.
        const auto outcome = finish(c.api.get(u"/api/clients"_s));
        QVERIFY(outcome.value);
        QVERIFY(!c.server.requestsFor(u"/api/clients"_s).value(0).headers.contains("authorization"));
        QCOMPARE(c.signedOut, signedOut ? 1 : 0);
        // The copy in memory and the one in the store must agree: both dropped after a refusal,
        // both kept after a mere failure.
        QCOMPARE(c.tokens.refreshToken().has_value(), !signedOut);
        QCOMPARE(c.store->entries().contains(TokenStore::refreshKey), !signedOut);
    }

    // The three requests go out with a1, which the client still takes for valid, and all get a
    // 401. They share one refresh, and its refusal must end the session once, not three times.
    void signedOutIsReportedOnce()
    {
        Client c;
        c.signIn(true);
        for (int i = 0; i < 3; ++i)
            c.server.enqueue(401, errorBody(u"signed_out"_s, u"You were signed out."_s), u"/api/posts"_s);
        c.server.enqueue(
            {ScriptedServer::response(401, errorBody(u"signed_out"_s, u"You were signed out."_s)),
             u"/api/auth/refresh"_s, 50});

        QList<std::shared_ptr<Outcome<QJsonValue>>> outcomes;
        for (int i = 0; i < 3; ++i)
            outcomes.append(launch(c.api.get(u"/api/posts"_s)));
        QTRY_VERIFY(
            std::all_of(outcomes.cbegin(), outcomes.cend(), [](const auto &o) { return o->finished; }));
        for (const auto &outcome : outcomes) {
            // The callback runs once, but each caller still gets its own error, so no request is
            // left waiting or ends without a result.
            QVERIFY(outcome->apiError);
            QCOMPARE(outcome->apiError->status(), 401);
            QCOMPARE(outcome->apiError->code(), u"signed_out"_s);
            QCOMPARE(outcome->apiError->message(), u"You were signed out."_s);
        }
        QCOMPARE(c.signedOut, 1);
        QCOMPARE(c.server.requestsFor(u"/api/auth/refresh"_s).size(), 1);
        QCOMPARE(c.server.requestsFor(u"/api/posts"_s).size(), 3); // none sent again

        // A new sign-in starts a new session whose end is reported again.
        c.server.enqueue(200,
                         QJsonDocument(tokenAnswer(u"a3"_s, u"r3"_s, c.clock.now().addSecs(900))).toJson(),
                         u"/api/auth/login"_s);
        c.server.enqueue(401, errorBody(u"signed_out"_s, u"You were signed out."_s), u"/api/posts"_s);
        c.server.enqueue(401, errorBody(u"signed_out"_s, u"You were signed out."_s), u"/api/auth/refresh"_s);
        // Signing in again has to reset the "already reported" state; otherwise the count below
        // would stay at 1.
        QVERIFY(finish(c.api.signIn(u"ann@example.com"_s, u"pw"_s, false, u"UTC"_s)).value);
        // This one call uses up both queued 401 answers: its own, and that of the refresh it sets
        // off.
        QVERIFY(finish(c.api.deleteResource(u"/api/posts"_s)).apiError);
        QCOMPARE(c.signedOut, 2);
    }

    // There are two fallback texts. An "error" object without a usable message gives the plain
    // sentence; a body with no such object gives the one with the status number. The code falls
    // back to "error" in both cases.
    void errorMessages_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("message");

        const auto redirect =
            u"The server address should start with https://. Tap \"Use a different server\" "
            u"and check it."_s;
        QTest::newRow("server message")
            << ScriptedServer::response(404, errorBody(u"not_found"_s, u"That post is gone."_s)) << 404
            << u"not_found"_s << u"That post is gone."_s;
        QTest::newRow("error without code or message") << ScriptedServer::response(422, R"({"error":{}})")
                                                       << 422 << u"error"_s << u"Something went wrong."_s;
        // Values of the wrong type count as absent: the number 7 is not turned into the code "7",
        // and a null message does not become an empty text.
        QTest::newRow("wrong types in error")
            << ScriptedServer::response(400, R"({"error":{"code":7,"message":null}})") << 400 << u"error"_s
            << u"Something went wrong."_s;
        QTest::newRow("no error object")
            << ScriptedServer::response(409, R"({"message":"stale"})") << 409 << u"error"_s
            << u"Something went wrong (409). Try again in a moment."_s;
        QTest::newRow("HTML error page")
            << ScriptedServer::response(502, "<html><body><h1>502 Bad Gateway</h1></body></html>",
                                        "text/html")
            << 502 << u"error"_s << u"Something went wrong (502). Try again in a moment."_s;
        QTest::newRow("empty body") << ScriptedServer::response(503, {}) << 503 << u"error"_s
                                    << u"Something went wrong (503). Try again in a moment."_s;
        // A 200 can end as an ApiException too, so a caller cannot tell success from failure by
        // the status alone.
        QTest::newRow("success that is not JSON")
            << ScriptedServer::response(200, "<html>maintenance</html>", "text/html") << 200 << u"error"_s
            << u"Something went wrong (200). Try again in a moment."_s;
        QTest::newRow("moved permanently")
            << ScriptedServer::response(301, {}, "text/html",
                                        {{"Location", "https://elsewhere.example/api/x"}})
            << 301 << u"redirect"_s << redirect;
        // The body has a well-formed error with code "x" and message "y", but for a redirect the
        // fixed code and text win.
        QTest::newRow("found, same server")
            << ScriptedServer::response(302, errorBody(u"x"_s, u"y"_s), "application/json",
                                        {{"Location", "/api/y"}})
            << 302 << u"redirect"_s << redirect;
    }

    void errorMessages()
    {
        QFETCH(QByteArray, answer);
        QFETCH(int, status);
        QFETCH(QString, code);
        QFETCH(QString, message);
        Client c;
        c.server.enqueue({.raw = answer});
        const auto outcome = finish(c.api.get(u"/api/x"_s));
        QVERIFY(outcome.apiError);
        QCOMPARE(outcome.apiError->status(), status);
        QCOMPARE(outcome.apiError->code(), code);
        QCOMPARE(outcome.apiError->message(), message);
        QCOMPARE(c.server.requests().size(), 1); // a redirect is never followed
        QCOMPARE(c.signedOut, 0);
    }

    void noAnswer()
    {
        // Listening on port 0 lets the system pick a free port, and closing leaves an address
        // where connections are refused at once. The port is read before close because serverPort
        // returns 0 afterwards.
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost, 0));
        const auto refusedUrl = u"http://127.0.0.1:%1"_s.arg(closed.serverPort());
        closed.close();

        Client c(0.05); // 20 s of waiting for the headers last 1 s
        c.api.setBaseUrl(refusedUrl);
        auto outcome = finish(c.api.get(u"/api/x"_s));
        QVERIFY(outcome.apiError);
        // Status 0 means no HTTP status was received. An unreachable server and a timeout share
        // it, so the code is what separates them.
        QCOMPARE(outcome.apiError->status(), 0);
        QCOMPARE(outcome.apiError->code(), u"offline"_s);
        QCOMPARE(outcome.apiError->message(), u"Can't reach the server right now."_s);

        c.api.setBaseUrl(c.server.url());
        c.server.enqueue({.keepOpen = true}); // accepts and never answers
        QElapsedTimer waited;
        waited.start();
        outcome = finish(c.api.get(u"/api/x"_s));
        // The limit is 20 s × 0.05 = 1000 ms. The lower bound shows that the client really waited,
        // and did not fail early for another reason.
        QVERIFY(waited.elapsed() >= 900); // timers may end a little early
        QVERIFY(outcome.apiError);
        QCOMPARE(outcome.apiError->status(), 0);
        QCOMPARE(outcome.apiError->code(), u"timeout"_s);
        QCOMPARE(outcome.apiError->message(),
                 u"The server took too long to answer. Check your connection."_s);

        // The limit covers the status and headers only: a body that takes longer still arrives.
        c.server.enqueue({.raw = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 12\r\n"
                                 "Connection: close\r\n\r\n{\"a\":",
                          .keepOpen = true});
        const auto slow = launch(c.api.get(u"/api/x"_s));
        // Longer than the scaled limit of 1 s, so a limit that also covered the body would have
        // ended the request by now.
        QTest::qWait(1500);
        QVERIFY(!slow->finished);
        // Completes the announced length: the 5 bytes already sent and these 7 make the 12 of
        // Content-Length.
        c.server.pushToOpen("\"late\"}");
        c.server.closeOpen();
        QTRY_VERIFY(slow->finished);
        QCOMPARE(slow->result().toObject().value(u"a"_s).toString(), u"late"_s);
    }

    // Checks decodeJson directly for where the work runs, then a whole request for the same
    // content. Its proof depends on order: block the pool, decode, note the state, unblock, and
    // just then assert.
    void largeAnswerIsDecodedOffTheMainThread()
    {
        QJsonArray items;
        for (int i = 0; i < 1800; ++i)
            items.append(QJsonObject{{u"id"_s, QString::number(i)}, {u"caption"_s, u"ünïcode ✓ text"_s}});
        const QString text = QString::fromUtf8(QJsonDocument(items).toJson(QJsonDocument::Compact));
        // Each item takes about 40 characters, so 1800 give some 72,000. The check keeps the
        // sample from shrinking unnoticed to a size that is decoded on the spot.
        QVERIFY(text.size() > 70000);

        // A long text leaves the caller waiting for a worker; a short one is done on the spot.
        // The pool's only worker is held busy first, so the long decode cannot have finished
        // by the time decodeJson returns unless it ran on the calling thread.
        QThreadPool *pool = QThreadPool::globalInstance();
        // The pool belongs to the whole process, so its old size is kept and restored below for
        // the tests that follow.
        const int workers = pool->maxThreadCount();
        pool->setMaxThreadCount(1);
        // Starts with no permits, so the worker blocks in acquire until release is called. The
        // lambda refers to this local object, which is why the worker must have finished before
        // the function returns.
        QSemaphore hold;
        QFuture<void> blocker = QtConcurrent::run([&hold] { hold.acquire(); });
        auto large = ApiClient::decodeJson(text);
        // The state is noted here and asserted after the cleanup. A failing QVERIFY returns at
        // once, which would leave the worker blocked on a destroyed semaphore and the pool at one
        // thread.
        const bool largeWaited = !large.isReady();
        hold.release();
        blocker.waitForFinished();
        pool->setMaxThreadCount(workers);
        QVERIFY(largeWaited);
        auto small = ApiClient::decodeJson(u"[1]"_s);
        QVERIFY(small.isReady());
        QCOMPARE(finish(std::move(large)).result().toArray(), items);

        Client c;
        c.server.enqueue(200, text.toUtf8());
        QCOMPARE(finish(c.api.get(u"/api/posts"_s)).result().toArray(), items);
    }

    // Empty text and a literal null both decode to a JSON null, which is how a 204 without a body
    // reaches the caller as null. A bare value such as true is accepted at the top level, as is
    // white space around the text.
    void decodeJsonValues_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QJsonValue>("expected");
        QTest::newRow("empty is nothing") << QString() << QJsonValue();
        QTest::newRow("object") << u" {\"a\":[1]} "_s << QJsonValue(QJsonObject{{u"a"_s, QJsonArray{1}}});
        QTest::newRow("bare value") << u"true"_s << QJsonValue(true);
        QTest::newRow("null") << u"null"_s << QJsonValue();
    }

    void decodeJsonValues()
    {
        QFETCH(QString, text);
        QFETCH(QJsonValue, expected);
        QCOMPARE(finish(ApiClient::decodeJson(text)).result(), expected);
    }

    // "1 2" begins with a complete value, so this also checks that text left over after it is an
    // error and not ignored. The failure is not an ApiException here; get turns it into one, as
    // the row "success that is not JSON" shows.
    void decodeJsonRefusesGarbage()
    {
        for (const auto &text : {u"{"_s, u"<html>"_s, u"1 2"_s}) {
            const auto outcome = finish(ApiClient::decodeJson(text));
            QVERIFY2(outcome.otherError, qPrintable(text));
        }
    }

    // Without a refresh token there is nothing to try after a 401: the server's own error goes
    // straight to the caller, and the single request carried no token.
    void afterClearNoTokenAndNoRefresh()
    {
        Client c;
        c.signIn(true);
        finish(c.tokens.clear());
        QVERIFY(c.store->entries().isEmpty());
        c.server.enqueue(401, errorBody(u"unauthorized"_s, u"Sign in first."_s));
        const auto outcome = finish(c.api.get(u"/api/me"_s));
        QCOMPARE(outcome.apiError->message(), u"Sign in first."_s);
        QCOMPARE(c.server.requests().size(), 1);
        QVERIFY(!c.server.requests()[0].headers.contains("authorization"));
    }

    // The email is trimmed, and one of nothing but spaces is left out of the body instead of being
    // sent empty. Setup sends the time zone and drops the email; login does the opposite.
    void signIn_data()
    {
        QTest::addColumn<bool>("setupRequired");
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QJsonObject>("body");
        QTest::newRow("owner without email")
            << false << u"   "_s << u"/api/auth/login"_s << QJsonObject{{u"password"_s, u"pw"_s}};
        QTest::newRow("member with email")
            << false << u" ann@example.com "_s << u"/api/auth/login"_s
            << QJsonObject{{u"password"_s, u"pw"_s}, {u"email"_s, u"ann@example.com"_s}};
        QTest::newRow("new server") << true << u"ann@example.com"_s << u"/api/auth/setup"_s
                                    << QJsonObject{{u"password"_s, u"pw"_s},
                                                   {u"timezone"_s, u"Europe/Oslo"_s}};
    }

    void signIn()
    {
        QFETCH(bool, setupRequired);
        QFETCH(QString, email);
        QFETCH(QString, path);
        QFETCH(QJsonObject, body);
        Client c;
        // Tied to the expected path, so a sign-in sent to the other endpoint would not get these
        // tokens.
        c.server.enqueue(
            200, QJsonDocument(tokenAnswer(u"a1"_s, u"r1"_s, c.clock.now().addSecs(900))).toJson(), path);
        QVERIFY(finish(c.api.signIn(email, u"pw"_s, setupRequired, u"Europe/Oslo"_s)).value);
        QCOMPARE(c.server.requests().size(), 1);
        // Compares the whole object, so an extra key, such as a time zone sent with a login, fails
        // as well as a missing one.
        QCOMPARE(c.server.requests()[0].json(), body);
        QCOMPARE(c.tokens.accessToken(), u"a1"_s);
        QCOMPARE(c.store->entries().value(TokenStore::refreshKey), u"r1"_s);
        QCOMPARE(c.store->entries().value(TokenStore::sessionKey), u"s1"_s);
    }

    // A wrong password is the server's answer, not an expired token: no refresh, message as given.
    void refusedSignInIsNotRefreshed()
    {
        Client c;
        // Leaves a refresh token from an earlier session, so there is something the client could
        // wrongly refresh with after the 401.
        c.signIn(false);
        c.server.enqueue(
            {ScriptedServer::response(
                 200, QJsonDocument(tokenAnswer(u"a1"_s, u"r1"_s, c.clock.now().addSecs(900))).toJson()),
             u"/api/auth/refresh"_s});
        c.server.enqueue(401, errorBody(u"bad_credentials"_s, u"Wrong email or password."_s),
                         u"/api/auth/login"_s);
        const auto outcome = finish(c.api.signIn(u"ann@example.com"_s, u"nope"_s, false, {}));
        QVERIFY(outcome.apiError);
        QCOMPARE(outcome.apiError->status(), 401);
        QCOMPARE(outcome.apiError->message(), u"Wrong email or password."_s);
        QCOMPARE(c.server.requestsFor(u"/api/auth/login"_s).size(), 1);
        QCOMPARE(c.server.requestsFor(u"/api/auth/refresh"_s).size(), 1); // the one before sending, not after
    }

    // The string "true" is not the boolean, so setupRequired stays false, while the real true
    // beside it is taken.
    void authStatusTakesOnlyJsonTrue()
    {
        Client c;
        c.server.enqueue(200, R"({"setup_required":"true","clerk":true})");
        const auto status = finish(c.api.authStatus());
        QVERIFY(!status.result().setupRequired);
        QVERIFY(status.result().clerk);
    }

    // The verifier is 64 characters of the URL-safe Base64 alphabet and differs on each call. The
    // challenge is checked against the well-known SHA-256 digest of "abc", in lower-case hex.
    void handoffProof()
    {
        const auto verifier = ApiClient::makeHandoffVerifier();
        QCOMPARE(verifier.size(), 64);
        QVERIFY(QRegularExpression(u"^[A-Za-z0-9_-]{64}$"_s).match(verifier).hasMatch());
        QCOMPARE_NE(ApiClient::makeHandoffVerifier(), verifier);
        QCOMPARE(ApiClient::handoffChallenge(u"abc"_s),
                 u"ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"_s);
    }

    // Start, a claim that is still pending, then a claim that is granted. The same handoff object
    // is passed to both claims because it carries the verifier between them.
    void browserSignIn()
    {
        Client c;
        // The slash in the id is there on purpose: the claim must go to "h%2F1", a single path
        // segment.
        c.server.enqueue(200, R"({"id":"h/1","code":"K7Q-2MX","url":"https://s.example/handoff/h1"})",
                         u"/api/auth/handoff"_s);
        const auto claimPath = u"/api/auth/handoff/h%2F1/claim"_s;
        c.server.enqueue(202, R"({"status":"pending"})", claimPath);
        c.server.enqueue(200,
                         QJsonDocument(tokenAnswer(u"a1"_s, u"r1"_s, c.clock.now().addSecs(900))).toJson(),
                         claimPath);

        const auto handoff = finish(c.api.startHandoff()).result();
        QCOMPARE(handoff.code, u"K7Q-2MX"_s);
        QCOMPARE(handoff.url, u"https://s.example/handoff/h1"_s);
        // A 202 is a normal "not yet": it gives false, not an error, and must not leave an access
        // token behind.
        QCOMPARE(finish(c.api.claimHandoff(handoff)).result(), false);
        QVERIFY(!c.tokens.accessToken());
        QCOMPARE(finish(c.api.claimHandoff(handoff)).result(), true);
        QCOMPARE(c.tokens.accessToken(), u"a1"_s);

        // Only the challenge goes out at the start; the verifier, which it proves, only with a claim.
        const auto start = c.server.requestsFor(u"/api/auth/handoff"_s).value(0).json();
        QCOMPARE(start.value(u"device"_s).toString(), PlatformInfo::current().device);
        QVERIFY(!start.contains(u"verifier"_s));
        const auto claims = c.server.requestsFor(claimPath);
        QCOMPARE(claims.size(), 2);
        const auto verifier = claims[0].json().value(u"verifier"_s).toString().toUtf8();
        // What the server itself could check: hashing the verifier from the claim gives the
        // challenge sent at the start.
        QCOMPARE(start.value(u"challenge"_s).toString().toLatin1(),
                 QCryptographicHash::hash(verifier, QCryptographicHash::Sha256).toHex());
        QCOMPARE(claims[0].header("content-type"), QByteArray("application/json"));
    }

    // A claim has fallbacks of its own: without a usable error in the body, the code is "handoff"
    // and the text says the sign-in expired, even for a 502. A message from the server still takes
    // precedence.
    void claimFailures_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("message");
        QTest::newRow("gone without body")
            << ScriptedServer::response(410, {}) << 410 << u"handoff"_s << u"Sign-in expired. Try again."_s;
        QTest::newRow("refused with message")
            << ScriptedServer::response(403,
                                        errorBody(u"mismatch"_s, u"This code belongs to another device."_s))
            << 403 << u"mismatch"_s << u"This code belongs to another device."_s;
        QTest::newRow("server error page")
            << ScriptedServer::response(502, "<html>bad gateway</html>", "text/html") << 502 << u"handoff"_s
            << u"Sign-in expired. Try again."_s;
    }

    void claimFailures()
    {
        QFETCH(QByteArray, answer);
        QFETCH(int, status);
        QFETCH(QString, code);
        QFETCH(QString, message);
        Client c;
        c.server.enqueue({.raw = answer});
        // Building the handoff by hand skips startHandoff, so the claim is the first request and
        // gets the one queued answer.
        const auto outcome = finish(c.api.claimHandoff({u"h1"_s, u"C"_s, u"v"_s, u"https://x"_s}));
        QVERIFY(outcome.apiError);
        QCOMPARE(outcome.apiError->status(), status);
        QCOMPARE(outcome.apiError->code(), code);
        QCOMPARE(outcome.apiError->message(), message);
    }

    void download()
    {
        Client c;
        // The length is given because the data contains a zero byte, where a plain C string would
        // end: 9 bytes of text and 3 binary ones. The 0xff is not valid UTF-8, so a detour through
        // text would be noticed.
        const QByteArray bytes("%PDF-1.7\n\x00\x01\xff", 12);
        c.server.enqueue(200, bytes);
        c.server.enqueue(404, errorBody(u"not_found"_s, u"No such export."_s));
        QCOMPARE(finish(c.api.download(u"/api/reports/costs"_s, {{u"format"_s, u"pdf"_s}})).result(), bytes);
        QCOMPARE(c.server.requests()[0].query.queryItemValue(u"format"_s), u"pdf"_s);
        // The content of a failed download is still read as a JSON error, so the caller gets the
        // server's message.
        QCOMPARE(finish(c.api.download(u"/api/reports/x"_s)).apiError->message(), u"No such export."_s);

        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost, 0));
        c.api.setBaseUrl(u"http://127.0.0.1:%1"_s.arg(closed.serverPort()));
        closed.close();
        const auto refused = finish(c.api.download(u"/api/backup"_s));
        // Differs from get, which reports a refused connection as an ApiException with the code
        // "offline"; download lets ConnectionFailure through.
        QVERIFY(!refused.apiError);
        QVERIFY_THROWS_EXCEPTION(ConnectionFailure, std::rethrow_exception(refused.otherError));
    }

    // The logout request still carries the access token, so the tokens may be dropped only after
    // it has been built. The 500 is swallowed: the call succeeds, and both memory and store end up
    // empty.
    void signOutForgetsTokensWhateverTheServerSays()
    {
        Client c;
        c.signIn(true);
        c.server.enqueue(500, "<html>down</html>");
        QVERIFY(finish(c.api.signOut()).value);
        QCOMPARE(c.server.requests().value(0).path, u"/api/auth/logout"_s);
        QCOMPARE(c.server.requests().value(0).header("authorization"), QByteArray("Bearer a1"));
        QVERIFY(!c.tokens.accessToken() && !c.tokens.refreshToken());
        QVERIFY(c.store->entries().isEmpty());
    }
};

// Runs the tests on a QCoreApplication: the network and the timers need an event loop, but no
// display. The .moc file is included below because the Q_OBJECT class is defined in this source
// file and not in a header.
QTEST_GUILESS_MAIN(ApiClientTest)
#include "tst_api_client.moc"
