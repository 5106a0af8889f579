// Client logins of the stand-in server: what a client's own login reaches in every family (its own
// client only, never another's data, no staff-only calls), the one-time invitation, and turning a
// login off, which signs it out at once.
#include "local_server.h"

#include "data/models.h"
#include "server/router.h"

#include <QFile>
#include <QJsonDocument>
#include <QtTest>

using namespace Qt::StringLiterals;
using namespace corvanel;
using namespace corvanel::test;

// Two clients with the same kinds of records are set up, and one login of the first client is
// signed in. The table tests send its requests against both, and later tests add more logins to
// the first client. Slots run in declaration order on one server, and the last one searches the
// database for passwords set by those before it.
class TestServerClientLogins : public QObject
{
    Q_OBJECT

private:
    // The records of one client the table addresses.
    struct Side
    {
        // The fields hold ids as the server returned them. An empty string means the record was
        // not created or not found.
        QString client;
        QString post;
        QString account;
        QString link;
        QString login;
    };

    // Shared by all tests that go over HTTP, so records, logins and clock changes carry over from
    // one test to the next.
    std::unique_ptr<LocalServer> m_server;
    // The client that m_login belongs to; m_other is the one it must not see.
    Side m_own;
    Side m_other;
    // Tokens of the login that addSide() created first.
    ServerTokens m_login;

    // Creates one client and a record of each kind as the owner. The order is fixed by the ids:
    // the account needs the client, the post needs the account as its target, and the login is
    // added last.
    Side addSide(const QString &name, const QString &handle, const QString &email)
    {
        Side s;
        s.client = m_server->addClient(name);
        // If a call fails, its answer has no id and the chain ends in an empty string. Nothing is
        // reported here; initTestCase() checks the ids afterwards.
        s.account = m_server
                        ->asOwner("POST", u"/api/clients/%1/accounts/dev"_s.arg(s.client),
                                  QJsonObject{{u"platform"_s, u"x"_s}, {u"handle"_s, handle}})
                        .json()
                        .value(u"id"_s)
                        .toString();
        // Saved as a draft without a time, so it stays as it is while the table tests address it.
        s.post =
            m_server
                ->asOwner("POST", u"/api/posts"_s,
                          QJsonObject{{u"client_id"_s, s.client},
                                      {u"caption"_s, name + u" caption"_s},
                                      {u"targets"_s, QJsonArray{QJsonObject{{u"account_id"_s, s.account}}}},
                                      {u"media"_s, QJsonArray()},
                                      {u"scheduled_at"_s, QJsonValue::Null},
                                      {u"timezone"_s, u"UTC"_s},
                                      {u"action"_s, u"draft"_s}})
                .json()
                .value(u"id"_s)
                .toString();
        s.link = m_server
                     ->asOwner("POST", u"/api/clients/%1/approval-links"_s.arg(s.client),
                               QJsonObject{{u"label"_s, name}, {u"days"_s, 14}})
                     .json()
                     .value(u"id"_s)
                     .toString();
        const ServerTokens tokens = m_server->addClientLogin(s.client, email);
        // Keeps the first tokens and ignores later ones. The second client's login is created as
        // well, but just its id is used.
        if (m_login.accessToken.isEmpty())
            m_login = tokens;
        // addClientLogin() returns tokens and not the login's id, so the id is looked up by
        // address.
        s.login = loginIdOf(s.client, email);
        return s;
    }

    // Reads the list as the owner, since a client login gets 403 for it. The address must match
    // exactly, and an empty string is returned if none does.
    QString loginIdOf(const QString &client, const QString &email) const
    {
        const QJsonArray logins = jsonList(m_server->asOwner("GET", u"/api/clients/%1/users"_s.arg(client)));
        for (const QJsonValue &v : logins) {
            if (v.toObject().value(u"email"_s).toString() == email)
                return v.toObject().value(u"id"_s).toString();
        }
        return {};
    }

