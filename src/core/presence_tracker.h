#pragma once

#include "core/latest_call.h"

#include <QDateTime>
#include <QObject>
#include <QString>

#include <chrono>
#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

namespace corvanel {

class Clock;

// Tells the server, while the user is signed in, whether the user is at this computer: "active"
// (working in the program), "idle" (the program is in front but untouched for more than five minutes)
// or "background" (its window is not the active one). Coming back to the window also refreshes the
// program's data.
class PresenceTracker : public QObject
{
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds beatInterval{45'000};
    static constexpr std::chrono::seconds idleAfter{300};

    // What the tracker needs from the rest of the program.
    struct Hooks
    {
        std::function<bool()> signedIn;
        // Sends one heartbeat with the state; throws when it was not accepted.
        std::function<QCoro::Task<>(QString state)> sendHeartbeat;
        // Starts a full synchronisation without waiting for it.
        std::function<void()> startSync;
    };

    // "active" while no more than idleAfter has passed since the last input (exactly idleAfter still
    // counts), "idle" after that; "background" whenever the program is not in front.
    static QString stateFor(bool foreground, std::chrono::milliseconds sinceInput);
    // In front every beat is sent; in the background a beat goes out when forced or when the server has
    // not yet accepted "background", so the periodic beats stop once it has.
    static bool shouldSend(bool force, bool foreground, const std::optional<QString> &lastSent);

    PresenceTracker(Hooks hooks, Clock &clock, QObject *parent = nullptr);

    QString currentState() const;
    bool foreground() const { return m_foreground; }
    // The state of the last heartbeat the server accepted.
    const std::optional<QString> &lastSent() const { return m_lastSent; }

    // Starts the periodic beat.
    void start();
    // The first frame is on screen: a signed-in start reports itself at once.
    void firstFrameShown();
    // A pointer press, hover movement or scroll, or a key event anywhere in the window.
    void touch();
    // The program came to the front (the window shown and focused) or left it.
    void setForeground(bool foreground);
    // Feeds the tracker from the application: input to any of its windows and its activation state.
    // The events are only observed; they all reach their receivers as before.
    void observeApplication();

    QCoro::Task<> beat(bool force = false);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QCoro::Task<> tick(LatestCall::Ticket ticket);

    Hooks m_hooks;
    Clock &m_clock;
    QDateTime m_lastInput;
    bool m_foreground = true;
    std::optional<QString> m_lastSent;
    // The periodic beat ends when the tracker goes.
    LatestCall m_latest;
    bool m_started = false;
};

} // namespace corvanel
