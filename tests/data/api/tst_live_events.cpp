#include "core/clock.h"
#include "data/api/api_client.h"
#include "data/api/live_events.h"
#include "data/api/token_store.h"
#include "support/scripted_server.h"

#include <QJsonDocument>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using namespace corvanel;
using namespace corvanel::test;

namespace {

// Events as "type data" lines, easy to compare.
QStringList describe(const QList<LiveEvent> &events)
{
    QStringList lines;
    for (const auto &event : events)
        lines.append(event.type + u' ' +
                     QString::fromUtf8(QJsonDocument(event.data).toJson(QJsonDocument::Compact)));
    return lines;
}

QList<std::chrono::milliseconds> seconds(std::initializer_list<int> values)
{
    QList<std::chrono::milliseconds> waits;
    for (int s : values)
        waits.append(std::chrono::seconds(s));
    return waits;
}

const QByteArray unavailable = ScriptedServer::response(503, "<html>unavailable</html>", "text/html");

// LiveEvents on the scripted server, with a clock whose waits last `scale` of what was asked.
struct Stream
{
    explicit Stream(double scale = 0.0)
        : tokens(std::make_unique<MemorySecureStore>()), api(tokens, server.url(), Clock::system()),
          clock(QDateTime::currentDateTimeUtc(), scale), events(api, clock)
    {
        QObject::connect(&events, &LiveEvents::received, &events,
                         [this](const LiveEvent &event) { received.append(event); });
    }

    int streamRequests() const { return int(server.requestsFor(u"/api/events"_s).size()); }

    ScriptedServer server;
    TokenStore tokens;
    ApiClient api;
    ManualClock clock;
    LiveEvents events;
    QList<LiveEvent> received;
};

} // namespace

class LiveEventsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void parse_data()
    {
        QTest::addColumn<QByteArray>("stream");
        QTest::addColumn<QStringList>("expected");

        const QStringList updated{uR"(post.updated {"id":"p1"})"_s};
        QTest::newRow("LF") << QByteArray("event: post.updated\ndata: {\"id\":\"p1\"}\n\n") << updated;
        QTest::newRow("CRLF") << QByteArray("event: post.updated\r\ndata: {\"id\":\"p1\"}\r\n\r\n")
                              << updated;
        QTest::newRow("CR") << QByteArray("event: post.updated\rdata: {\"id\":\"p1\"}\r\r") << updated;
        QTest::newRow("no spaces") << QByteArray("event:post.updated\ndata:{\"id\":\"p1\"}\n\n") << updated;
        QTest::newRow("data over two lines")
            << QByteArray("event: post.updated\ndata: {\"id\":\ndata: \"p1\"}\n\n") << updated;
        QTest::newRow("comments and other fields")
            << QByteArray(": keep-alive\n\nid: 7\nretry: 1000\nevent: post.updated\n: still here\n"
                          "data: {\"id\":\"p1\"}\n\n")
            << updated;
        QTest::newRow("undecodable data, then an event")
            << QByteArray(
                   "event: post.updated\ndata: {oops\n\nevent: post.updated\ndata: {\"id\":\"p1\"}\n\n")
            << updated;
        QTest::newRow("data not an object")
            << QByteArray("event: a\ndata: [1,2]\n\nevent: a\ndata: 3\n\nevent: a\ndata: \"x\"\n\n")
            << QStringList();
        QTest::newRow("no type") << QByteArray("data: {\"id\":\"p1\"}\n\n") << QStringList();
        QTest::newRow("no data") << QByteArray("event: inbox.updated\n\n") << QStringList();
        QTest::newRow("type does not carry over")
            << QByteArray("event: activity.new\ndata: {}\n\ndata: {\"id\":\"p1\"}\n\n")
            << QStringList{u"activity.new {}"_s};
        QTest::newRow("unfinished event") << QByteArray("event: a\ndata: {}\n") << QStringList();
        QTest::newRow("text beyond ASCII")
            << QByteArray("event: notification\ndata: {\"title\":\"Café ✓ 🎉\"}\n\n")
            << QStringList{uR"(notification {"title":"Café ✓ 🎉"})"_s};
        QTest::newRow("garbage, then an event")
            << "\xff\xfe\x00\x01garbage\x80\r\nevent\r\n:data {}\n\n\x01\n\nevent: inbox.updated\ndata: {}\n\n"_ba
            << QStringList{u"inbox.updated {}"_s};
    }

    // Whole, and cut after every byte: a line end or a character split between two reads
    // must make no difference.
    void parse()
    {
        QFETCH(QByteArray, stream);
        QFETCH(QStringList, expected);
        LiveEventParser whole;
        QCOMPARE(describe(whole.feed(stream)), expected);

        LiveEventParser bytewise;
        QList<LiveEvent> events;
        for (qsizetype i = 0; i < stream.size(); ++i)
            events += bytewise.feed(stream.mid(i, 1));
        QCOMPARE(describe(events), expected);
    }

    void eachConnectionStartsWithResync()
    {
        Stream s;
        s.server.enqueue(
            {.raw = ScriptedServer::streamHead() + "event: post.updated\ndata: {\"id\":\"p1\"}\n\n",
             .keepOpen = true});
        s.server.enqueue({.raw = ScriptedServer::streamHead(), .keepOpen = true});
        s.events.start();
        QTRY_COMPARE(s.received.size(), 2);
        s.server.pushToOpen(
            "\x00\xff garbage\n: note\n\nevent: post.deleted\r\ndata: {\"id\":\"p2\"}\r\n\r\n"_ba);
        QTRY_COMPARE(s.received.size(), 3);
        s.server.closeOpen();
        QTRY_COMPARE(s.received.size(), 4);

        QCOMPARE(describe(s.received), (QStringList{u"resync {}"_s, uR"(post.updated {"id":"p1"})"_s,
                                                    uR"(post.deleted {"id":"p2"})"_s, u"resync {}"_s}));
        QCOMPARE(s.clock.waits(), seconds({2}));
        const auto requests = s.server.requestsFor(u"/api/events"_s);
        QCOMPARE(requests.size(), 2);
        QCOMPARE(requests[0].header("accept"), QByteArray("text/event-stream"));
        s.events.stop();
    }

    void reconnectWaitsGrowAndResetAfterAConnection()
    {
        Stream s;
        for (int i = 0; i < 6; ++i)
            s.server.enqueue({.raw = unavailable});
        s.server.enqueue({.raw = ScriptedServer::streamHead()}); // opens, then ends at once
        s.server.enqueue({.raw = unavailable});
        s.server.enqueue({.raw = ScriptedServer::streamHead(), .keepOpen = true});
        s.events.start();
        QTRY_COMPARE(s.received.size(), 2);
        QCOMPARE(s.streamRequests(), 9);
        QCOMPARE(s.clock.waits(), seconds({2, 4, 8, 16, 30, 30, 2, 4}));
        QCOMPARE(describe(s.received), (QStringList{u"resync {}"_s, u"resync {}"_s}));
        s.events.stop();
    }

    void stopCancelsThePendingReconnect()
    {
        Stream s(1.0);
        s.server.enqueue({.raw = unavailable});
        s.server.enqueue({.raw = ScriptedServer::streamHead(), .keepOpen = true});
        s.events.start();
        QTRY_COMPARE(s.clock.waits().size(), 1); // a 2-second wait begins
        s.events.stop();
        s.events.start(); // connects at once, well before the 2 seconds are over
        QTRY_COMPARE_WITH_TIMEOUT(s.received.size(), 1, 1500);
        QCOMPARE(s.clock.waits().size(), 1);
        QTest::qWait(2200);
        QCOMPARE(s.streamRequests(), 2); // the cancelled wait opened nothing

        s.events.dispose();
        s.events.start();
        QTest::qWait(50);
        QCOMPARE(s.streamRequests(), 2);
    }

    void signedOutOnTheStreamStopsIt()
    {
        Stream s;
        QObject::connect(&s.events, &LiveEvents::received, [] { QFAIL("no event expected"); });
        s.api.setOnSignedOut([&s] { s.events.stop(); });
        s.server.enqueue(401, R"({"error":{"code":"signed_out","message":"Signed out."}})");
        s.events.start();
        QTRY_VERIFY(!s.events.isRunning());
        QTest::qWait(50);
        QCOMPARE(s.streamRequests(), 1);
        QVERIFY(s.clock.waits().isEmpty());
    }
};

QTEST_GUILESS_MAIN(LiveEventsTest)
#include "tst_live_events.moc"
