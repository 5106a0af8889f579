// Clients and connected accounts of the stand-in server, over HTTP.
#include "local_server.h"

#include "data/models.h"

#include <QtTest>

using namespace Qt::StringLiterals;
using namespace corvanel;
using namespace corvanel::test;

// Drives one LocalServer over HTTP, first as its owner and later as a client's own login, and
// checks the status codes and the records that come back. The tests share state and lean on Qt
// Test running them in declaration order: initTestCase creates the client whose id the others put
// in their paths, and nothing is reset in between. connectThroughTheSignInPage leaves one
// Instagram account on that client, which testAccountsInDryRun counts when it expects two.
class TestServerClients : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<LocalServer> m_server;
    QString m_clientId;
    // Empty until the first row of clientLoginLimits creates this client.
    QString m_otherClientId;
    // An empty access token here means that clientLoginLimits has not done its setup yet.
    ServerTokens m_login;

    // A complete body the server accepts. The refusal rows spoil one field of it each, so a 400
    // can only come from that field. The notes text is compared again in clientLoginLimits, so
    // change both together.
    QJsonObject newClient(const QString &name)
    {
        return QJsonObject{{u"name"_s, name},
                           {u"color"_s, u"#FF9500"_s},
                           {u"timezone"_s, u"Europe/London"_s},
                           {u"posting_times"_s, QJsonArray{u"09:00"_s, u"17:30"_s}},
                           {u"notes"_s, u"Tone: warm."_s}};
    }

    // Asks with "-" where a client id would stand and picks out the client's accounts here by
    // clientId. Disconnected accounts are included, which the connect test relies on to see the
    // status change.
    QList<Account> accountsOf(const QString &clientId)
    {
        QList<Account> out;
        const auto all =
            recordsFromJson<Account>(jsonList(m_server->asOwner("GET", u"/api/clients/-/accounts"_s)));
        for (const Account &a : all) {
            if (a.clientId == clientId)
                out.append(a);
        }
        return out;
    }

