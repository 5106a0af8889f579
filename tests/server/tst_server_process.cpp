// The corvanel-server executable as tests of the program use it: started on a free port, stopped,
// and started again on the same port with the same data.
#include "support/server_process.h"

#include <QtTest>

using namespace Qt::StringLiterals;
using namespace corvanel::test;

class TestServerProcess : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void restartsOnTheSamePortWithTheSameData()
    {
        ServerProcess server({u"--access-ttl"_s, u"30"_s});
        QVERIFY2(server.start(), qPrintable(server.lastError()));
        QVERIFY(server.port() != 0);
        QVERIFY(server.baseUrl().startsWith(u"http://127.0.0.1:"_s));
        const auto owner = setupOwner(server.baseUrl());
        QVERIFY(owner);
        QCOMPARE(owner->accessExpiresAt.secsTo(QDateTime::currentDateTimeUtc()) <= -25, true);
        const quint16 port = server.port();

        server.stop();
        QVERIFY(!server.isRunning());
        QCOMPARE(httpRequest("GET", server.baseUrl() + u"/api/health"_s).status, 0);

        QVERIFY2(server.start(), qPrintable(server.lastError()));
        QCOMPARE(server.port(), port);
        QCOMPARE(httpRequest("GET", server.baseUrl() + u"/api/auth/me"_s, {}, owner->accessToken).status, 200);
        QCOMPARE(httpRequest("GET", server.baseUrl() + u"/api/auth/status"_s).json().value(u"setup_required"_s),
                 QJsonValue(false));
    }

    void refusesAPortInUse()
    {
        ServerProcess first;
        QVERIFY(first.start());
        ServerProcess second({u"--port"_s, QString::number(first.port())});
        // The extra --port wins over the harness's own, so the second server meets a taken port.
        QVERIFY(!second.start());
        QVERIFY(!second.isRunning());
    }
};

QTEST_GUILESS_MAIN(TestServerProcess)
#include "tst_server_process.moc"
