// Presence on the stand-in server: sessions and active time built from a scripted run of heartbeats
// on two devices with a clock moved by hand, the days in the caller's own zone, "now", and the
// sessions report.
#include "local_server.h"

#include <QtTest>

using namespace Qt::StringLiterals;
using namespace corvanel;
using namespace corvanel::test;

namespace {

QDateTime utc(const QString &text)
{
    return QDateTime::fromString(text, Qt::ISODate).toUTC();
}

} // namespace

class TestServerPresence : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<LocalServer> m_server;

    void beat(const QDateTime &at, const QByteArray &device, const QString &state)
    {
        m_server->clock.setNow(at);
        const HttpResult r = m_server->call("POST", u"/api/presence/heartbeat"_s, QJsonObject{{u"state"_s, state}},
                                            m_server->owner.accessToken,
                                            {{"X-Tamvo-Device", device}, {"X-Tamvo-Platform", "Windows 11"}});
        QCOMPARE(r.status, 200);
    }

    QJsonArray days(const QString &query)
    {
        return jsonList(m_server->asOwner("GET", u"/api/presence/days?"_s + query));
    }

private Q_SLOTS:
    void initTestCase()
    {
        server::ServerOptions options;
        options.accessTtlSeconds = 3600 * 24 * 30;
        m_server = std::make_unique<LocalServer>(options);
        m_server->clock.setNow(utc(u"2025-03-10T07:00:00Z"_s));
        QVERIFY(m_server->startWithOwner());
        // The owner works in Tokyo (UTC+9): the day changes at 15:00 UTC.
        QVERIFY(m_server->writeDatabase(u"UPDATE users SET timezone = 'Asia/Tokyo'"_s));

        // The desk: 8 active beats, 6 idle ones, then the window goes to the background and stays there.
        const QDateTime desk = utc(u"2025-03-10T08:00:00Z"_s);
        for (int i = 0; i < 14; ++i)
            beat(desk.addSecs(45 * i), "Desk PC", i < 8 ? u"active"_s : u"idle"_s);
        beat(desk.addSecs(45 * 14), "Desk PC", u"background"_s);
        // The laptop: active from 23:50 to 00:20 Tokyo time, across midnight, then silent.
        const QDateTime laptop = utc(u"2025-03-10T14:50:00Z"_s);
        for (int i = 0; i <= 40; ++i)
            beat(laptop.addSecs(45 * i), "Laptop", u"active"_s);
    }

    void nowFollowsTheLastBeat()
    {
        m_server->clock.setNow(utc(u"2025-03-10T15:21:00Z"_s));
        QJsonObject now = m_server->asOwner("GET", u"/api/presence/now"_s).json();
        QCOMPARE(now[u"online"_s].toBool(), true);
        QCOMPARE(now[u"device"_s].toString(), u"Laptop"_s);
        QCOMPARE(now[u"last_seen_at"_s].toString(), u"2025-03-10T15:20:00.000Z"_s);
        // The laptop's session is still open a minute after its last beat.
        const QJsonArray open = days(u"from=2025-03-11&to=2025-03-11"_s);
        QVERIFY(open[0][u"sessions"_s][0][u"end"_s].isNull());

        m_server->clock.setNow(utc(u"2025-03-10T15:30:00Z"_s));
        now = m_server->asOwner("GET", u"/api/presence/now"_s).json();
        QCOMPARE(now[u"online"_s].toBool(), false);
        QCOMPARE(now[u"last_seen_at"_s].toString(), u"2025-03-10T15:20:00.000Z"_s);

        // Someone else sees only their own presence: nobody has beaten for them.
        const ServerTokens other = m_server->addClientLogin(m_server->addClient(u"Acme"_s), u"a@acme.example"_s);
        const QJsonObject theirs = m_server->as(other, "GET", u"/api/presence/now"_s).json();
        QCOMPARE(theirs[u"online"_s].toBool(), false);
        QVERIFY(theirs[u"last_seen_at"_s].isNull());
    }

    // Days in the owner's zone, oldest first, every day of the period present; a session across
    // midnight is listed on both days with its active time split between them.
    void daysFromBeats()
    {
        m_server->clock.setNow(utc(u"2025-03-13T00:00:00Z"_s));
        const QJsonArray list = days(u"from=2025-03-10&to=2025-03-12"_s);
        QCOMPARE(list.size(), 3);
        QCOMPARE(list[0][u"date"_s].toString(), u"2025-03-10"_s);
        QCOMPARE(list[2][u"date"_s].toString(), u"2025-03-12"_s);

        const QJsonArray first = list[0][u"sessions"_s].toArray();
        QCOMPARE(first.size(), 2);
        QCOMPARE(first[0][u"device"_s].toString(), u"Desk PC"_s);
        QCOMPARE(first[0][u"start"_s].toString(), u"2025-03-10T08:00:00.000Z"_s);
        QCOMPARE(first[0][u"end"_s].toString(), u"2025-03-10T08:10:30.000Z"_s); // at the background beat
        QCOMPARE(first[0][u"active_seconds"_s].toInteger(), 8 * 45);             // idle time is not active
        QCOMPARE(first[1][u"device"_s].toString(), u"Laptop"_s);
        QCOMPARE(first[1][u"end"_s].toString(), u"2025-03-10T15:20:45.000Z"_s); // one beat after the last
        QCOMPARE(first[1][u"active_seconds"_s].toInteger(), 41 * 45);
        QCOMPARE(list[0][u"active_seconds"_s].toInteger(), 8 * 45 + 600); // the laptop until midnight

        const QJsonArray second = list[1][u"sessions"_s].toArray();
        QCOMPARE(second.size(), 1);
        QCOMPARE(list[1][u"active_seconds"_s].toInteger(), 41 * 45 - 600);

        QCOMPARE(list[2][u"sessions"_s].toArray().size(), 0);
        QCOMPARE(list[2][u"active_seconds"_s].toInteger(), 0);
    }

    void badPeriods_data()
    {
        QTest::addColumn<QString>("query");
        QTest::newRow("no dates") << QString();
        QTest::newRow("not a date") << u"from=10.03.2025&to=2025-03-12"_s;
        QTest::newRow("backwards") << u"from=2025-03-12&to=2025-03-10"_s;
        QTest::newRow("over a year") << u"from=2024-01-01&to=2025-03-12"_s;
    }

    void badPeriods()
    {
        QFETCH(QString, query);
        QCOMPARE(m_server->asOwner("GET", u"/api/presence/days?"_s + query).status, 400);
    }

    void sessionsReport()
    {
        const HttpResult r = m_server->asOwner(
            "GET", u"/api/reports/sessions.csv?from=2025-03-10T00:00:00Z&to=2025-03-12T00:00:00Z"_s);
        QCOMPARE(r.status, 200);
        const QStringList lines = QString::fromUtf8(r.body).split(u"\r\n"_s, Qt::SkipEmptyParts);
        QCOMPARE(lines, (QStringList{u"Person,Device,Platform,Start,End,Active seconds"_s,
                                     u"Owner,Desk PC,Windows 11,2025-03-10T08:00:00.000Z,2025-03-10T08:10:30.000Z,360"_s,
                                     u"Owner,Laptop,Windows 11,2025-03-10T14:50:00.000Z,2025-03-10T15:20:45.000Z,1845"_s}));
        QCOMPARE(m_server->asOwner("GET", u"/api/reports/sessions.csv?from=2023-01-01T00:00:00Z&to=2025-03-12T00:00:00Z"_s)
                     .status,
                 400);
    }
};

QTEST_MAIN(TestServerPresence)
#include "tst_server_presence.moc"
