/*
 * Runs the event stream parser on raw bytes, then the reconnecting client against a scripted local
 * server. The parser tests feed a LiveEventParser directly, in one piece, byte by byte or in
 * blocks, and compare the events it returns. The client tests queue the server's answers first,
 * call start(), and let the event loop run until the expected events have been received. The
 * Stream fixture ties server, API client, clock and event list together, and its clock records the
 * waits asked for, so backoff can be checked without sitting through it. Each client test builds
 * its own Stream, so nothing carries over between tests.
 */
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
    // Compact JSON drops the whitespace of the original data, so events that were spelled
    // differently on the wire compare equal here.
    QStringList lines;
    for (const auto &event : events)
        lines.append(event.type + u' ' +
                     QString::fromUtf8(QJsonDocument(event.data).toJson(QJsonDocument::Compact)));
    return lines;
}

// Gives the expected waits in the unit the clock records, so seconds({2, 4}) equals waits of 2000
// ms and 4000 ms.
QList<std::chrono::milliseconds> seconds(std::initializer_list<int> values)
{
    QList<std::chrono::milliseconds> waits;
    for (int s : values)
        waits.append(std::chrono::seconds(s));
    return waits;
}

// A proxy-style error page: neither an event stream nor JSON, so the client has to treat it as a
// failed connection and try again.
const QByteArray unavailable = ScriptedServer::response(503, "<html>unavailable</html>", "text/html");

// LiveEvents on the scripted server, with a clock whose waits last `scale` of what was asked.
struct Stream
{
    // The initialisers depend on the member order below: the API client needs the token store and
    // the server's address, and the event client needs the API client and the clock. With the
    // default scale of 0 a wait is over at once, but waits() still lists the full time asked for.
    explicit Stream(double scale = 0.0, std::chrono::milliseconds idleLimit = LiveEvents::defaultIdleLimit)
        : tokens(std::make_unique<MemorySecureStore>()), api(tokens, server.url(), Clock::system()),
          clock(QDateTime::currentDateTimeUtc(), scale), events(api, clock, nullptr, idleLimit)
    {
        // Connected before any test calls start(), so the first resync is recorded too.
        QObject::connect(&events, &LiveEvents::received, &events,
                         [this](const LiveEvent &event) { received.append(event); });
    }

    // Counts connection attempts, including those answered with an error, and not just streams
    // that opened.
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
    // Each row holds raw stream bytes and the events they must give, in order. A row that expects
    // an empty list is input the parser has to swallow without reporting anything.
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
        // The two data lines are joined before the JSON is decoded; neither half is valid JSON
        // alone.
        QTest::newRow("data over two lines")
            << QByteArray("event: post.updated\ndata: {\"id\":\ndata: \"p1\"}\n\n") << updated;
        // The first comment is followed by an empty line, which ends a block that has neither type
        // nor data and so gives no event. The later comment sits inside an event and must not
        // break it up.
        QTest::newRow("comments and other fields")
            << QByteArray(": keep-alive\n\nid: 7\nretry: 1000\nevent: post.updated\n: still here\n"
                          "data: {\"id\":\"p1\"}\n\n")
            << updated;
        // A block whose JSON can't be decoded costs just that one event; the parser carries on at
        // the next empty line.
        QTest::newRow("undecodable data, then an event")
            << QByteArray(
                   "event: post.updated\ndata: {oops\n\nevent: post.updated\ndata: {\"id\":\"p1\"}\n\n")
            << updated;
        // Valid JSON is not enough: an array, a number and a string are all dropped, since an
        // event's data has to be an object.
        QTest::newRow("data not an object")
            << QByteArray("event: a\ndata: [1,2]\n\nevent: a\ndata: 3\n\nevent: a\ndata: \"x\"\n\n")
            << QStringList();
        QTest::newRow("no type") << QByteArray("data: {\"id\":\"p1\"}\n\n") << QStringList();
        QTest::newRow("no data") << QByteArray("event: inbox.updated\n\n") << QStringList();
        // The empty line clears the type as well as the data. If activity.new stayed behind, the
        // second block would wrongly become another activity.new event.
        QTest::newRow("type does not carry over")
            << QByteArray("event: activity.new\ndata: {}\n\ndata: {\"id\":\"p1\"}\n\n")
            << QStringList{u"activity.new {}"_s};
        // A single line end finishes the data line but not the event; without the empty line
        // nothing is reported.
        QTest::newRow("unfinished event") << QByteArray("event: a\ndata: {}\n") << QStringList();
        QTest::newRow("text beyond ASCII")
            << QByteArray("event: notification\ndata: {\"title\":\"Café ✓ 🎉\"}\n\n")
            << QStringList{uR"(notification {"title":"Café ✓ 🎉"})"_s};
        // The _ba suffix keeps the literal's full length; a QByteArray built from a plain C string
        // would stop at the zero byte. Inside the garbage, "event" without a colon names no type
        // and ":data {}" is a comment, so neither adds an event.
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

