/*
 * Turns the clock's present instant into text through refresh, which the timer, a new zone, a new
 * clock and a restart all run and which signals only when the text differs.
 */
#include "core/widgets/now_clock.h"

#include "core/format.h"

namespace corvanel {

NowClock::NowClock(QObject *parent) : QObject(parent)
{
    m_timer.setInterval(kRefreshMs);
    connect(&m_timer, &QTimer::timeout, this, &NowClock::refresh);
    m_timer.start();
    refresh();
}

void NowClock::setTimezone(const QString &zone)
{
    if (zone == m_zone)
        return;
    m_zone = zone;
    refresh();
    // The zone property notifies through this signal too, so it goes out even when the text stayed
    // the same.
    Q_EMIT textChanged();
}

void NowClock::setRunning(bool running)
{
    if (running == m_timer.isActive())
        return;
    if (running) {
        refresh();
        m_timer.start();
    } else {
        m_timer.stop();
    }
    Q_EMIT runningChanged();
}

void NowClock::setClock(const Clock *clock)
{
    m_clock = clock;
    refresh();
}

void NowClock::refresh()
{
    const QString text = formatTime(m_clock->now(), m_zone);
    if (text == m_text)
        return;
    m_text = text;
    Q_EMIT textChanged();
}

} // namespace corvanel
