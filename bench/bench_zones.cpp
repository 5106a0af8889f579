// The zone work of two screens, with the program's own zone database and, side by side in the same
// run, with the system's backend behind QTimeZone:
// - a month page: the calendar day, in the client's zone, of each of 3,000 posts;
// - the next free slot: the instants of three posting times on each of 90 days.
// Each figure is the median of several runs; the ratio is what the bundled database costs against
// the system's.

#include "core/format.h"

#include <QElapsedTimer>
#include <QTimeZone>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

using namespace Qt::StringLiterals;
using namespace corvanel;

namespace {

const QString zone = u"America/New_York"_s;
const QDateTime monthStart(QDate(2026, 3, 1), QTime(0, 0), Qt::UTC);
const QList<QTime> postingTimes{QTime(9, 0), QTime(12, 30), QTime(17, 0)};

double medianMicroseconds(const std::function<qint64()> &work)
{
    constexpr int runs = 15;
    std::vector<double> us;
    volatile qint64 sink = work(); // warm both caches once
    for (int r = 0; r < runs; ++r) {
        QElapsedTimer timer;
        timer.start();
        sink = sink + work();
        us.push_back(double(timer.nsecsElapsed()) / 1000.0);
    }
    std::sort(us.begin(), us.end());
    return us[runs / 2];
}

// 3,000 posts spread over the six weeks a month page shows, margins included.
std::vector<QDateTime> monthPosts()
{
    std::vector<QDateTime> posts;
    for (int i = 0; i < 3000; ++i)
        posts.push_back(monthStart.addSecs(-7 * 86400 + qint64(i) * 42 * 86400 / 3000 + (i * 7919) % 3600));
    return posts;
}

qint64 daysBundled(const std::vector<QDateTime> &posts)
{
    qint64 sum = 0;
    for (const QDateTime &p : posts)
        sum += inZone(p, zone).date().toJulianDay();
    return sum;
}

qint64 daysSystem(const std::vector<QDateTime> &posts, const QTimeZone &tz)
{
    qint64 sum = 0;
    for (const QDateTime &p : posts)
        sum += p.toTimeZone(tz).date().toJulianDay();
    return sum;
}

qint64 slotsBundled()
{
    qint64 sum = 0;
    const QDate first = inZone(monthStart, zone).date();
    for (int d = 0; d < 90; ++d) {
        const QDate day = first.addDays(d);
        for (const QTime &t : postingTimes)
            sum += fromZone(zone, day.year(), day.month(), day.day(), t.hour(), t.minute()).toSecsSinceEpoch();
    }
    return sum;
}

qint64 slotsSystem(const QTimeZone &tz)
{
    qint64 sum = 0;
    const QDate first = monthStart.toTimeZone(tz).date();
    for (int d = 0; d < 90; ++d) {
        const QDate day = first.addDays(d);
        for (const QTime &t : postingTimes)
            sum += QDateTime(day, t, tz).toSecsSinceEpoch();
    }
    return sum;
}

void report(const char *what, double bundled, double system)
{
    std::printf("%-34s bundled %8.1f us   system %8.1f us   ratio %.2f\n", what, bundled, system, bundled / system);
}

} // namespace

int main()
{
    const QTimeZone tz(zone.toLatin1());
    const std::vector<QDateTime> posts = monthPosts();
    if (daysBundled(posts) != daysSystem(posts, tz) || slotsBundled() != slotsSystem(tz)) {
        std::printf("the two backends disagree\n");
        return 1;
    }
    report("month page: day of 3,000 posts", medianMicroseconds([&] { return daysBundled(posts); }),
           medianMicroseconds([&] { return daysSystem(posts, tz); }));
    report("next free slot: 90 days x 3 times", medianMicroseconds(slotsBundled),
           medianMicroseconds([&] { return slotsSystem(tz); }));
    return 0;
}
