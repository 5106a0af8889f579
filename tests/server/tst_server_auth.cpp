// Sign-in, tokens, sessions and the browser hand-off of the stand-in server, over HTTP.
#include "local_server.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QtTest>

using namespace Qt::StringLiterals;
using namespace corvanel::test;

namespace {

// The 401 and 403 expectations below hold as long as this text differs from ownerPassword and from
// any password a test sets.
const QString wrongPassword = u"not-the-password-at-all"_s;

// Builds the challenge that starts a hand-off: the text is hashed as UTF-8 bytes and written as 64
// lower-case hex digits. The verifier itself is first sent when the hand-off is claimed.
QString sha256Hex(const QString &text)
{
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256).toHex());
}

} // namespace

// Qt Test runs the slots in the order they are declared, and they share one server, so the order
// matters. The set-up test must come first because it creates the owner whose tokens the later
// tests use. Tests that move the clock or change the password affect what follows them.
class TestServerAuth : public QObject
{
    Q_OBJECT

private:
    // Lives for the whole run and carries shared state: the owner's tokens in owner and the clock
    // that tests push forward.
    std::unique_ptr<LocalServer> m_server;

private Q_SLOTS:
    // Runs once before the first test. It starts the server without an owner, since the first test
    // checks the state before set-up.
    void initTestCase()
    {
        corvanel::server::ServerOptions options;
        options.browserSignIn = true;
        // Kept short so that accessTokenExpires can pass the limit with a step of 61 seconds.
        options.accessTtlSeconds = 60;
        m_server = std::make_unique<LocalServer>(options);
        QVERIFY(m_server->start());
    }

    // Before the owner exists the server asks for set-up, refuses a short password, and takes set-up
    // only once.
    void setupOnlyWhileNoOwner()
    {
        HttpResult r = m_server->call("GET", u"/api/auth/status"_s);
        QCOMPARE(r.status, 200);
        QCOMPARE(r.json().value(u"setup_required"_s), QJsonValue(true));
        QCOMPARE(r.json().value(u"clerk"_s), QJsonValue(true));

        // The password is the one set-up will use later, yet the answer is 409 and not 401: with
        // no owner there is nothing to compare it with.
        r = m_server->call("POST", u"/api/auth/login"_s, QJsonObject{{u"password"_s, ownerPassword}});
        QCOMPARE(r.status, 409);

        // A refused set-up must leave the server without an owner, otherwise the successful set-up
        // just below would fail.
        r = m_server->call("POST", u"/api/auth/setup"_s,
                           QJsonObject{{u"password"_s, u"short"_s}, {u"timezone"_s, u"UTC"_s}});
        QCOMPARE(r.status, 400);
        QVERIFY(!r.json()[u"error"_s][u"message"_s].toString().isEmpty());

        // The tokens from set-up are stored as the owner's, because asOwner() and the signed-in
        // rows of the request table work with them.
        const auto owner = setupOwner(m_server->url({}), ownerPassword, u"Europe/Berlin"_s);
        QVERIFY(owner);
        m_server->owner = *owner;

        r = m_server->call("GET", u"/api/auth/status"_s);
        QCOMPARE(r.json().value(u"setup_required"_s), QJsonValue(false));
        // This password is long enough, so the refusal can come from the existing owner and not
        // from the length check.
        QVERIFY(!setupOwner(m_server->url({}), u"another-long-password"_s));
    }

    // Each row is one request and its expected answer. For a status below 400, keys lists fields
    // that must be present; from 400 up, its first entry is the expected error code.
    void requests_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<int>("status");
        QTest::addColumn<QStringList>("keys"); // keys of the answer object, or the error code

