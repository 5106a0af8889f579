/*
 * Keeps the one notice on screen and a first-in, first-out queue of confirmations, and signals
 * hosts to read them again. Both depend on a host being attached. Callbacks run after the state
 * has been updated, so they may ask for another notice or confirmation themselves.
 */
#include "core/widgets/feedback.h"

#include <QCoreApplication>
#include <QQmlEngine>

#include <utility>

namespace corvanel {

Feedback::Feedback(QObject *parent) : QObject(parent)
{
    m_noticeTimer.setSingleShot(true);
    // A notice that times out takes the same path as one dismissed by hand.
    connect(&m_noticeTimer, &QTimer::timeout, this, &Feedback::dismissNotice);
}

Feedback *Feedback::instance()
{
    static Feedback *feedback = new Feedback(qApp);
    return feedback;
}

Feedback *Feedback::create(QQmlEngine *, QJSEngine *)
{
    // The QML engine must not delete the object: C++ callers share it, and qApp is its parent.
    QJSEngine::setObjectOwnership(instance(), QJSEngine::CppOwnership);
    return instance();
}

bool Feedback::hasHost()
{
    // Hosts destroyed without detaching have become null pointers and must not count.
    m_hosts.removeAll(nullptr);
    return !m_hosts.isEmpty();
}

void Feedback::attachHost(QObject *host)
{
    if (host && !m_hosts.contains(host))
        m_hosts.append(host);
}

void Feedback::detachHost(QObject *host)
{
    m_hosts.removeAll(host);
    if (hasHost())
        return;
    // Nobody is left to ask: every waiting question is answered "no".
    while (!m_confirms.isEmpty())
        answerConfirm(false);
    dismissNotice();
}

void Feedback::showNotice(const QString &message, bool error)
{
    if (!hasHost())
        return;
    // The previous notice's action goes first, so it can't be run from the new notice.
    m_noticeAction.clear();
    m_noticeRun = nullptr;
    m_noticeVisible = true;
    m_noticeMessage = message;
    m_noticeError = error;
    ++m_noticeSerial;
    // Starting a running timer restarts it, so the new notice gets its full time.
    m_noticeTimer.start(error ? kErrorMs : kSuccessMs);
    Q_EMIT noticeChanged();
}

void Feedback::showNotice(const QString &message, const QString &actionLabel, std::function<void()> action)
{
    showNotice(message);
    if (!m_noticeVisible)
        return;
    m_noticeAction = actionLabel;
    m_noticeRun = std::move(action);
    Q_EMIT noticeChanged();
}

void Feedback::showNoticeWithAction(const QString &message, const QString &actionLabel, const QJSValue &action)
{
    showNotice(message, actionLabel, [action] {
        if (action.isCallable())
            QJSValue(action).call();
    });
}

void Feedback::runNoticeAction()
{
    if (!m_noticeVisible || !m_noticeRun)
        return;
    // Taken out before dismissNotice, which clears it. Running it last means that a notice shown
    // by the action is not dismissed straight away.
    const std::function<void()> run = std::exchange(m_noticeRun, nullptr);
    dismissNotice();
    run();
}

void Feedback::dismissNotice()
{
    m_noticeTimer.stop();
    // An action is only for the notice it came with.
    m_noticeRun = nullptr;
    if (!m_noticeVisible)
        return;
    m_noticeVisible = false;
    Q_EMIT noticeChanged();
}

void Feedback::confirmDestructive(const QString &confirmLabel, const QString &message, const QString &title,
                                  std::function<void(bool)> answer)
{
    // The answer comes before this call returns. This also lets detachHost empty the queue, as a
    // question asked from within an answer is not appended.
    if (!hasHost()) {
        if (answer)
            answer(false);
        return;
    }
    m_confirms.append({title, message, confirmLabel, std::move(answer)});
    // Hosts see just the first entry, so a request that joins behind it changes nothing for them
    // yet.
    if (m_confirms.size() == 1)
        Q_EMIT confirmChanged();
}

void Feedback::confirmDestructive(const QString &confirmLabel, const QString &message, const QString &title,
                                  const QJSValue &answer)
{
    confirmDestructive(confirmLabel, message, title, [answer](bool confirmed) {
        if (answer.isCallable())
            QJSValue(answer).call({QJSValue(confirmed)});
    });
}

void Feedback::answerConfirm(bool confirmed)
{
    if (m_confirms.isEmpty())
        return;
    // Removed before the signal, so that hosts read the next question, or none, when they react.
    const Confirm done = m_confirms.takeFirst();
    Q_EMIT confirmChanged();
    if (done.answer)
        done.answer(confirmed);
}

} // namespace corvanel
