// The corvanel-server executable as tests of the program use it: started on a free port, stopped,
// and started again on the same port with the same data.
#include "support/server_process.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>
#include <QtTest>

using namespace Qt::StringLiterals;
using namespace corvanel::test;

// Each test starts its own server processes, talks to them over HTTP with the token from
// setupOwner, and shares nothing with the other tests. A server is started, stopped and started
// again through the same ServerProcess object, so its port and data can be compared across the two
// runs. The checks go through the public routes, so they show what a caller of the program would
// see.
class TestServerProcess : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void restartsOnTheSamePortWithTheSameData()
    {
        // Access tokens live 30 seconds here. The token taken before the restart is used again
        // after it, so the whole restart has to fit in that time.
        ServerProcess server({u"--access-ttl"_s, u"30"_s});
        QVERIFY2(server.start(), qPrintable(server.lastError()));
        QVERIFY(server.port() != 0);
        QVERIFY(server.baseUrl().startsWith(u"http://127.0.0.1:"_s));
        const auto owner = setupOwner(server.baseUrl());
        QVERIFY(owner);
        // secsTo counts from the expiry to now, so a future expiry gives a negative number: with
        // 30 seconds left it is about -30. The limit of -25 proves the option took effect and
        // leaves five seconds for a slow start.
        QCOMPARE(owner->accessExpiresAt.secsTo(QDateTime::currentDateTimeUtc()) <= -25, true);
        const quint16 port = server.port();

        server.stop();
        QVERIFY(!server.isRunning());
        // Status 0 stands for no HTTP answer at all, so the port is closed and not merely
        // returning errors.
        QCOMPARE(httpRequest("GET", server.baseUrl() + u"/api/health"_s).status, 0);

        QVERIFY2(server.start(), qPrintable(server.lastError()));
        QCOMPARE(server.port(), port);
        // The token was issued by the first run, so the second one must recognise the old session
        // from the stored data.
        QCOMPARE(httpRequest("GET", server.baseUrl() + u"/api/auth/me"_s, {}, owner->accessToken).status,
                 200);
        // Comparing with QJsonValue(false) also fails when the field is missing, because an
        // undefined value is not equal to false.
        QCOMPARE(
            httpRequest("GET", server.baseUrl() + u"/api/auth/status"_s).json().value(u"setup_required"_s),
            QJsonValue(false));
    }

    // The demo workspace: several clients in different zones with posting times, Instagram and X
    // accounts with one to reconnect, and about 300 posts of every status on both sides of today.
    // Starting again with --demo adds nothing.
    void demoWorkspace()
    {
        ServerProcess server({u"--demo"_s});
        QVERIFY2(server.start(), qPrintable(server.lastError()));
        const auto owner = setupOwner(server.baseUrl());
        QVERIFY(owner);
        // The lambda captures by reference and asks for the base URL on each call, so it still
        // works after the restart at the end.
        auto get = [&](const QString &path) {
            return httpRequest("GET", server.baseUrl() + path, {}, owner->accessToken);
        };
        const QJsonArray clients = QJsonDocument::fromJson(get(u"/api/clients"_s).body).array();
        QVERIFY(clients.size() >= 3 && clients.size() <= 4);
        QSet<QString> zones;
        for (const QJsonValue &c : clients) {
            zones.insert(c[u"timezone"_s].toString());
            QVERIFY(!c[u"posting_times"_s].toArray().isEmpty());
        }
        // A set drops duplicates, so equal sizes mean that no two clients share a zone.
        QCOMPARE(zones.size(), clients.size());

        const QJsonArray accounts = QJsonDocument::fromJson(get(u"/api/clients/-/accounts"_s).body).array();
        QSet<QString> platforms;
        int toReconnect = 0;
        for (const QJsonValue &a : accounts) {
            platforms.insert(a[u"platform"_s].toString());
            toReconnect += a[u"status"_s].toString() == u"reconnect_required"_s ? 1 : 0;
        }
        QCOMPARE(platforms, QSet<QString>({u"instagram"_s, u"x"_s}));
        QCOMPARE(toReconnect, 1);

        const QDateTime now = QDateTime::currentDateTimeUtc();
        const QString window = u"/api/posts?limit=200&from=%1&to=%2"_s.arg(
            now.addDays(-35).toString(Qt::ISODate), now.addDays(150).toString(Qt::ISODate));
        QMap<QString, int> byStatus;
        int before = 0;
        int after = 0;
        int total = 0;
        QString cursor;
        // The first page is asked for without a cursor, hence the test at the end of the loop. A
        // null next_cursor reads as an empty string and ends it.
        do {
            const QJsonObject page =
                QJsonDocument::fromJson(
                    get(window + (cursor.isEmpty() ? QString() : u"&cursor="_s + cursor)).body)
                    .object();
            for (const QJsonValue &p : page[u"items"_s].toArray()) {
                ++total;
                ++byStatus[p[u"status"_s].toString()];
                const QDateTime at =
                    QDateTime::fromString(p[u"scheduled_at"_s].toString(), Qt::ISODateWithMs);
                // A post without a time parses to an invalid date and counts on neither side,
                // though it still counts in the total and by status.
                before += at.isValid() && at < now.addDays(-7) ? 1 : 0;
                after += at.isValid() && at > now.addDays(30) ? 1 : 0;
            }
            cursor = page[u"next_cursor"_s].toString();
        } while (!cursor.isEmpty());
        QVERIFY2(total >= 250 && total <= 350, qPrintable(QString::number(total)));
        for (const QString &status : {u"draft"_s, u"scheduled"_s, u"published"_s, u"failed"_s})
            QVERIFY2(byStatus.value(status) > 0, qPrintable(status));
        QVERIFY(before > 20);
        QVERIFY(after > 20);

        server.stop();
        QVERIFY(server.start());
        QCOMPARE(QJsonDocument::fromJson(get(u"/api/clients"_s).body).array().size(), clients.size());
    }

    void refusesAPortInUse()
    {
        ServerProcess first;
        QVERIFY(first.start());
        // The first server must be running by now, as its port is known only after start.
        ServerProcess second({u"--port"_s, QString::number(first.port())});
        // The extra --port wins over the harness's own, so the second server meets a taken port.
        QVERIFY(!second.start());
        QVERIFY(!second.isRunning());
    }
};

QTEST_GUILESS_MAIN(TestServerProcess)
#include "tst_server_process.moc"