        const QStringList tokenKeys{u"access_token"_s, u"access_expires_at"_s, u"refresh_token"_s,
                                    u"session_id"_s};
        // Values must be streamed in the order of the addColumn() calls and with exactly their
        // types, which is why method is turned into a QByteArray here.
        auto row = [](const char *name, const char *method, const QString &path, const QByteArray &body,
                      bool signedIn, int status, const QStringList &keys) {
            QTest::newRow(name) << QByteArray(method) << path << body << signedIn << status << keys;
        };
        row("login owner, no e-mail", "POST", u"/api/auth/login"_s,
            toJson(QJsonObject{{u"password"_s, ownerPassword}}), false, 200, tokenKeys);
        row("login owner, empty e-mail", "POST", u"/api/auth/login"_s,
            toJson(QJsonObject{{u"email"_s, u""_s}, {u"password"_s, ownerPassword}}), false, 200, tokenKeys);
        row("login wrong password", "POST", u"/api/auth/login"_s,
            toJson(QJsonObject{{u"password"_s, wrongPassword}}), false, 401, {u"invalid_credentials"_s});
        // The owner's real password with an unknown address gives the same status and code as a
        // wrong password, so the answer does not tell whether an address exists.
        row("login unknown e-mail", "POST", u"/api/auth/login"_s,
            toJson(QJsonObject{{u"email"_s, u"nobody@example.com"_s}, {u"password"_s, ownerPassword}}), false,
            401, {u"invalid_credentials"_s});
        // Written as raw JSON to send a number where text is expected. That is a malformed
        // request, 400, and not a failed sign-in, 401.
        row("login password not text", "POST", u"/api/auth/login"_s, R"({"password": 12})", false, 400,
            {u"invalid_field"_s});
        row("me without token", "GET", u"/api/auth/me"_s, {}, false, 401, {u"unauthorized"_s});
        row("me", "GET", u"/api/auth/me"_s, {}, true, 200,
            {u"role"_s, u"client_id"_s, u"name"_s, u"email"_s, u"workspace_name"_s, u"is_platform"_s});
        // A token that is present but unknown gives 401, while the next row leaves the field out
        // and gets 400.
        row("refresh unknown token", "POST", u"/api/auth/refresh"_s,
            toJson(QJsonObject{{u"refresh_token"_s, u"made-up"_s}}), false, 401, {u"invalid_refresh"_s});
        row("refresh without token", "POST", u"/api/auth/refresh"_s, "{}", false, 400, {u"missing_field"_s});
        // The current password is right here, so the new one is what gets refused. The next row
        // turns this round: a new password of good length with a wrong current one. Both are
        // refused, so ownerPassword stays valid for later tests.
        row("password too short", "POST", u"/api/auth/password"_s,
            toJson(QJsonObject{{u"current_password"_s, ownerPassword}, {u"new_password"_s, u"short"_s}}),
            true, 400, {u"weak_password"_s});
        row("password wrong current", "POST", u"/api/auth/password"_s,
            toJson(QJsonObject{{u"current_password"_s, wrongPassword},
                               {u"new_password"_s, u"long-enough-new-pw"_s}}),
            true, 403, {u"wrong_password"_s});
        row("end unknown session", "DELETE", u"/api/auth/sessions/0000"_s, {}, true, 404, {u"not_found"_s});
        // Three characters are refused as soon as the hand-off starts; a proper challenge has the
        // 64 hex digits that sha256Hex() makes.
        row("hand-off with a bad challenge", "POST", u"/api/auth/handoff"_s,
            toJson(QJsonObject{{u"challenge"_s, u"abc"_s}, {u"device"_s, u"Windows app"_s}}), false, 400,
            {u"invalid_field"_s});
        row("claim of an unknown hand-off", "POST", u"/api/auth/handoff/ffff/claim"_s,
            toJson(QJsonObject{{u"verifier"_s, u"x"_s}}), false, 404, {u"handoff_not_found"_s});
        // Sent without a token, yet the answer is 404 and not 401. The next row shows the other
        // case: a path that exists but not for that method gives 405.
        row("unknown address", "GET", u"/api/nothing-here"_s, {}, false, 404, {u"not_found"_s});
        row("known address, wrong method", "DELETE", u"/api/auth/status"_s, {}, false, 405,
            {u"method_not_allowed"_s});
    }

    // Runs once for each row. callRaw() takes the body as bytes, so bodies with wrong types or
    // missing fields can be sent as written.
    void requests()
    {
        QFETCH(QByteArray, method);
        QFETCH(QString, path);
        QFETCH(QByteArray, body);
        QFETCH(bool, signedIn);
        QFETCH(int, status);
        QFETCH(QStringList, keys);

        const HttpResult r =
            m_server->callRaw(method, path, body, signedIn ? m_server->owner.accessToken : QString());
        QCOMPARE(r.status, status);
        const QJsonObject o = r.json();
        // An error answer has none of the listed fields, so its code and a non-empty message are
        // checked and the row ends here.
        if (status >= 400) {
            QCOMPARE(o[u"error"_s][u"code"_s].toString(), keys.value(0));
            QVERIFY(!o[u"error"_s][u"message"_s].toString().isEmpty());
            return;
        }
        // Only the presence of a key is checked. contains() is also true for a null value, so a
        // field such as client_id may be null and still pass.
        for (const QString &key : keys)
            QVERIFY2(o.contains(key), qPrintable(key));
    }

    // A refresh swaps both tokens but keeps the session. The first refresh token works once, its
    // second use gives 401, and the second token still works after that.
    void refreshRotatesAndRefusesReuse()
    {
        // A separate sign-in is used so that rotation does not touch the tokens stored as the
        // owner's.
        const ServerTokens first = m_server->signIn();
        QVERIFY(!first.refreshToken.isEmpty());
        HttpResult r = m_server->call("POST", u"/api/auth/refresh"_s,
                                      QJsonObject{{u"refresh_token"_s, first.refreshToken}});
        QCOMPARE(r.status, 200);
        const ServerTokens second = tokensOf(r);
        QVERIFY(second.refreshToken != first.refreshToken);
        QVERIFY(second.accessToken != first.accessToken);
        QCOMPARE(second.sessionId, first.sessionId);
        QCOMPARE(m_server->call("GET", u"/api/auth/me"_s, {}, second.accessToken).status, 200);

        r = m_server->call("POST", u"/api/auth/refresh"_s,
                           QJsonObject{{u"refresh_token"_s, first.refreshToken}});
        QCOMPARE(r.status, 401);
        // Presenting the used token again must not end the session: the newer refresh token is
        // still accepted.
        r = m_server->call("POST", u"/api/auth/refresh"_s,
                           QJsonObject{{u"refresh_token"_s, second.refreshToken}});
        QCOMPARE(r.status, 200);
    }

    void accessTokenExpires()
    {
        const ServerTokens t = m_server->signIn();
        QVERIFY(!t.accessToken.isEmpty());
        // One second past the 60-second lifetime set in initTestCase().
        m_server->clock.advance(std::chrono::seconds(61));
        const HttpResult r = m_server->call("GET", u"/api/auth/me"_s, {}, t.accessToken);
        QCOMPARE(r.status, 401);
        // An expired token must not be reported as signed_out, the code used for an ended session.
        // The difference matters because here a refresh still helps, as the next call shows.
        QVERIFY(r.json()[u"error"_s][u"code"_s].toString() != u"signed_out"_s);
        QCOMPARE(
            m_server->call("POST", u"/api/auth/refresh"_s, QJsonObject{{u"refresh_token"_s, t.refreshToken}})
                .status,
            200);
        // The clock step also aged the owner's earlier access token, so a new sign-in replaces it
        // before the next tests call asOwner().
        m_server->owner = m_server->signIn();
        QVERIFY(!m_server->owner.accessToken.isEmpty());
    }

    // The owner ends another session of the same account by its id, which must stop both of its
    // tokens and leave the calling session alone.
    void endedSessionIsSignedOut()
    {
        const ServerTokens other = m_server->signIn();
        QVERIFY(!other.accessToken.isEmpty());
        HttpResult r = m_server->asOwner("DELETE", u"/api/auth/sessions/"_s + other.sessionId);
        QCOMPARE(r.status, 200);

        // The clock has not been moved since this sign-in, so the 401 comes from the ended session
        // and not from the token's age.
        r = m_server->call("GET", u"/api/auth/me"_s, {}, other.accessToken);
        QCOMPARE(r.status, 401);
        QCOMPARE(r.json()[u"error"_s][u"code"_s].toString(), u"signed_out"_s);
        r = m_server->call("POST", u"/api/auth/refresh"_s,
                           QJsonObject{{u"refresh_token"_s, other.refreshToken}});
        QCOMPARE(r.status, 401);

        // An ended session stays in the list with its end time and reason. The found flag is
        // needed because the loop would otherwise pass silently if the entry were gone.
        const QJsonArray list = jsonList(m_server->asOwner("GET", u"/api/auth/sessions"_s));
        bool found = false;
        for (const QJsonValue &s : list) {
            if (s[u"id"_s].toString() != other.sessionId)
                continue;
            found = true;
            QVERIFY(s[u"ended_at"_s].isString());
            QVERIFY(!s[u"end_reason"_s].toString().isEmpty());
        }
        QVERIFY(found);
        // The caller's own session still works.
        QCOMPARE(m_server->asOwner("GET", u"/api/auth/me"_s).status, 200);
    }

    void passwordChangeSignsOutOtherSessions()
    {
        // This second session stands for another device; the password is changed from the session
        // held in owner.
        const ServerTokens other = m_server->signIn();
        QVERIFY(!other.accessToken.isEmpty());
        const QString newPassword = u"a-brand-new-password"_s;
        HttpResult r = m_server->asOwner(
            "POST", u"/api/auth/password"_s,
            QJsonObject{{u"current_password"_s, ownerPassword}, {u"new_password"_s, newPassword}});
        QCOMPARE(r.status, 200);
        QCOMPARE(m_server->call("GET", u"/api/auth/me"_s, {}, other.accessToken)
                     .json()[u"error"_s][u"code"_s]
                     .toString(),
                 u"signed_out"_s);
        QCOMPARE(m_server->asOwner("GET", u"/api/auth/me"_s).status, 200);
        // The old password must stop working at once. That the new one is in force is shown by the
        // change back, which gives it as the current password.
        QCOMPARE(
            m_server->call("POST", u"/api/auth/login"_s, QJsonObject{{u"password"_s, ownerPassword}}).status,
            401);
        // Put the password back for the tests that follow.
        r = m_server->asOwner(
            "POST", u"/api/auth/password"_s,
            QJsonObject{{u"current_password"_s, newPassword}, {u"new_password"_s, ownerPassword}});
        // Must succeed, because handoffClaimedOnce() confirms on the page with ownerPassword.
        QCOMPARE(r.status, 200);
    }

    void logoutEndsTheSession()
    {
        const ServerTokens t = m_server->signIn();
        QVERIFY(!t.accessToken.isEmpty());
        QCOMPARE(m_server->call("POST", u"/api/auth/logout"_s, {}, t.accessToken).status, 200);
        // The token is still within its lifetime, so the refusal shows that logout ended the
        // session on the server.
        QCOMPARE(m_server->call("GET", u"/api/auth/me"_s, {}, t.accessToken).status, 401);
    }

    // Start with the challenge, confirm on the page with the owner's password (and the page's form
    // token), claim with the verifier: 202 before the confirmation, 200 with tokens once, then never again.
    void handoffClaimedOnce()
    {
        const QString verifier = u"verifier-0123456789-abcdefghijklmnopqrstuvwxyz-ABCDEFGHIJKLMNOPQRS"_s;
        HttpResult r = m_server->call(
            "POST", u"/api/auth/handoff"_s,
            QJsonObject{{u"challenge"_s, sha256Hex(verifier)}, {u"device"_s, u"Windows app"_s}});
        QCOMPARE(r.status, 200);
        // The id builds the claim path, the code is looked for on the page, and the url is the
        // page where the sign-in is confirmed.
        const QString id = r.json()[u"id"_s].toString();
        const QString code = r.json()[u"code"_s].toString();
        const QString page = r.json()[u"url"_s].toString();
        QVERIFY(page.startsWith(m_server->url(u"/"_s)));
        const QString claimPath = u"/api/auth/handoff/"_s + id + u"/claim"_s;

        QCOMPARE(m_server->call("POST", claimPath, QJsonObject{{u"verifier"_s, verifier}}).status, 202);
        // Knowing the id is not enough. A wrong verifier gets 403 and does not use up the
        // hand-off, which later claims with the right one show.
        QCOMPARE(m_server->call("POST", claimPath, QJsonObject{{u"verifier"_s, u"someone-else"_s}}).status,
                 403);

        r = httpRequest("GET", page);
        QCOMPARE(r.status, 200);
        QVERIFY(r.body.contains(code.toUtf8()));

        // A wrong password leaves the hand-off waiting: the claim after it still answers 202, and
        // the form can be sent again.
        r = submitPageForm(page, {{u"email"_s, QString()}, {u"password"_s, wrongPassword}});
        QCOMPARE(r.status, 401);
        QCOMPARE(m_server->call("POST", claimPath, QJsonObject{{u"verifier"_s, verifier}}).status, 202);
        // The right password from a form that is not the page's own confirms nothing.
        r = httpRequest("POST", page, formBody({{u"email"_s, QString()}, {u"password"_s, ownerPassword}}), {},
                        formHeaders);
        QCOMPARE(r.status, 403);
        QCOMPARE(m_server->call("POST", claimPath, QJsonObject{{u"verifier"_s, verifier}}).status, 202);

        r = submitPageForm(page, {{u"email"_s, QString()}, {u"password"_s, ownerPassword}});
        QCOMPARE(r.status, 200);

        r = m_server->call("POST", claimPath, QJsonObject{{u"verifier"_s, verifier}});
        QCOMPARE(r.status, 200);
        const ServerTokens t = tokensOf(r);
        QCOMPARE(m_server->call("GET", u"/api/auth/me"_s, {}, t.accessToken).status, 200);

        // The same verifier that just received tokens now gets 410, so a repeated claim cannot
        // open a second session.
        r = m_server->call("POST", claimPath, QJsonObject{{u"verifier"_s, verifier}});
        QCOMPARE(r.status, 410);
    }

    void handoffExpiresAfterTenMinutes()
    {
        const QString verifier = u"another-verifier"_s;
        HttpResult r = m_server->call(
            "POST", u"/api/auth/handoff"_s,
            QJsonObject{{u"challenge"_s, sha256Hex(verifier)}, {u"device"_s, u"Windows app"_s}});
        const QString claimPath = u"/api/auth/handoff/"_s + r.json()[u"id"_s].toString() + u"/claim"_s;
        const QString page = r.json()[u"url"_s].toString();
        // At 9 minutes the claim is still pending; 2 more make 11, past the limit of ten. The
        // claim at 9 minutes does not extend the time, or the one at 11 would answer 202 again.
        m_server->clock.advance(std::chrono::minutes(9));
        QCOMPARE(m_server->call("POST", claimPath, QJsonObject{{u"verifier"_s, verifier}}).status, 202);
        m_server->clock.advance(std::chrono::minutes(2));
        r = m_server->call("POST", claimPath, QJsonObject{{u"verifier"_s, verifier}});
        QCOMPARE(r.status, 410);
        // A hand-off that was already claimed also gives 410, so the message is compared to pin
        // down expiry. A change to the server's wording must be repeated here.
        QCOMPARE(r.json()[u"error"_s][u"message"_s].toString(), u"Sign-in expired. Try again."_s);
        QCOMPARE(httpRequest("GET", page).status, 410);
    }
};

// Supplies main() with a QCoreApplication, so no display is needed. The .moc include below is
// required because the Q_OBJECT class is declared in a .cpp file.
QTEST_GUILESS_MAIN(TestServerAuth)
#include "tst_server_auth.moc"
