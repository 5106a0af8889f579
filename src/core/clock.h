#pragma once

#include <QDateTime>
#include <QList>

#include <chrono>

#include <qcoro/qcorotask.h>

namespace corvanel {

// The one source of "now" and of waiting, injected wherever time matters (retry waits, debounces,
// deadlines) so that tests can move time and shorten waits instead of sleeping for real.
class Clock
{
public:
    virtual ~Clock() = default;

    // Current instant in UTC.
    virtual QDateTime now() const;

    // How long a wait of `d` really lasts; a test clock shortens it.
    virtual std::chrono::milliseconds scaled(std::chrono::milliseconds d) const { return d; }

    // Waits `d` (scaled). Every call is also reported to noteWait, so tests can check the waits asked for.
    QCoro::Task<> sleepFor(std::chrono::milliseconds d);

    // The real clock, for production code.
    static Clock &system();

protected:
    virtual void noteWait(std::chrono::milliseconds) {}
};

// A clock for tests: "now" is set by hand and only moves when told to; waits last `scale` of what was
// asked (0 makes them end on the next turn of the event loop) and are recorded in order.
class ManualClock : public Clock
{
public:
    explicit ManualClock(QDateTime start = QDateTime::currentDateTimeUtc(), double scale = 0.0)
        : m_now(start.toUTC()), m_scale(scale)
    {
    }

    QDateTime now() const override { return m_now; }
    std::chrono::milliseconds scaled(std::chrono::milliseconds d) const override;

    void setNow(const QDateTime &t) { m_now = t.toUTC(); }
    void advance(std::chrono::milliseconds d) { m_now = m_now.addMSecs(d.count()); }
    void setScale(double scale) { m_scale = scale; }

    // Every wait asked for through sleepFor, in order.
    const QList<std::chrono::milliseconds> &waits() const { return m_waits; }
    void clearWaits() { m_waits.clear(); }

protected:
    void noteWait(std::chrono::milliseconds d) override { m_waits.append(d); }

private:
    QDateTime m_now;
    double m_scale;
    QList<std::chrono::milliseconds> m_waits;
};

} // namespace corvanel