private Q_SLOTS:
    void initTestCase()
    {
        m_server = std::make_unique<LocalServer>();
        // A failed check in initTestCase makes Qt Test skip the test functions, so none of them
        // runs without a server or a client id.
        QVERIFY(m_server->startWithOwner());
        const HttpResult r = m_server->asOwner("POST", u"/api/clients"_s, newClient(u"Bloom Bakery"_s));
        QCOMPARE(r.status, 201);
        const Client c = Client::fromJson(r.json());
        QCOMPARE(c.name, u"Bloom Bakery"_s);
        QCOMPARE(c.postingTimes, QStringList({u"09:00"_s, u"17:30"_s}));
        QCOMPARE(c.archived, false);
        QVERIFY(!c.id.isEmpty());
        m_clientId = c.id;
    }

    void health()
    {
        const HttpResult r = m_server->call("GET", u"/api/health"_s);
        QCOMPARE(r.status, 200);
        // Compared as a JSON value, so a missing field or the text "true" fails as well.
        QCOMPARE(r.json().value(u"dry_run"_s), QJsonValue(true));
        QVERIFY(!r.json().value(u"version"_s).toString().isEmpty());
    }

    // Paths may hold %1 for the shared client's id, which refusals() fills in. The 404 rows use
    // the id "nope" with an otherwise acceptable request, so the unknown id is what gets refused.
    void refusals_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QJsonObject>("body");
        QTest::addColumn<int>("status");

        QJsonObject noName = newClient(u""_s);
        QJsonObject badColor = newClient(u"A"_s);
        badColor[u"color"_s] = u"orange"_s;
        QJsonObject badZone = newClient(u"A"_s);
        badZone[u"timezone"_s] = u"Mars/Olympus"_s;
        QJsonObject badTime = newClient(u"A"_s);
        // A list with an unreadable time; timesNotList below is the reverse, a readable time
        // outside a list. Together they cover the check of the entries and the check of the type.
        badTime[u"posting_times"_s] = QJsonArray{u"9am"_s};
        QJsonObject timesNotList = newClient(u"A"_s);
        timesNotList[u"posting_times"_s] = u"09:00"_s;

        QTest::newRow("create without a name") << QByteArray("POST") << u"/api/clients"_s << noName << 400;
        QTest::newRow("create with a colour name")
            << QByteArray("POST") << u"/api/clients"_s << badColor << 400;
        QTest::newRow("create with an unknown zone")
            << QByteArray("POST") << u"/api/clients"_s << badZone << 400;
        QTest::newRow("create with a bad time") << QByteArray("POST") << u"/api/clients"_s << badTime << 400;
        QTest::newRow("create with times not a list")
            << QByteArray("POST") << u"/api/clients"_s << timesNotList << 400;
        QTest::newRow("edit an unknown client")
            << QByteArray("PATCH") << u"/api/clients/nope"_s << QJsonObject{{u"name"_s, u"B"_s}} << 404;
        // The text "yes" must be refused, not converted to true.
        QTest::newRow("archive with a text")
            << QByteArray("PATCH") << u"/api/clients/%1"_s << QJsonObject{{u"archived"_s, u"yes"_s}} << 400;
        // The handle is valid here and the platform is valid in the next row, so each row tests
        // one field.
        QTest::newRow("test account on another platform")
            << QByteArray("POST") << u"/api/clients/%1/accounts/dev"_s
            << QJsonObject{{u"platform"_s, u"tiktok"_s}, {u"handle"_s, u"bloom"_s}} << 400;
        QTest::newRow("test account with a bad handle")
            << QByteArray("POST") << u"/api/clients/%1/accounts/dev"_s
            << QJsonObject{{u"platform"_s, u"x"_s}, {u"handle"_s, u"no spaces please"_s}} << 400;
        QTest::newRow("test account of an unknown client")
            << QByteArray("POST") << u"/api/clients/nope/accounts/dev"_s
            << QJsonObject{{u"platform"_s, u"x"_s}, {u"handle"_s, u"bloom"_s}} << 404;
        QTest::newRow("connect another platform")
            << QByteArray("POST") << u"/api/clients/%1/accounts/connect/myspace"_s << QJsonObject() << 400;
        QTest::newRow("disconnect an unknown account")
            << QByteArray("DELETE") << u"/api/clients/%1/accounts/nope"_s << QJsonObject() << 404;
    }

    void refusals()
    {
        QFETCH(QByteArray, method);
        QFETCH(QString, path);
        QFETCH(QJsonObject, body);
        QFETCH(int, status);
        // arg() warns when a string has no place marker, so paths without %1 are passed as they
        // are. An empty body column becomes a null JSON value instead of an empty object.
        const HttpResult r = m_server->asOwner(method, path.contains(u"%1"_s) ? path.arg(m_clientId) : path,
                                               body.isEmpty() ? QJsonValue() : QJsonValue(body));
        QCOMPARE(r.status, status);
        // A missing error object or message reads as an empty string, so this also fails when the
        // refusal has another shape.
        QVERIFY(!r.json()[u"error"_s][u"message"_s].toString().isEmpty());
    }

    void archivedClientsListedOnRequest()
    {
        // Archives a client of its own, so the shared one stays active for the later tests.
        const QString id =
            Client::fromJson(m_server->asOwner("POST", u"/api/clients"_s, newClient(u"Old Client"_s)).json())
                .id;
        HttpResult r =
            m_server->asOwner("PATCH", u"/api/clients/"_s + id, QJsonObject{{u"archived"_s, true}});
        QCOMPARE(r.status, 200);
        QVERIFY(Client::fromJson(r.json()).archived);

        // Fetches the list anew on each call, so every check sees the state after the latest
        // change.
        auto names = [this](const QString &path) {
            QStringList out;
            for (const Client &c : recordsFromJson<Client>(jsonList(m_server->asOwner("GET", path))))
                out << c.name;
            return out;
        };
        QVERIFY(!names(u"/api/clients"_s).contains(u"Old Client"_s));
        QVERIFY(names(u"/api/clients?include_archived=true"_s).contains(u"Old Client"_s));

        // One request both renames and unarchives. Finding the new name in the default list proves
        // both, since that list leaves archived clients out.
        r = m_server->asOwner("PATCH", u"/api/clients/"_s + id,
                              QJsonObject{{u"name"_s, u"Renewed Client"_s}, {u"archived"_s, false}});
        QCOMPARE(r.status, 200);
        QVERIFY(names(u"/api/clients"_s).contains(u"Renewed Client"_s));
    }

    // The authorisation address leads to a page that, submitted with its form token, connects the
    // account; connecting the same handle again renews it instead of adding another.
    void connectThroughTheSignInPage()
    {
        // Opened before the form is submitted, so the reader is there when the account event is
        // sent.
        EventReader events(m_server->url(u"/api/events"_s), m_server->owner.accessToken);
        HttpResult r =
            m_server->asOwner("POST", u"/api/clients/%1/accounts/connect/instagram"_s.arg(m_clientId));
        QCOMPARE(r.status, 200);
        const QString page = r.json().value(u"authorize_url"_s).toString();
        QVERIFY(page.startsWith(m_server->url(u"/"_s)));

        r = httpRequest("GET", page);
        QCOMPARE(r.status, 200);
        QVERIFY(r.body.contains("Instagram"));
        // Posted straight, without the page's form token, hence 403.
        QCOMPARE(httpRequest("POST", page, "handle=bloombakery", {}, formHeaders).status, 403);
        // A refused handle does not use the page up: the next submission to the same address
        // succeeds.
        QCOMPARE(submitPageForm(page, {{u"handle"_s, u"has spaces"_s}}).status, 400);
        QCOMPARE(submitPageForm(page, {{u"handle"_s, u"@BloomBakery"_s}, {u"display_name"_s, u"Bloom"_s}}).status,
                 200);
        QVERIFY(events.waitFor(u"account.updated"_s));

        // The page is good for one connection.
        QCOMPARE(submitPageForm(page, {{u"handle"_s, u"other"_s}}).status, 410);

        // Still one account after two refused submissions and a second use of the page. The
        // leading @ was dropped and the capitals were kept: "@BloomBakery" became "BloomBakery".
        QList<Account> accounts = accountsOf(m_clientId);
        QCOMPARE(accounts.size(), 1);
        QCOMPARE(accounts[0].handle, u"BloomBakery"_s);
        QCOMPARE(accounts[0].platform, u"instagram"_s);
        QCOMPARE(accounts[0].status, u"connected"_s);
        QVERIFY(accounts[0].tokenExpiresAt.has_value());

        r = m_server->asOwner("DELETE", u"/api/clients/%1/accounts/%2"_s.arg(m_clientId, accounts[0].id));
        QCOMPARE(r.status, 200);
        // Disconnecting keeps the record and changes its status, so the account is still found at
        // index 0.
        QCOMPARE(accountsOf(m_clientId)[0].status, u"disconnected"_s);

        const QString again =
            m_server->asOwner("POST", u"/api/clients/%1/accounts/connect/instagram"_s.arg(m_clientId))
                .json()
                .value(u"authorize_url"_s)
                .toString();
        // Differs from the stored "BloomBakery" only in case, and still renews that account
        // instead of adding a second.
        QCOMPARE(submitPageForm(again, {{u"handle"_s, u"bloombakery"_s}}).status, 200);
        accounts = accountsOf(m_clientId);
        QCOMPARE(accounts.size(), 1);
        QCOMPARE(accounts[0].status, u"connected"_s);
    }

    // A client's own login may edit its client's name, colour, zone and queue and connect its accounts,
    // but not change the staff's notes, archive, add test accounts, or reach another client.
    void clientLoginLimits_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QJsonObject>("body");
        QTest::addColumn<int>("status");

        const QString own = u"/api/clients/%1"_s;
        const QString other = u"/api/clients/%2"_s;
        QJsonObject edit = newClient(u"Bloom Bakery"_s);
        edit.remove(u"notes"_s);
        QTest::newRow("edit without notes") << QByteArray("PATCH") << own << edit << 200;
        // These notes equal the stored ones, so sending the field is refused even when nothing
        // would change. The "unarchive" row shows the same for archived.
        QTest::newRow("edit with notes") << QByteArray("PATCH") << own << newClient(u"Bloom Bakery"_s) << 403;
        QTest::newRow("change notes") << QByteArray("PATCH") << own << QJsonObject{{u"notes"_s, u"x"_s}} << 403;
        QTest::newRow("archive") << QByteArray("PATCH") << own << QJsonObject{{u"archived"_s, true}} << 403;
        QTest::newRow("unarchive") << QByteArray("PATCH") << own << QJsonObject{{u"archived"_s, false}} << 403;
        QTest::newRow("test account")
            << QByteArray("POST") << own + u"/accounts/dev"_s
            << QJsonObject{{u"platform"_s, u"x"_s}, {u"handle"_s, u"bloom_x9"_s}} << 403;
        QTest::newRow("create a client") << QByteArray("POST") << u"/api/clients"_s << edit << 403;
        // Only asks for the sign-in address and never submits the page, so no account is added to
        // the count in testAccountsInDryRun.
        QTest::newRow("connect own account")
            << QByteArray("POST") << own + u"/accounts/connect/x"_s << QJsonObject() << 200;
        // 404 and not 403: the login gets the same answer as for a client that does not exist.
        QTest::newRow("edit another client")
            << QByteArray("PATCH") << other << QJsonObject{{u"name"_s, u"Mine now"_s}} << 404;
        QTest::newRow("connect another client's account")
            << QByteArray("POST") << other + u"/accounts/connect/x"_s << QJsonObject() << 404;
    }

    void clientLoginLimits()
    {
        QFETCH(QByteArray, method);
        QFETCH(QString, path);
        QFETCH(QJsonObject, body);
        QFETCH(int, status);
        // Runs on the first executed row only, since this function is called once per row; the
        // later rows reuse the client and the login.
        if (m_login.accessToken.isEmpty()) {
            m_otherClientId = m_server->addClient(u"Harbor Fitness"_s);
            m_login = m_server->addClientLogin(m_clientId, u"ana@bloombakery.example"_s);
            QVERIFY(!m_login.accessToken.isEmpty());
        }
        // Replaced by name because arg() fills the lowest marker first: a path holding only %2
        // would get m_clientId.
        const HttpResult r = m_server->as(m_login, method,
                                          QString(path).replace(u"%1"_s, m_clientId).replace(u"%2"_s, m_otherClientId),
                                          body.isEmpty() ? QJsonValue() : QJsonValue(body));
        QCOMPARE(r.status, status);
        // Nothing the login may not change has changed.
        const auto clients = recordsFromJson<Client>(
            jsonList(m_server->asOwner("GET", u"/api/clients?include_archived=true"_s)));
        const auto own = std::find_if(clients.cbegin(), clients.cend(),
                                      [this](const Client &c) { return c.id == m_clientId; });
        // Must precede the checks below, which dereference the iterator. The list includes
        // archived clients, so a wrongly archived client would be found and fail on its flag.
        QVERIFY(own != clients.cend());
        QCOMPARE(own->notes, u"Tone: warm."_s);
        QVERIFY(!own->archived);
    }

    void testAccountsInDryRun()
    {
        HttpResult r =
            m_server->asOwner("POST", u"/api/clients/%1/accounts/dev"_s.arg(m_clientId),
                              QJsonObject{{u"platform"_s, u"x"_s}, {u"handle"_s, u"bloombakery_x2"_s}});
        QCOMPARE(r.status, 201);
        const Account a = Account::fromJson(r.json());
        QCOMPARE(a.platform, u"x"_s);
        QCOMPARE(a.clientId, m_clientId);
        // The Instagram account from connectThroughTheSignInPage and the X account just added; run
        // alone, this test would find only one.
        QCOMPARE(accountsOf(m_clientId).size(), 2);
    }
};

QTEST_GUILESS_MAIN(TestServerClients)
#include "tst_server_clients.moc"
