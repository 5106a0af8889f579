/*
 * Supplies UTC time and timer waits whose length a subclass can scale.
 */
#include "core/clock.h"

#include <qcoro/qcorotimer.h>

namespace corvanel {

QDateTime Clock::now() const
{
    return QDateTime::currentDateTimeUtc();
}

QCoro::Task<> Clock::sleepFor(std::chrono::milliseconds d)
{
    // Noted unscaled: 3000 ms at scale 0.5 is recorded as 3000 but lasts 1500.
    noteWait(d);
    co_await QCoro::sleepFor(scaled(d));
}

Clock &Clock::system()
{
    static Clock clock;
    return clock;
}

std::chrono::milliseconds ManualClock::scaled(std::chrono::milliseconds d) const
{
    // The cast drops fractions: 5 ms at 0.5 gives 2.
    return std::chrono::milliseconds(qint64(double(d.count()) * m_scale));
}

} // namespace corvanel
