// Presence: which state a heartbeat reports and when one goes out.
#include "core/clock.h"
#include "core/presence_tracker.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QTest>
#include <QWindow>

#include <stdexcept>

using namespace Qt::StringLiterals;
using namespace corvanel;
using namespace std::chrono_literals;

namespace {

// Stands in for the server behind the tracker's hooks. Tests declare it before the tracker, so it
// is destroyed after it and the pointers held by the hooks stay valid.
struct Server
{
    QStringList accepted;
    // How many of the next heartbeats fail.
    int failing = 0;
    int syncs = 0;
    bool signedIn = true;
};

// The state is taken by value, so the coroutine frame has its own copy. QCoro tasks start at once
// and this one does not suspend, so its effect is there as soon as the call returns.
QCoro::Task<> heartbeat(Server *server, QString state)
{
    if (server->failing > 0) {
        --server->failing;
        // The task stores the exception and passes it on when it is awaited; the state is not
        // recorded as accepted.
        throw std::runtime_error("no server");
    }
    server->accepted.append(state);
    co_return;
}

PresenceTracker::Hooks hooksFor(Server &server)
{
    PresenceTracker::Hooks hooks;
    // Read at each call, not copied when the hooks are made.
    hooks.signedIn = [&server] {
        return server.signedIn;
    };
    hooks.sendHeartbeat = [&server](QString state) {
        return heartbeat(&server, std::move(state));
    };
    hooks.startSync = [&server] {
        ++server.syncs;
    };
    return hooks;
}

class KeyWindow : public QWindow
{
public:
    int keys = 0;

protected:
    void keyPressEvent(QKeyEvent *) override { ++keys; }
};

} // namespace

class PresenceTrackerTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void stateRule_data()
    {
        QTest::addColumn<bool>("foreground");
        QTest::addColumn<qint64>("sinceMs");
        QTest::addColumn<QString>("state");
        QTest::newRow("just touched") << true << qint64(0) << u"active"_s;
        // The five-minute limit is inclusive: 300000 ms is still active, one more is idle.
        QTest::newRow("exactly five minutes") << true << qint64(300'000) << u"active"_s;
        QTest::newRow("just over") << true << qint64(300'001) << u"idle"_s;
        QTest::newRow("in the background") << false << qint64(0) << u"background"_s;
        // Being in the background outweighs being idle.
        QTest::newRow("idle in the background") << false << qint64(900'000) << u"background"_s;
    }

    void stateRule()
    {
        QFETCH(bool, foreground);
        QFETCH(qint64, sinceMs);
        QFETCH(QString, state);
        QCOMPARE(PresenceTracker::stateFor(foreground, std::chrono::milliseconds(sinceMs)), state);
    }

    void sendRule_data()
    {
        QTest::addColumn<bool>("force");
        QTest::addColumn<bool>("foreground");
        // An empty optional means that no heartbeat has been accepted yet.
        QTest::addColumn<std::optional<QString>>("lastSent");
        QTest::addColumn<bool>("send");
        const std::optional<QString> background(u"background"_s);
        // In front, a beat goes out whatever was sent last. In the background it goes out if
        // forced or if the last accepted state was something else.
        QTest::newRow("in front") << false << true << background << true;
        QTest::newRow("background accepted") << false << false << background << false;
        QTest::newRow("background forced") << true << false << background << true;
        QTest::newRow("background not yet accepted") << false << false << std::optional<QString>() << true;
        QTest::newRow("left after active") << false << false << std::optional<QString>(u"active"_s) << true;
    }

    void sendRule()
    {
        QFETCH(bool, force);
        QFETCH(bool, foreground);
        QFETCH(std::optional<QString>, lastSent);
        QFETCH(bool, send);
        QCOMPARE(PresenceTracker::shouldSend(force, foreground, lastSent), send);
    }

    void signedOutSendsNothing()
    {
        Server server;
        server.signedIn = false;
        ManualClock clock;
        PresenceTracker tracker(hooksFor(server), clock);
        // Goes through the triggers in turn: start, first frame, input after a long pause, leaving
        // and coming back.
        tracker.start();
        tracker.firstFrameShown();
        clock.advance(301s);
        tracker.touch();
        tracker.setForeground(false);
        tracker.setForeground(true);
        // Gives anything queued on the event loop a chance to run before the check for silence.
        QTest::qWait(20);
        QVERIFY(server.accepted.isEmpty());
        QCOMPARE(server.syncs, 0);
    }

    void idleThenBackAtOnce()
    {
        Server server;
        ManualClock clock;
        PresenceTracker tracker(hooksFor(server), clock);
        // Reports active; 301 s later the beat reports idle, and the touch after it reports active
        // without waiting for the next beat. The touch 10 s later adds nothing, which leaves three
        // entries.
        tracker.firstFrameShown();
        clock.advance(301s);
        tracker.beat();
        tracker.touch();
        clock.advance(10s);
        tracker.touch();
        QCOMPARE(server.accepted, (QStringList{u"active"_s, u"idle"_s, u"active"_s}));
    }

    // Leaving reports "background" once; the ticks after that stay quiet unless it failed.
    void backgroundOnceUnlessItFailed()
    {
        Server server;
        ManualClock clock;
        PresenceTracker tracker(hooksFor(server), clock);
        // The report on leaving fails, so the first beat sends it again and is accepted; the
        // second beat stays quiet.
        server.failing = 1;
        tracker.setForeground(false);
        QVERIFY(server.accepted.isEmpty());
        tracker.beat();
        tracker.beat();
        QCOMPARE(server.accepted, QStringList{u"background"_s});
        // Inactive, then hidden: still not in front, nothing new.
        tracker.setForeground(false);
        QCOMPARE(server.accepted, QStringList{u"background"_s});

        // Ten minutes is past the idle limit, yet coming back counts as activity: the state is
        // active, not idle, and one sync starts.
        clock.advance(600s);
        tracker.setForeground(true);
        QCOMPARE(server.accepted, (QStringList{u"background"_s, u"active"_s}));
        QCOMPARE(server.syncs, 1);
    }

    void periodicBeats()
    {
        Server server;
        ManualClock clock(QDateTime::currentDateTimeUtc(), 0.001);
        PresenceTracker tracker(hooksFor(server), clock);
        tracker.start();
        // Waits for a second beat, which shows that the loop goes on after the first.
        QTRY_VERIFY(server.accepted.size() >= 2);
        // The tracker must ask the clock for the full interval, however soon the wait ends.
        // value(0) gives zero for an empty list, so a missing wait fails the comparison.
        QCOMPARE(clock.waits().value(0), std::chrono::milliseconds(PresenceTracker::beatInterval));
        QVERIFY(server.accepted.count(u"active"_s) == server.accepted.size());
    }

    // Keys reach the window as before; the tracker only notices them.
    void inputIsObservedNotTaken()
    {
        Server server;
        ManualClock clock;
        PresenceTracker tracker(hooksFor(server), clock);
        tracker.observeApplication();
        KeyWindow window;
        // No beat has reported idle here, so the key press must send active on the strength of the
        // time passed alone.
        clock.advance(301s);
        QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, u"a"_s);
        QCoreApplication::sendEvent(&window, &press);
        // The observer must let the event through to the window.
        QCOMPARE(window.keys, 1);
        QCOMPARE(server.accepted, QStringList{u"active"_s});

        // Events for things inside a window are the same input again.
        clock.advance(301s);
        // A plain QObject takes the place of something inside a window. After another 301 s a
        // noticed key would send a second active, so a count of one shows it was ignored.
        QObject item;
        QCoreApplication::sendEvent(&item, &press);
        QVERIFY(server.accepted.size() == 1);
    }
};

// The QWindow above needs a QGuiApplication, so the guiless main will not do here.
QTEST_MAIN(PresenceTrackerTest)
#include "tst_presence_tracker.moc"
