/*
 * Checks how a typed server address is turned into the one the program uses. Spaces around it and
 * slashes at its end go, a bare host gets https, and http is raised to https unless the host is
 * local or private. Each row of the table is run through normalizeServerUrl() separately.
 */
#include "data/api/server_url.h"

#include <QTest>

using namespace Qt::StringLiterals;

class ServerUrlTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void normalize_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("expected");
        QTest::newRow("bare host, spaces, slash")
            << u"  corvanel.agency.com/ "_s << u"https://corvanel.agency.com"_s;
        QTest::newRow("several slashes") << u"https://s.example/team///"_s << u"https://s.example/team"_s;
        // Plain http is not kept for a public host, while the rows below keep it, port included,
        // for hosts on the same machine or local network.
        QTest::newRow("public http") << u"http://corvanel.agency.com"_s << u"https://corvanel.agency.com"_s;
        QTest::newRow("public http with path") << u"http://s.example/team/"_s << u"https://s.example/team"_s;
        QTest::newRow("private 192.168 with port")
            << u"http://192.168.1.20:8787"_s << u"http://192.168.1.20:8787"_s;
        QTest::newRow("localhost with port") << u"http://localhost:8787"_s << u"http://localhost:8787"_s;
        QTest::newRow(".local host") << u"http://studio.local"_s << u"http://studio.local"_s;
        QTest::newRow(".localhost host") << u"http://api.localhost:80"_s << u"http://api.localhost:80"_s;
        QTest::newRow("loopback") << u"http://127.0.0.1:9000/"_s << u"http://127.0.0.1:9000"_s;
        QTest::newRow("10 range") << u"http://10.0.0.5"_s << u"http://10.0.0.5"_s;
        QTest::newRow("172.16 range") << u"http://172.16.0.1"_s << u"http://172.16.0.1"_s;
        QTest::newRow("172.31 range") << u"http://172.31.255.1"_s << u"http://172.31.255.1"_s;
        // The private block runs from 172.16 to 172.31, so this is the first address past it, and
        // comparing just the "172." prefix would be wrong.
        QTest::newRow("172.32 is public") << u"http://172.32.0.1"_s << u"https://172.32.0.1"_s;
        // A host name may start like a private address; the range applies to numeric addresses
        // alone.
        QTest::newRow("name that looks private") << u"http://10.example.com"_s << u"https://10.example.com"_s;
        QTest::newRow("other scheme") << u"ftp://files.example"_s << u"ftp://files.example"_s;
        QTest::newRow("https kept") << u"https://localhost"_s << u"https://localhost"_s;
        QTest::newRow("empty") << QString() << QString();
        QTest::newRow("only spaces and slashes") << u"  // "_s << QString();
        // The space inside the host makes it invalid, so the text comes back as typed, without
        // even the change to https.
        QTest::newRow("not an address") << u"http://exa mple"_s << u"http://exa mple"_s;
    }

    void normalize()
    {
        QFETCH(QString, typed);
        QFETCH(QString, expected);
        QCOMPARE(corvanel::normalizeServerUrl(typed), expected);
    }
};

QTEST_GUILESS_MAIN(ServerUrlTest)
#include "tst_server_url.moc"