    // Finds the login by id and returns its status. The tests meet invited, active and disabled;
    // an unknown id gives an empty string, which matches none of them.
    QString loginStatus(const QString &client, const QString &id) const
    {
        const QJsonArray logins = jsonList(m_server->asOwner("GET", u"/api/clients/%1/users"_s.arg(client)));
        for (const QJsonValue &v : logins) {
            if (v.toObject().value(u"id"_s).toString() == id)
                return v.toObject().value(u"status"_s).toString();
        }
        return {};
    }

    // Invites an address and returns the link from the answer, or an empty string if the
    // invitation was refused.
    QString invite(const QString &client, const QString &email)
    {
        return m_server
            ->asOwner("POST", u"/api/clients/%1/users"_s.arg(client),
                      QJsonObject{{u"email"_s, email}, {u"name"_s, u"Ana"_s}})
            .json()
            .value(u"invite_url"_s)
            .toString();
    }

private Q_SLOTS:
    void initTestCase()
    {
        m_server = std::make_unique<LocalServer>();
        QVERIFY(m_server->startWithOwner());
        // The first login made is the one the table signs in as.
        m_own = addSide(u"Bloom Bakery"_s, u"bloom"_s, u"ana@bloom.example"_s);
        m_other = addSide(u"Harbour Cafe"_s, u"harbour"_s, u"bo@harbour.example"_s);
        QVERIFY(!m_login.accessToken.isEmpty());
        // An empty id has to be caught here: put into a path in place of "{post}" or "{link}", it
        // would turn the request into a different one and make the table's results meaningless.
        for (const Side *s : {&m_own, &m_other})
            QVERIFY(!s->post.isEmpty() && !s->link.isEmpty() && !s->login.isEmpty());
    }

    // Confirms that m_login really is a client login of the first client. The whole own and other
    // split of the table below depends on it.
    void me()
    {
        const QJsonObject me = m_server->as(m_login, "GET", u"/api/auth/me"_s).json();
        QCOMPARE(me.value(u"role"_s).toString(), u"client"_s);
        QCOMPARE(me.value(u"client_id"_s).toString(), m_own.client);
    }

