/*
 * Turns pager pages into periods, periods into post queries, and the resulting posts into day
 * cells, day lists and move decisions. periodStartFor gives the start date that calendarQuery,
 * periodTitle and cellsFor take, and pageFor goes the other way. postsByDay sorts posts into days,
 * and dayCellFor reads that hash through CellContext, which only borrows it. Today, now and the
 * zone come in as arguments, so a caller has to pass the same zone for queries, grouping and
 * moves, or their days disagree.
 */
#include "features/calendar/calendar_rules.h"

#include "core/format.h"
#include "core/post_status.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace corvanel {

namespace {

QDateTime midnightIn(const QString &zone, QDate day)
{
    return fromZone(zone, day.year(), day.month(), day.day(), 0, 0);
}

bool isFailed(const Post &post)
{
    return postStatusOf(post.status) == PostStatus::Failed;
}

} // namespace

// Qt counts Monday as 1 and Sunday as 7, so a Monday stays put and a Sunday goes back six days.
// Wednesday, March 4, 2026 moves by 1 - 3 = -2 days to March 2.
QDate mondayOnOrBefore(QDate day)
{
    return day.addDays(1 - day.dayOfWeek());
}

QDate weekStartFor(int page, QDate today)
{
    // The widening to qint64 comes before the multiplication, so the count of days is not computed
    // in int.
    return mondayOnOrBefore(today).addDays(qint64(page - calendarHomePage) * 7);
}

QDate monthFor(int page, QDate today)
{
    // Counting starts from the 1st because addMonths clamps a day the target month lacks; from the
    // 31st it could land on the 28th.
    return QDate(today.year(), today.month(), 1).addMonths(page - calendarHomePage);
}

QDate periodStartFor(CalMode mode, int page, QDate today)
{
    return mode == CalMode::Month ? monthFor(page, today) : weekStartFor(page, today);
}

int pageFor(CalMode mode, QDate day, QDate today)
{
    // From November 2025 to February 2026 this gives 1200 + 12 + (2 - 11) = 1203, three pages on.
    if (mode == CalMode::Month)
        return calendarHomePage + (day.year() - today.year()) * 12 + (day.month() - today.month());
    // Both are Mondays, so the difference is a whole number of weeks.
    return calendarHomePage + int(mondayOnOrBefore(today).daysTo(mondayOnOrBefore(day)) / 7);
}

PostQuery calendarQuery(CalMode mode, QDate start, const std::optional<QString> &clientId, const QString &zone)
{
    QDate from;
    QDate to;
    if (mode == CalMode::Month) {
        // For March 2026 the bounds are February 20 and April 14. The grid begins at most six days
        // before the 1st, so never before the 23rd, and its leading days lie inside the margin.
        const QDate before = start.addMonths(-1);
        const QDate after = start.addMonths(1);
        from = QDate(before.year(), before.month(), 20);
        to = QDate(after.year(), after.month(), 14);
    } else {
        from = start.addDays(-7);
        to = start.addDays(14);
    }
    return PostQuery{
        .clientId = clientId,
        .statuses = QString(),
        .from = Timestamp(midnightIn(zone, from)),
        .to = Timestamp(midnightIn(zone, to)),
        .descending = false,
        .limit = calendarQueryLimit,
    };
}

PostQuery dayQuery(QDate day, const std::optional<QString> &clientId, const QString &zone)
{
    return PostQuery{
        .clientId = clientId,
        .statuses = QString(),
        .from = Timestamp(midnightIn(zone, day.addDays(-1))),
        .to = Timestamp(midnightIn(zone, day.addDays(2))),
        .descending = false,
        .limit = calendarQueryLimit,
    };
}

// The zone decides the date: 23:30 UTC on March 4 is already March 5 in Tokyo.
std::optional<QDate> dayOf(const Post &post, const QString &zone)
{
    if (!post.scheduledAt && postStatusOf(post.status) == PostStatus::Draft)
        return std::nullopt;
    const Timestamp when = post.scheduledAt.value_or(post.publishedAt.value_or(post.createdAt));
    return inZone(when.toDateTime(), zone).date();
}

