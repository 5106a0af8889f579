// The calendar's month page on the C++ side: 3,000 posts of a client grouped by their day in the
// client's zone, and the 42 cells of the month with their chips, "+N more", dots and labels built from
// them. That is the work the calendar does each time its posts change or a page is shown. The figure is
// the median of 51 runs after one that is not counted; the target is under 5 ms.
//
// Measured on the 2-core build machine (RelWithDebInfo, shared with other builds), three runs:
// median 1.47, 1.54 and 2.07 ms (fastest about 1.0 ms), 126 chips on the page.

#include "features/calendar/calendar_rules.h"

#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace Qt::StringLiterals;
using namespace corvanel;

namespace {

const QString zone = u"America/New_York"_s;
const QDate month(2026, 3, 1);

// 3,000 posts of five clients over the weeks the month's query covers (from the 20th of February to
// the 14th of April), every status, with captions of a usual length.
QList<Post> monthPosts()
{
    static const QStringList statuses{u"scheduled"_s, u"published"_s, u"failed"_s, u"draft"_s};
    const QDateTime from(QDate(2026, 2, 20), QTime(5, 0), Qt::UTC);
    const qint64 span = from.secsTo(QDateTime(QDate(2026, 4, 14), QTime(4, 0), Qt::UTC));
    QList<Post> posts;
    for (int i = 0; i < 3000; ++i) {
        Post p;
        p.id = u"%1"_s.arg(i, 32, 16, QChar(u'0'));
        p.clientId = u"client-%1"_s.arg(i % 5);
        p.status = statuses.at(i % statuses.size());
        p.caption = u"Trail of the week %1: Aescher to Seealpsee.\nStart early, pack water #hiking"_s.arg(i);
        p.createdAt = Timestamp(from.addDays(-3));
        p.scheduledAt = Timestamp(from.addSecs(qint64(i) * span / 3000));
        posts.append(p);
    }
    return posts;
}

} // namespace

int main()
{
    const QList<Post> posts = monthPosts();
    QHash<QString, QString> colors;
    for (int c = 0; c < 5; ++c)
        colors.insert(u"client-%1"_s.arg(c), u"#3366%1"_s.arg(c * 11, 2, 10, QChar(u'0')));

    int chips = 0;
    const auto build = [&] {
        const QHash<QDate, QList<Post>> byDay = postsByDay(posts, zone);
        const CellContext context{.today = QDate(2026, 3, 4), .selected = QDate(2026, 3, 5), .byDay = &byDay,
                                  .clientColors = colors, .zone = zone, .chipLimit = monthChipLimit};
        const QList<DayCellView> cells = cellsFor(CalMode::Month, month, context);
        for (const DayCellView &cell : cells)
            chips += int(cell.chips.size());
        return cells.size();
    };

    constexpr int runs = 51;
    build();
    std::vector<double> ms;
    for (int r = 0; r < runs; ++r) {
        QElapsedTimer timer;
        timer.start();
        const qsizetype cells = build();
        ms.push_back(double(timer.nsecsElapsed()) / 1e6);
        if (cells != monthGridDays)
            return 1;
    }
    std::sort(ms.begin(), ms.end());
    std::printf("month page model, 3,000 posts grouped in %s and 42 cells laid out: median %.2f ms "
                "(fastest %.2f, slowest %.2f; target under 5 ms; %d chips per page)\n",
                qPrintable(zone), ms[runs / 2], ms.front(), ms.back(), chips / (runs + 1));
    return ms[runs / 2] < 5.0 ? 0 : 2;
}