    // Each call is made twice, with the own client's records and with the other client's, in the
    // path ("{client}", "{post}", "{account}", "{link}", "{login}") or the body.
    void reachOfAClientLogin_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("body");
        // Expected status when the placeholders are filled with the own client's records; the next
        // column is for the other client's.
        QTest::addColumn<int>("own");
        QTest::addColumn<int>("other");
        auto row = [](const char *name, const char *method, const QString &path, const char *body, int own,
                      int other) {
            QTest::newRow(name) << QByteArray(method) << path << QString::fromUtf8(body) << own << other;
        };
        row("clients: list", "GET", u"/api/clients"_s, "", 200, 200);
        // Another client's record gives 404 and not 403, so the answer does not reveal that it
        // exists.
        row("clients: change", "PATCH", u"/api/clients/{client}"_s, "{\"color\": \"#112233\"}", 200, 404);
        // The same path and method as the row above, but this field is refused with 403. For the
        // other client the answer is still 404, so a foreign client is hidden before the field
        // matters.
        row("clients: notes are staff's", "PATCH", u"/api/clients/{client}"_s, "{\"notes\": \"x\"}", 403,
            404);
        row("clients: archive is staff's", "PATCH", u"/api/clients/{client}"_s, "{\"archived\": true}", 403,
            404);
        // Has no placeholder, so both passes send the same request and must get the same answer.
        row("clients: create is staff's", "POST", u"/api/clients"_s,
            "{\"name\": \"New\", \"color\": \"#112233\", \"timezone\": \"UTC\"}", 403, 403);
        // The path has "-" where other rows name a client. The status is equal in both passes, so
        // it is the search of the body for foreign data that gives this row its weight.
        row("accounts: list", "GET", u"/api/clients/-/accounts"_s, "", 200, 200);
        row("accounts: connect", "POST", u"/api/clients/{client}/accounts/connect/x"_s, "", 200, 404);
        // Refused with 403 for either client: the call is closed to client logins as a whole, so
        // it makes no difference whose client is named.
        row("accounts: test account is staff's", "POST", u"/api/clients/{client}/accounts/dev"_s,
            "{\"platform\": \"x\", \"handle\": \"t\"}", 403, 403);
        // Names an account that does not exist, so the route is exercised without removing the
        // account in m_own.
        row("accounts: disconnect an unknown one", "DELETE", u"/api/clients/{client}/accounts/nothing"_s, "",
            404, 404);
        // A list filtered by the other client still answers 200 and not 404. The body check then
        // makes sure that nothing of that client is in it.
        row("posts: list", "GET", u"/api/posts?client_id={client}"_s, "", 200, 200);
        row("posts: one", "GET", u"/api/posts/{post}"_s, "", 200, 404);
        // The outdated version gives 409 for the own post, which proves that the login reached it
        // and still leaves it unchanged for the rows below. The other client's post gives 404
        // before its version counts.
        row("posts: change an old version", "PATCH", u"/api/posts/{post}"_s,
            "{\"version\": 0, \"caption\": \"x\"}", 409, 404);
        row("posts: schedule an old version", "POST", u"/api/posts/{post}/schedule"_s, "{\"version\": 0}",
            409, 404);
        // 99 does not match the post's version either, so the delete is refused and the draft
        // survives.
        row("posts: delete an old version", "DELETE", u"/api/posts/{post}?version=99"_s, "", 409, 404);
        // The client is named in the body here and not in the path, and a foreign one is answered
        // with 400 as a bad value.
        row("posts: create", "POST", u"/api/posts"_s,
            "{\"client_id\": \"{client}\", \"caption\": \"c\", \"targets\": [], \"media\": [], \"action\": "
            "\"draft\"}",
            201, 400);
        row("media: library", "GET", u"/api/clients/{client}/media"_s, "", 200, 404);
        row("links: list", "GET", u"/api/clients/{client}/approval-links"_s, "", 200, 404);
        row("links: create", "POST", u"/api/clients/{client}/connect-links"_s, "{\"days\": 7}", 201, 404);
        // Really revokes the own link. It is the one row that uses "{link}", so a new row that
        // needs a working link has to go above it.
        row("links: revoke", "DELETE", u"/api/approval-links/{link}"_s, "", 200, 404);
        row("logins: list is staff's", "GET", u"/api/clients/{client}/users"_s, "", 403, 403);
        row("logins: invite is staff's", "POST", u"/api/clients/{client}/users"_s,
            "{\"email\": \"a@b.example\"}", 403, 403);
        row("logins: new link is staff's", "POST", u"/api/users/{login}/invite"_s, "", 403, 403);
        // In the own pass this addresses the very login that makes the calls. If it were allowed,
        // m_login would be signed out and the rows after it would fail.
        row("logins: turn off is staff's", "DELETE", u"/api/users/{login}"_s, "", 403, 403);
        row("inbox: list", "GET", u"/api/inbox?client_id={client}"_s, "", 200, 200);
        row("inbox: counts", "GET", u"/api/inbox/counts?client_id={client}"_s, "", 200, 200);
        row("activity: list", "GET", u"/api/activity?client_id={client}"_s, "", 200, 200);
        row("activity: check of the chain is staff's", "POST", u"/api/activity/verify"_s, "", 403, 403);
        // Unlike the lists above, a report for a foreign client is refused with 404 and not
        // filtered.
        row("reports: work log", "GET", u"/api/reports/activity.csv?client_id={client}"_s, "", 200, 404);
        row("presence: own state", "GET", u"/api/presence/now"_s, "", 200, 200);
    }
    // Sends each row twice with the same token, first with the own records and then with the other
    // client's, and compares the status with the matching column.
    void reachOfAClientLogin()
    {
        QFETCH(QByteArray, method);
        QFETCH(QString, path);
        QFETCH(QString, body);
        QFETCH(int, own);
        QFETCH(int, other);
        for (const bool mine : {true, false}) {
            const Side &s = mine ? m_own : m_other;
            // Takes the text by value, so the row's path and body stay intact for the second pass.
            // Just the exact placeholders are replaced: the braces of a body such as {"version":
            // 0} are left alone.
            auto fill = [&](QString text) {
                return text.replace(u"{client}"_s, s.client)
                    .replace(u"{post}"_s, s.post)
                    .replace(u"{account}"_s, s.account)
                    .replace(u"{link}"_s, s.link)
                    .replace(u"{login}"_s, s.login);
            };
            const HttpResult r =
                m_server->callRaw(method, fill(path), fill(body).toUtf8(), m_login.accessToken);
            // The message names the pass and shows the answer, since one row covers two requests
            // and the status alone would not tell which of them failed.
            QVERIFY2(r.status == (mine ? own : other),
                     qPrintable(u"%1 client: %2 %3"_s.arg(mine ? u"own"_s : u"other"_s)
                                    .arg(r.status)
                                    .arg(QString::fromUtf8(r.body))));
            // Nothing of the other client comes back, whatever was asked.
            for (const QString &foreign : {m_other.client, m_other.post, m_other.account, u"Harbour"_s})
                QVERIFY2(!r.body.contains(foreign.toUtf8()), qPrintable(foreign));
        }
    }

    // Families only staff may use are refused to a client login even when a route of theirs is added
    // for anyone signed in.
    void staffOnlyFamiliesWhateverTheRouteSays_data()
    {
        // The pattern is what the route is registered with and the path is what is asked for. They
        // differ where the pattern has a placeholder, as in "/api/users/{id}" and "/api/users/u1".
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("status");
        QTest::newRow("workspace") << u"/api/workspace"_s << u"/api/workspace"_s << 403;
        QTest::newRow("members") << u"/api/workspace/members"_s << u"/api/workspace/members"_s << 403;
        QTest::newRow("users") << u"/api/users/{id}"_s << u"/api/users/u1"_s << 403;
        QTest::newRow("settings") << u"/api/settings"_s << u"/api/settings"_s << 403;
        QTest::newRow("backup") << u"/api/backup"_s << u"/api/backup"_s << 403;
        QTest::newRow("costs") << u"/api/reports/costs"_s << u"/api/reports/costs"_s << 403;
        QTest::newRow("costs as CSV") << u"/api/reports/costs.csv"_s << u"/api/reports/costs.csv"_s << 403;
        QTest::newRow("costs as PDF") << u"/api/reports/costs.pdf"_s << u"/api/reports/costs.pdf"_s << 403;
        QTest::newRow("a client's logins")
            << u"/api/clients/{id}/users"_s << u"/api/clients/c1/users"_s << 403;
        // Shows that the cost reports are closed by their own name and not the whole reports
        // family.
        QTest::newRow("other reports") << u"/api/reports/posts"_s << u"/api/reports/posts"_s << 200;
        // "/api/usersettings" begins with the text "/api/users" but is another family. A check by
        // plain text prefix would refuse it; whole path segments have to be compared.
        QTest::newRow("a name that only begins alike")
            << u"/api/usersettings"_s << u"/api/usersettings"_s << 200;
    }
    // Works on a Router directly, without the HTTP server. The route asks for no more than a
    // signed-in caller, so a 403 must come from the router's own rule about families.
    void staffOnlyFamiliesWhateverTheRouteSays()
    {
        QFETCH(QString, pattern);
        QFETCH(QString, path);
        QFETCH(int, status);
        // A new router for each row holds a single route, so no other pattern can match the path.
        server::Router router;
        router.add(QHttpServerRequest::Method::Get, pattern, server::Access::SignedIn,
                   [](server::Request &) { return server::Reply::ok(); });
        server::Request request;
        request.method = QHttpServerRequest::Method::Get;
        // Skipping empty parts drops the one before the leading slash: "/api/users/u1" becomes
        // "api", "users" and "u1".
        request.segments = path.split(u'/', Qt::SkipEmptyParts);
        const server::Router::Match match = router.match(request);
        // Stops the row before the route is dereferenced below.
        QVERIFY(match.route);
        // The member is the control: that role must be let through on each row, so a 403 for the
        // client is due to the role and not to a route that refuses everyone.
        for (const QString &role : {u"client"_s, u"member"_s}) {
            request.caller =
                server::Caller{u"u1"_s, u"s1"_s, role, role == u"client"_s ? u"c1"_s : QString(), {}, {}};
            // admit() refuses by throwing HttpError, so this value stays 200 when it lets the
            // caller in.
            int answered = 200;
            try {
                router.admit(*match.route, request);
            } catch (const server::HttpError &e) {
                answered = e.status;
            }
            QCOMPARE(answered, role == u"client"_s ? status : 200);
        }
    }

    void eventStreamCarriesOnlyItsClient()
    {
        // Opened before the changes are made, so that their events can reach it.
        EventReader stream(m_server->url(u"/api/events"_s), m_login.accessToken);
        // The other client is changed first. Once the event for the own client has arrived, one
        // leaked from the earlier change has had its chance to arrive too; in the reverse order
        // the check could end too soon.
        for (const Side *s : {&m_other, &m_own})
            QCOMPARE(m_server
                         ->asOwner("PATCH", u"/api/clients/"_s + s->client,
                                   QJsonObject{{u"color"_s, u"#445566"_s}})
                         .status,
                     200);
        QVERIFY(stream.waitFor(u"account.updated"_s, [&](const QJsonObject &d) {
            return d.value(u"client_id"_s) == m_own.client;
        }));
        // Searches the whole event as text, so the foreign id is found in any field and at any
        // depth.
        for (const auto &e : stream.events())
            QVERIFY(!QJsonDocument(e.data).toJson().contains(m_other.client.toUtf8()));
    }

    void inviteWorksOnceWithinSevenDays()
    {
        const QString email = u"cy@bloom.example"_s;
        const QString url = invite(m_own.client, email);
        QVERIFY(url.contains(u"/invite/"_s));
        const QString id = loginIdOf(m_own.client, email);
        // The login exists from the moment of the invitation, but has no password yet and so
        // cannot sign in.
        QCOMPARE(loginStatus(m_own.client, id), u"invited"_s);
        QVERIFY(m_server->signIn(email, u""_s).accessToken.isEmpty());

        // This password has 11 characters and is refused with 400. The link is not used up by
        // that, as the successful call below shows.
        QCOMPARE(m_server->choosePassword(url, u"eleven-char"_s), 400);
        // Posts straight to the link without using the page's form first, and gets 403 although
        // both passwords match and are long enough.
        QCOMPARE(httpRequest("POST", url,
                             formBody({{u"password"_s, u"long-enough-password"_s},
                                       {u"confirm"_s, u"long-enough-password"_s}}),
                             {}, formHeaders)
                     .status,
                 403);
        QCOMPARE(m_server->choosePassword(url, u"long-enough-password"_s), 200);
        // A different password is tried on the used link, so that the sign-ins below can tell
        // which one is stored: the first works and this one does not.
        QCOMPARE(m_server->choosePassword(url, u"another-long-password"_s), 410);
        QCOMPARE(httpRequest("GET", url).status, 410);
        QVERIFY(!m_server->signIn(email, u"long-enough-password"_s).accessToken.isEmpty());
        QVERIFY(m_server->signIn(email, u"another-long-password"_s).accessToken.isEmpty());
        QCOMPARE(loginStatus(m_own.client, id), u"active"_s);

        const QString late = invite(m_own.client, u"dee@bloom.example"_s);
        // Exactly seven days later the link is already refused, both for opening the page and for
        // choosing a password.
        m_server->clock.advance(std::chrono::hours(7 * 24));
        QCOMPARE(httpRequest("GET", late).status, 410);
        QCOMPARE(m_server->choosePassword(late, u"long-enough-password"_s), 410);
        // Moves the clock back so that the tokens in m_login and the owner's session are not left
        // a week old for the tests that follow.
        m_server->clock.advance(-std::chrono::hours(7 * 24));
        // Swaps the last four characters to get a link of the same length that was not issued. It
        // gives 404, while a used or late link gives 410.
        QString unknown = late;
        unknown.chop(4);
        QCOMPARE(httpRequest("GET", unknown + u"AAAA"_s).status, 404);
    }

    void invitationChecks_data()
    {
        QTest::addColumn<QString>("email");
        QTest::addColumn<int>("status");
        QTest::newRow("not an address") << u"ana"_s << 400;
        // The address made in initTestCase() is in lower case and without spaces. A 409 here means
        // that case and outer spaces are ignored in the comparison.
        QTest::newRow("taken, in other case") << u" ANA@bloom.example "_s << 409;
        QTest::newRow("the owner's empty one") << u""_s << 400;
    }
    void invitationChecks()
    {
        QFETCH(QString, email);
        QFETCH(int, status);
        // Sent as the owner, who may invite, so the status reflects the address and not missing
        // rights.
        QCOMPARE(m_server
                     ->asOwner("POST", u"/api/clients/%1/users"_s.arg(m_own.client),
                               QJsonObject{{u"email"_s, email}, {u"name"_s, u"X"_s}})
                     .status,
                 status);
    }

    // A login that is turned off must lose every way in: access token, refresh token, password and
    // an invitation still open. All are checked without moving the clock, so expiry plays no part.
    void turningOffSignsOutAtOnce()
    {
        const QString email = u"eve@bloom.example"_s;
        const ServerTokens eve = m_server->addClientLogin(m_own.client, email);
        QVERIFY(!eve.accessToken.isEmpty());
        const QString id = loginIdOf(m_own.client, email);
        // Makes a second link for a login that already has a password. It is left unused so that
        // the test can see it stop working.
        const QString unused = m_server->asOwner("POST", u"/api/users/%1/invite"_s.arg(id))
                                   .json()
                                   .value(u"invite_url"_s)
                                   .toString();
        QVERIFY(!unused.isEmpty());

        QCOMPARE(m_server->asOwner("DELETE", u"/api/users/"_s + id).status, 200);
        const HttpResult me = m_server->as(eve, "GET", u"/api/auth/me"_s);
        QCOMPARE(me.status, 401);
        // The code signed_out tells a client that its session was ended, as in the owner's case.
        QCOMPARE(me.json().value(u"error"_s).toObject().value(u"code"_s).toString(), u"signed_out"_s);
        const HttpResult refreshed = m_server->call("POST", u"/api/auth/refresh"_s,
                                                    QJsonObject{{u"refresh_token"_s, eve.refreshToken}});
        QCOMPARE(refreshed.status, 401);
        QVERIFY(m_server->signIn(email, LocalServer::clientPassword).accessToken.isEmpty());
        // The link was neither used nor late, so the 410 comes from turning the login off. If it
        // still worked, it would let the user back in.
        QCOMPARE(httpRequest("GET", unused).status, 410);
        QCOMPARE(loginStatus(m_own.client, id), u"disabled"_s);

        // A new link turns the login back on.
        const QString again = m_server->asOwner("POST", u"/api/users/%1/invite"_s.arg(id))
                                  .json()
                                  .value(u"invite_url"_s)
                                  .toString();
        // The link made after the login was turned off is accepted, and a sign-in with the new
        // password then succeeds.
        QCOMPARE(m_server->choosePassword(again, u"a-fresh-password-1"_s), 200);
        QVERIFY(!m_server->signIn(email, u"a-fresh-password-1"_s).accessToken.isEmpty());
        QCOMPARE(m_server->asOwner("DELETE", u"/api/users/nobody"_s).status, 404);
    }

    // Has to run after the tests that set these passwords and create the address searched for
    // below.
    void noPasswordInTheClear()
    {
        QByteArray stored;
        // With SQLite's write-ahead log, recent changes can still be in the "-wal" file next to
        // the database, so that file is searched too.
        for (const QString &suffix : {u""_s, u"-wal"_s}) {
            QFile file(m_server->databasePath() + suffix);
            // A file that cannot be opened is skipped, as the log may not exist at this moment.
            if (file.open(QIODevice::ReadOnly))
                stored += file.readAll();
        }
        // Proves that the bytes read hold real data. Without it, an empty buffer would pass the
        // password search.
        QVERIFY(stored.contains("eve@bloom.example"));
        // The first two are literals used in the tests above. If they change there, they must
        // change here too, or the search looks for text that was not set. The second argument of
        // QVERIFY2 names the password found.
        for (const char *password : {"long-enough-password", "a-fresh-password-1", "client-password-2025"})
            QVERIFY2(!stored.contains(password), password);
    }
};

// No display is needed, as main() creates a QCoreApplication. Its event loop also serves the
// network traffic of the tests.
QTEST_GUILESS_MAIN(TestServerClientLogins)
#include "tst_server_client_logins.moc"