        // A second parser is needed because a parser keeps unfinished input between calls to
        // feed(). With CRLF, the CR and LF now arrive in separate calls and must still count as
        // one line end, or the event would be cut short.
        LiveEventParser bytewise;
        QList<LiveEvent> events;
        for (qsizetype i = 0; i < stream.size(); ++i)
            events += bytewise.feed(stream.mid(i, 1));
        QCOMPARE(describe(events), expected);
    }

    // One event may hold at most a mebibyte, its unfinished line and its data together; beyond that the
    // parser gives up on the stream instead of growing without bound.
    void parserHoldsOneEventAtMost_data()
    {
        QTest::addColumn<QByteArray>("stream");
        QTest::addColumn<bool>("overflows");
        QTest::addColumn<int>("events");

        // Rows are built from the parser's own constant, so they stay right at the edge if the
        // limit changes.
        const qsizetype limit = LiveEventParser::maxEventBytes;
        QTest::newRow("a line without end") << QByteArray(limit + 1, 'x') << true << 0;
        QByteArray dataLines = "event: a\n";
        // Each line is short, so it is the collected data that overflows. For a limit of 1,048,576
        // the loop runs 1049 times and adds 1,049,000 data bytes.
        for (qsizetype data = 0; data <= limit; data += 1000)
            dataLines += "data: " + QByteArray(1000, 'x') + '\n';
        // A well-formed event follows the oversized one, yet no events are expected: once
        // overflowed, the parser ignores the rest of the stream.
        QTest::newRow("data lines without an empty line") << dataLines + "\nevent: a\ndata: {}\n\n" << true << 0;
        // The long line is 6 bytes of "data: ", 6 of opening JSON, limit - 16 of filler and 2 of
        // closing JSON, which makes limit - 2. The small event after it shows that the count
        // starts again for the next event.
        const QByteArray justUnder =
            "event: a\ndata: {\"k\":\"" + QByteArray(limit - 16, 'x') + "\"}\n\nevent: a\ndata: {}\n\n";
        QTest::newRow("an event just under the limit") << justUnder << false << 2;
    }

    void parserHoldsOneEventAtMost()
    {
        QFETCH(QByteArray, stream);
        QFETCH(bool, overflows);
        QFETCH(int, events);
        LiveEventParser parser;
        QList<LiveEvent> parsed;
        // Blocks of 64 KiB resemble network reads, so the limit has to hold across calls and not
        // just within one.
        for (qsizetype at = 0; at < stream.size(); at += 64 * 1024)
            parsed += parser.feed(stream.mid(at, 64 * 1024));
        QCOMPARE(parser.overflowed(), overflows);
        QCOMPARE(parsed.size(), events);
        // reset() must clear both the overflow mark and the leftover bytes; otherwise the small
        // event below would be ignored or glued to old input.
        parser.reset();
        QVERIFY(!parser.overflowed());
        QCOMPARE(parser.feed("event: a\ndata: {}\n\n").size(), 1);
    }

    // Follows one stream through opening, a push and a close by the server. The client adds a
    // resync of its own whenever a stream opens, because events may have been missed while it was
    // not connected.
    void eachConnectionStartsWithResync()
    {
        Stream s;
        s.server.enqueue(
            {.raw = ScriptedServer::streamHead() + "event: post.updated\ndata: {\"id\":\"p1\"}\n\n",
             .keepOpen = true});
        // Queued up front for the reconnect, which comes right after closeOpen() because waits
        // take no time here.
        s.server.enqueue({.raw = ScriptedServer::streamHead(), .keepOpen = true});
        s.events.start();
        QTRY_COMPARE(s.received.size(), 2);
        s.server.pushToOpen(
            "\x00\xff garbage\n: note\n\nevent: post.deleted\r\ndata: {\"id\":\"p2\"}\r\n\r\n"_ba);
        // The pushed event has to arrive before the connection is closed, or the order checked
        // below would depend on timing.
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

    // The wait doubles after each failure up to 30 seconds, and a stream that opens sets it back
    // to 2, even if it ends at once.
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
        // Six failures give 2, 4, 8, 16, 30 and 30, where doubling would have reached 32 and 64.
        // The seventh request opens and ends, giving 2, the eighth fails, giving 4, and the ninth
        // stays open: nine requests with eight waits between them.
        QCOMPARE(s.clock.waits(), seconds({2, 4, 8, 16, 30, 30, 2, 4}));
        QCOMPARE(describe(s.received), (QStringList{u"resync {}"_s, u"resync {}"_s}));
        s.events.stop();
    }

    void stopCancelsThePendingReconnect()
    {
        // Scale 1 makes waits last their real time, so stop() can be called while one is still
        // running.
        Stream s(1.0);
        s.server.enqueue({.raw = unavailable});
        s.server.enqueue({.raw = ScriptedServer::streamHead(), .keepOpen = true});
        s.events.start();
        QTRY_COMPARE(s.clock.waits().size(), 1); // a 2-second wait begins
        s.events.stop();
        s.events.start(); // connects at once, well before the 2 seconds are over
        // The timeout is shorter than the 2-second wait, so an event in time can't come from the
        // old reconnect.
        QTRY_COMPARE_WITH_TIMEOUT(s.received.size(), 1, 1500);
        QCOMPARE(s.clock.waits().size(), 1);
        // Longer than the whole cancelled wait, so a reconnect that had survived stop() would show
        // up as a third request.
        QTest::qWait(2200);
        QCOMPARE(s.streamRequests(), 2); // the cancelled wait opened nothing

        // After dispose() the client can't be started again, unlike after stop().
        s.events.dispose();
        s.events.start();
        QTest::qWait(50);
        QCOMPARE(s.streamRequests(), 2);
    }

    // The server writes a comment every 15 seconds, and those alone keep the stream. A stream that falls
    // silent for the idle limit died without closing: it is replaced after the usual wait.
    void silentStreamIsReplaced()
    {
        // The idle limit runs in real time and is not scaled by the clock, hence the short 600 ms.
        Stream s(0.0, 600ms);
        s.server.enqueue({.raw = ScriptedServer::streamHead(), .keepOpen = true});
        s.server.enqueue({.raw = ScriptedServer::streamHead(), .keepOpen = true});
        s.events.start();
        QTRY_COMPARE(s.received.size(), 1);
        // Ten pauses of 120 ms make 1200 ms, twice the limit, while each gap stays well below it.
        // The stream survives only if comments restart the idle count, although they give no
        // events.
        for (int i = 0; i < 10; ++i) { // comments well inside the limit, for longer than it lasts
            QTest::qWait(120);
            s.server.pushToOpen(": keep-alive\n\n");
        }
        QCOMPARE(s.streamRequests(), 1);
        QTRY_COMPARE(s.received.size(), 2); // then silence
        QCOMPARE(s.streamRequests(), 2);
        // The idle time itself does not appear among the clock's waits, just the reconnect that
        // follows it.
        QCOMPARE(s.clock.waits(), seconds({2}));
        s.events.stop();
    }

    // A line that never ends is dropped with its connection long before the stream would count as silent.
    void endlessLineDropsTheStream()
    {
        Stream s;
        s.server.enqueue({.raw = ScriptedServer::streamHead() + "event: post.updated\ndata: {\"id\":\"p1\"}\n\n",
                          .keepOpen = true});
        s.server.enqueue({.raw = ScriptedServer::streamHead(), .keepOpen = true});
        s.events.start();
        QTRY_COMPARE(s.received.size(), 2);
        // Starts a data line without ending it, so all that follows piles up as one unfinished
        // line.
        s.server.pushToOpen("data: ");
        const QByteArray chunk(64 * 1024, 'x');
        // The loop includes the limit itself, so with 1,048,576 bytes it sends 17 chunks, one more
        // than would fit.
        for (qsizetype sent = 0; sent <= LiveEventParser::maxEventBytes; sent += chunk.size())
            s.server.pushToOpen(chunk);
        QTRY_COMPARE(s.received.size(), 3);
        QCOMPARE(describe(s.received), (QStringList{u"resync {}"_s, uR"(post.updated {"id":"p1"})"_s, u"resync {}"_s}));
        QCOMPARE(s.streamRequests(), 2);
        // The stream had opened before it was dropped, so the wait is the first step of the
        // backoff.
        QCOMPARE(s.clock.waits(), seconds({2}));
        s.events.stop();
    }

    void signedOutOnTheStreamStopsIt()
    {
        Stream s;
        // QFAIL inside the lambda marks the test as failed and leaves just the lambda. Even a
        // resync would count, since a 401 must not be taken for an open stream.
        QObject::connect(&s.events, &LiveEvents::received, [] { QFAIL("no event expected"); });
        // Stopping goes through the API client's signed-out handler, which is set before start()
        // so that the first answer can already trigger it.
        s.api.setOnSignedOut([&s] { s.events.stop(); });
        s.server.enqueue(401, R"({"error":{"code":"signed_out","message":"Signed out."}})");
        s.events.start();
        QTRY_VERIFY(!s.events.isRunning());
        // Reconnect waits take no time with this clock, so 50 ms is enough for an unwanted second
        // request to show up.
        QTest::qWait(50);
        QCOMPARE(s.streamRequests(), 1);
        QVERIFY(s.clock.waits().isEmpty());
    }
};

// Provides an event loop without a GUI, which the sockets and timers need. The .moc include has to
// stay, because the Q_OBJECT class is declared in a .cpp.
QTEST_GUILESS_MAIN(LiveEventsTest)
#include "tst_live_events.moc"