QHash<QDate, QList<Post>> postsByDay(const QList<Post> &posts, const QString &zone)
{
    QHash<QDate, QList<Post>> byDay;
    // Posts without a day are dropped here. The rest keep the incoming order, which later decides
    // which posts get a cell's chips and dots.
    for (const Post &post : posts) {
        if (const std::optional<QDate> day = dayOf(post, zone))
            byDay[*day].append(post);
    }
    return byDay;
}

QList<Post> dayList(QList<Post> posts)
{
    // The list was taken by value, so sorting leaves the caller's list alone.
    std::stable_sort(posts.begin(), posts.end(), [](const Post &a, const Post &b) { return a.sortAt() < b.sortAt(); });
    return posts;
}

// The count is a row index only if the list is already ascending, as dayList returns it. A post
// exactly at `now` stays below the line: with 09:00, 12:00 and 15:00 at 12:00 the result is 1.
int nowLinePosition(const QList<Post> &dayList, const QDateTime &now)
{
    const Timestamp present(now);
    return int(std::count_if(dayList.begin(), dayList.end(), [&](const Post &p) { return p.sortAt() < present; }));
}

std::optional<QDateTime> newPostTimeFor(QDate day, const QString &zone, const QDateTime &now)
{
    const QDateTime at = fromZone(zone, day.year(), day.month(), day.day(), 9, 0);
    // At exactly 09:00 the moment already counts as passed.
    if (!at.isValid() || at <= now)
        return std::nullopt;
    return at;
}

bool canMove(const Post &post)
{
    if (!post.scheduledAt)
        return false;
    const std::optional<PostStatus> status = postStatusOf(post.status);
    return status == PostStatus::Scheduled || status == PostStatus::Failed || status == PostStatus::Draft;
}

std::optional<QDateTime> movedTime(const Post &post, QDate day, const QString &zone)
{
    if (!post.scheduledAt)
        return std::nullopt;
    const QTime time = inZone(post.scheduledAt->toDateTime(), zone).time();
    // Rebuilding from the wall clock, rather than adding whole days to the instant, keeps 14:30 at
    // 14:30 when the UTC offset differs between the two days. Only hour and minute go in here, so
    // the seconds are added back below.
    const QDateTime at = fromZone(zone, day.year(), day.month(), day.day(), time.hour(), time.minute());
    if (!at.isValid())
        return std::nullopt;
    return at.addSecs(time.second());
}

QString moveRefusal(QDate day, QDate today, const QDateTime &at, const QDateTime &now)
{
    // The day is checked first, so a past day gets its own message and the one about today is left
    // for a time earlier on the current day. `today` has to be the date in the zone `at` was built
    // in.
    if (day < today)
        return u"Posts can't be moved to a day that has passed."_s;
    if (at <= now)
        return u"That time has already passed today."_s;
    return QString();
}

QList<QDate> monthGridFor(QDate month)
{
    // March 2026 starts on a Sunday, so its grid runs from February 23 to April 5. The count stays
    // at 42 even for a month that would fit in fewer rows.
    const QDate first = mondayOnOrBefore(QDate(month.year(), month.month(), 1));
    QList<QDate> days;
    days.reserve(monthGridDays);
    for (int i = 0; i < monthGridDays; ++i)
        days.append(first.addDays(i));
    return days;
}

QList<QDate> weekRowFor(QDate monday)
{
    QList<QDate> days;
    days.reserve(7);
    for (int i = 0; i < 7; ++i)
        days.append(monday.addDays(i));
    return days;
}

QStringList weekdayLabels()
{
    QStringList labels;
    for (int day = 1; day <= 7; ++day)
        labels.append(formatPattern(QDate(2024, 1, day), DatePattern::Weekday).left(3).toUpper());
    return labels;
}

QString periodTitle(CalMode mode, QDate start)
{
    if (mode == CalMode::Month)
        return formatPattern(start, DatePattern::MonthYear);
    return formatPattern(start, DatePattern::MonthDay) + u" – "_s
           + formatPattern(start.addDays(6), DatePattern::MonthDay);
}

