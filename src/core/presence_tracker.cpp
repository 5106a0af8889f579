/*
 * Works out the user's presence from window activation and the time since the last input, and
 * reports it as heartbeats. Application events arrive through eventFilter and setForeground, which
 * update m_lastInput and m_foreground; beat then derives the state from both and sends it if
 * shouldSend agrees. Beats come from the periodic loop, the first frame, a return from idle and
 * each change of foreground. m_lastSent moves only after a send succeeds, so a failed one is not
 * mistaken for delivered.
 */
#include "core/presence_tracker.h"

#include "core/clock.h"
#include "core/debug_console.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPointer>

using namespace Qt::StringLiterals;

namespace corvanel {

QString PresenceTracker::stateFor(bool foreground, std::chrono::milliseconds sinceInput)
{
    if (!foreground)
        return u"background"_s;
    // With idleAfter at 300 s, 300,000 ms is still "active" and 300,001 ms is "idle".
    return sinceInput <= idleAfter ? u"active"_s : u"idle"_s;
}

bool PresenceTracker::shouldSend(bool force, bool foreground, const std::optional<QString> &lastSent)
{
    // An empty lastSent differs from "background" too, so a background beat goes out even if
    // nothing has been accepted yet.
    return force || foreground || lastSent != u"background"_s;
}

PresenceTracker::PresenceTracker(Hooks hooks, Clock &clock, QObject *parent)
    : QObject(parent), m_hooks(std::move(hooks)), m_clock(clock), m_lastInput(clock.now())
{}

QString PresenceTracker::currentState() const
{
    return stateFor(m_foreground, std::chrono::milliseconds(m_lastInput.msecsTo(m_clock.now())));
}

void PresenceTracker::start()
{
    if (m_started)
        return;
    m_started = true;
    runDetached(tick(m_latest.start(this)));
}

QCoro::Task<> PresenceTracker::tick(LatestCall::Ticket ticket)
{
    // Taken before the first suspension, so the loop need not read a member after waking until the
    // ticket has shown that the tracker is still there.
    Clock &clock = m_clock;
    for (;;) {
        co_await clock.sleepFor(beatInterval);
        if (!ticket)
            co_return;
        runDetached(beat());
    }
}

void PresenceTracker::firstFrameShown()
{
    runDetached(beat());
}

void PresenceTracker::touch()
{
    const QDateTime now = m_clock.now();
    const auto since = std::chrono::milliseconds(m_lastInput.msecsTo(now));
    // Updated after the gap is measured, which would otherwise be zero, and before the beat, which
    // would otherwise still report "idle".
    m_lastInput = now;
    // Back from idle: the server hears "active" now rather than at the next tick.
    if (since > idleAfter)
        runDetached(beat());
}

void PresenceTracker::setForeground(bool foreground)
{
    if (m_foreground == foreground)
        return;
    m_foreground = foreground;
    if (foreground) {
        // Returning counts as input; without this, the beat below could say "idle" after a long
        // absence.
        m_lastInput = m_clock.now();
        if (m_hooks.signedIn())
            m_hooks.startSync();
    }
    // Forcing matters on leaving: if the last accepted state is still "background" because the
    // "active" beat failed, an unforced beat would be skipped.
    runDetached(beat(true));
}

QCoro::Task<> PresenceTracker::beat(bool force)
{
    if (!m_hooks.signedIn())
        co_return;
    const QString state = currentState();
    if (!shouldSend(force, m_foreground, m_lastSent))
        co_return;
    // The tracker may be destroyed while the send is awaited, so the guard is checked before
    // m_lastSent is written.
    QPointer<PresenceTracker> self(this);
    try {
        co_await m_hooks.sendHeartbeat(state);
    } catch (...) {
        // The next tick tries again: the last sent state has not moved.
        co_return;
    }
    if (self)
        m_lastSent = state;
}

void PresenceTracker::observeApplication()
{
    auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance());
    if (!app)
        return;
    app->installEventFilter(this);
    connect(app, &QGuiApplication::applicationStateChanged, this,
            [this](Qt::ApplicationState state) { setForeground(state == Qt::ApplicationActive); });
}

bool PresenceTracker::eventFilter(QObject *watched, QEvent *event)
{
    // Each input reaches the window first and then the items inside it; counting it at the window
    // counts it once.
    if (watched->isWindowType()) {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseMove:
        case QEvent::HoverMove:
        case QEvent::Wheel:
        case QEvent::TouchBegin:
        case QEvent::TabletPress:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
            touch();
            break;
        default:
            break;
        }
    }
    return false;
}

} // namespace corvanel