QString dayHeading(QDate day, QDate today, const QString &clientZone)
{
    QString heading = day == today ? u"Today"_s : formatPattern(day, DatePattern::WeekdayMonthDay);
    if (!clientZone.isEmpty())
        heading += u" · "_s + shortZone(clientZone) + u" time"_s;
    return heading;
}

QString emptyDayText(bool isToday)
{
    return isToday ? u"Nothing scheduled today. Tap New post to plan one."_s : u"Nothing on this day."_s;
}

QString dayCellLabel(QDate day, int postCount, bool failed)
{
    QString label = formatPattern(day, DatePattern::WeekdayMonthDay);
    if (postCount > 0)
        label += u", %1 post%2"_s.arg(postCount).arg(postCount == 1 ? QString() : u"s"_s);
    if (failed)
        label += u", one failed"_s;
    return label;
}

// `inMonth` counts only for a day that is neither selected nor today, so those two look the same
// in the margins of the grid.
CalendarDay::Mark dayMarkFor(bool selected, bool today, bool inMonth)
{
    using CalendarDay::Mark;
    if (selected)
        return today ? Mark::SelectedToday : Mark::Selected;
    if (today)
        return Mark::Today;
    return inMonth ? Mark::InMonth : Mark::OutsideMonth;
}

DayCellView dayCellFor(QDate day, bool inMonth, const CellContext &context)
{
    static const QList<Post> none;
    // value() returns a list by value, and binding it to a const reference keeps that temporary
    // alive until the function ends. A null hash gives a cell without posts.
    const QList<Post> &posts = context.byDay ? context.byDay->value(day, none) : none;

    DayCellView cell;
    cell.date = day;
    cell.dayNumber = day.day();
    cell.inMonth = inMonth;
    cell.today = day == context.today;
    cell.selected = day == context.selected;
    cell.mark = dayMarkFor(cell.selected, cell.today, inMonth);
    // The loop runs on after the dots are full because a later post can still set `failed`.
    // Clients that share a colour share one dot: red, blue, red, green, yellow gives red, blue,
    // green.
    for (const Post &post : posts) {
        const QString color = context.clientColors.value(post.clientId);
        if (!color.isEmpty() && !cell.dots.contains(color) && cell.dots.size() < cellDotLimit)
            cell.dots.append(color);
        cell.failed = cell.failed || isFailed(post);
    }
    // Five posts with a limit of 3 give three chips and "+2 more".
    const qsizetype shown = std::min<qsizetype>(posts.size(), context.chipLimit);
    for (qsizetype i = 0; i < shown; ++i) {
        const Post &post = posts.at(i);
        // The creation time is not used here, so a post that dayOf placed by its creation time has
        // a chip without a time.
        const std::optional<Timestamp> time = post.scheduledAt ? post.scheduledAt : post.publishedAt;
        QString caption = post.caption;
        caption.replace(u'\n', u' ');
        cell.chips.append(QVariant::fromValue(MiniChipView{
            .postId = post.id,
            .clientColor = context.clientColors.value(post.clientId),
            .time = time ? formatTime(time->toDateTime(), context.zone) : QString(),
            .caption = caption,
            .failed = isFailed(post),
            .movable = canMove(post),
        }));
    }
    if (posts.size() > shown)
        cell.moreText = u"+%1 more"_s.arg(posts.size() - shown);
    cell.accessibleLabel = dayCellLabel(day, int(posts.size()), cell.failed);
    return cell;
}

QList<DayCellView> cellsFor(CalMode mode, QDate start, const CellContext &context)
{
    QList<DayCellView> cells;
    if (mode == CalMode::Month) {
        // Comparing month numbers without the year is enough, since 42 days reach only into the
        // neighbouring months.
        for (const QDate day : monthGridFor(start))
            cells.append(dayCellFor(day, day.month() == start.month(), context));
    } else {
        // A week may cross into another month, but its days all count as inside the period, so
        // none is drawn faint.
        for (const QDate day : weekRowFor(start))
            cells.append(dayCellFor(day, true, context));
    }
    return cells;
}

} // namespace corvanel
