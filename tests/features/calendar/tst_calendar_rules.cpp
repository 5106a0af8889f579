// The calendar's rules on plain values: periods by page, where the layouts land, days in a client's
// zone, the day list and its now line, the new-post time, the month grid and what its cells show.
#include "features/calendar/calendar_rules.h"

#include "../posts/post_fixtures.h"

#include <QTest>

using namespace Qt::StringLiterals;
using namespace corvanel;
using postfixtures::at;
using postfixtures::utc;

// Checks the calendar's free functions on fixed dates and instants, passing today, now and the
// zone as arguments so that no result depends on the machine's clock. Most tests come in pairs: a
// data function fills a table of named rows, and the test of the same name fetches one row and
// compares it with what the rule returns. Posts are built by a small local helper over the shared
// fixture, then grouped by day, listed or turned into cells. The tests share no mutable state, so
// they can run in any order or alone.
Q_DECLARE_METATYPE(corvanel::CalMode)
Q_DECLARE_METATYPE(corvanel::Post)

namespace {

// Paris is an hour ahead of UTC in winter and two in summer, so a late UTC post falls on the next
// local day and both offsets can be met within one month.
const QString paris = u"Europe/Paris"_s;

// Builds on the shared fixture and replaces only the id, the client and, when given, the scheduled
// time. With nullopt the fixture's own value stays, and rows that pass it count on that being no
// schedule. The call inside is qualified because this function hides the fixture's function of the
// same name.
Post post(const QString &id, const QString &status, const std::optional<QString> &scheduled,
          const QString &clientId = u"c1"_s)
{
    Post p = postfixtures::post(status);
    p.id = id;
    p.clientId = clientId;
    if (scheduled)
        p.scheduledAt = at(*scheduled);
    return p;
}

// Reduces posts to their ids in list order, so a failed comparison shows the order rather than
// whole posts.
QStringList idsOf(const QList<Post> &posts)
{
    QStringList ids;
    for (const Post &p : posts)
        ids.append(p.id);
    return ids;
}

} // namespace

// Qt Test runs each private slot as a test, except those ending in _data, which it calls to fill
// the table for the slot with the rest of the name. A pair must therefore be renamed together. A
// slot without a data function, such as titlesAndHeadings, runs once.
class CalendarRulesTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void periodsByPage_data();
    void periodsByPage();
    void layoutsLandOnTheSelectedDay_data();
    void layoutsLandOnTheSelectedDay();
    void queryCoversThePeriodWithMargins_data();
    void queryCoversThePeriodWithMargins();
    void dayInTheZone_data();
    void dayInTheZone();
    void dayListAndNowLine_data();
    void dayListAndNowLine();
    void newPostTime_data();
    void newPostTime();
    void monthGrid_data();
    void monthGrid();
    void cellsByLayout_data();
    void cellsByLayout();
    void cellLabel_data();
    void cellLabel();
    void dayMarks_data();
    void dayMarks();
    void titlesAndHeadings();
    void whatCanMove_data();
    void whatCanMove();
    void movedKeepsTheTimeOfDay_data();
    void movedKeepsTheTimeOfDay();
    void refusedMoves_data();
    void refusedMoves();
};

// Page 1200 is the period holding today, and each page away is one week or one month. Week 1190 is
// ten pages back: Monday 23 March less 70 days gives 12 January. Weeks start on Monday, so with
// today on Sunday 29 March the home week still begins on the 23rd.
void CalendarRulesTest::periodsByPage_data()
{
    QTest::addColumn<QDate>("today");
    QTest::addColumn<int>("page");
    QTest::addColumn<CalMode>("mode");
    QTest::addColumn<QDate>("start");

    const QDate beforeDst(2026, 3, 25); // a Wednesday; Europe's clocks go forward on Sunday the 29th
    QTest::newRow("home week") << beforeDst << 1200 << CalMode::Week << QDate(2026, 3, 23);
    QTest::newRow("next week, across the change") << beforeDst << 1201 << CalMode::Week << QDate(2026, 3, 30);
    QTest::newRow("week ten back") << beforeDst << 1190 << CalMode::Week << QDate(2026, 1, 12);
    QTest::newRow("today a Sunday") << QDate(2026, 3, 29) << 1200 << CalMode::Week << QDate(2026, 3, 23);
    QTest::newRow("today a Monday") << QDate(2026, 3, 30) << 1200 << CalMode::Week << QDate(2026, 3, 30);
    QTest::newRow("week across the year end") << QDate(2026, 12, 30) << 1201 << CalMode::Week << QDate(2027, 1, 4);
    QTest::newRow("home month") << beforeDst << 1200 << CalMode::Month << QDate(2026, 3, 1);
    QTest::newRow("month across the year end") << QDate(2026, 12, 31) << 1201 << CalMode::Month << QDate(2027, 1, 1);
    // Thirteen pages back from March 2026: twelve reach March 2025 and one more reaches February,
    // so the year must be carried as well as the month.
    QTest::newRow("month back a year and more") << beforeDst << 1187 << CalMode::Month << QDate(2025, 2, 1);
}

// Goes both ways, from page to start and from start to page, so the two functions can't drift
// apart: a changed home page or week start has to be made in both.
void CalendarRulesTest::periodsByPage()
{
    // QFETCH finds the column by the variable's name and checks its type only at run time, so a
    // renamed or retyped column must be changed in both functions.
    QFETCH(QDate, today);
    QFETCH(int, page);
    QFETCH(CalMode, mode);
    QFETCH(QDate, start);
    QCOMPARE(periodStartFor(mode, page, today), start);
    QCOMPARE(pageFor(mode, start, today), page);
}

void CalendarRulesTest::layoutsLandOnTheSelectedDay_data()
{
    QTest::addColumn<QDate>("selected");
    QTest::addColumn<int>("weekPage");
    QTest::addColumn<int>("monthPage");

    // Today is Wednesday 4 March 2026.
    QTest::newRow("today") << QDate(2026, 3, 4) << 1200 << 1200;
    // Sunday 8 March belongs to the week of Monday 2 March, so it stays on the home page. Counting
    // weeks from Sunday would put it on 1201.
    QTest::newRow("the week's Sunday") << QDate(2026, 3, 8) << 1200 << 1200;
    QTest::newRow("three weeks ahead") << QDate(2026, 3, 25) << 1203 << 1200;
    // The two layouts count apart: 2 April lies in the week of 30 March, four weeks after that of
    // 2 March, but only one month ahead.
    QTest::newRow("next month") << QDate(2026, 4, 2) << 1204 << 1201;
    // Monday 29 December 2025 is 63 days before 2 March, hence nine pages back to 1191. December
    // is three months before March, hence 1197.
    QTest::newRow("last year") << QDate(2025, 12, 31) << 1191 << 1197;
}

// Switching layout must keep the selected day in view, so the page is found for a day anywhere in
// its period, not just for the period's first day.
void CalendarRulesTest::layoutsLandOnTheSelectedDay()
{
    QFETCH(QDate, selected);
    QFETCH(int, weekPage);
    QFETCH(int, monthPage);
    const QDate today(2026, 3, 4);
    QCOMPARE(pageFor(CalMode::Week, selected, today), weekPage);
    QCOMPARE(pageFor(CalMode::Month, selected, today), monthPage);
    // Turns the page back into its period and checks that the selected day is inside. The week is
    // half open: the next Monday no longer belongs to it.
    const QDate monday = weekStartFor(weekPage, today);
    QVERIFY(monday <= selected && selected < monday.addDays(7));
    const QDate month = monthFor(monthPage, today);
    QCOMPARE(QDate(selected.year(), selected.month(), 1), month);
}

// In these rows a month runs from midnight on the 20th of the month before to midnight on the 14th
// of the month after, which takes in the neighbouring days the grid shows. A week gets one more
// week on each side: 16 March to 6 April for the week of the 23rd.
void CalendarRulesTest::queryCoversThePeriodWithMargins_data()
{
    QTest::addColumn<CalMode>("mode");
    QTest::addColumn<QDate>("start");
    QTest::addColumn<QString>("zone");
    QTest::addColumn<QDateTime>("from");
    QTest::addColumn<QDateTime>("to");

    // Midnight in Paris is 23:00 UTC the day before in winter and 22:00 in summer.
    QTest::newRow("month, across the change") << CalMode::Month << QDate(2026, 3, 1) << paris
                                              << utc(u"2026-02-19T23:00:00Z"_s) << utc(u"2026-04-13T22:00:00Z"_s);
    QTest::newRow("month across the year end") << CalMode::Month << QDate(2027, 1, 1) << u"UTC"_s
                                               << utc(u"2026-12-20T00:00:00Z"_s) << utc(u"2027-02-14T00:00:00Z"_s);
    // The bounds lie on either side of the clock change, so each needs its own offset: 16 March
    // 00:00 is 23:00 UTC the day before, while 6 April 00:00 is 22:00 UTC the day before.
    QTest::newRow("week") << CalMode::Week << QDate(2026, 3, 23) << paris << utc(u"2026-03-15T23:00:00Z"_s)
                          << utc(u"2026-04-05T22:00:00Z"_s);
}

// Besides the range, pins the rest of the query: one client, no status filter, ascending order and
// a limit of 3000. These don't vary with the layout, the period or the zone.
void CalendarRulesTest::queryCoversThePeriodWithMargins()
{
    QFETCH(CalMode, mode);
    QFETCH(QDate, start);
    QFETCH(QString, zone);
    QFETCH(QDateTime, from);
    QFETCH(QDateTime, to);
    const PostQuery query = calendarQuery(mode, start, u"c1"_s, zone);
    QCOMPARE(query.from, std::optional(Timestamp(from)));
    QCOMPARE(query.to, std::optional(Timestamp(to)));
    QCOMPARE(query.clientId, std::optional(u"c1"_s));
    QVERIFY(query.statuses.isEmpty());
    QVERIFY(!query.descending);
    QCOMPARE(query.limit, 3000);
}

// The rows walk through the times a post can be placed by: its schedule, else its publishing time,
// else, for a failed post, its creation time. A draft without a schedule gets no day at all, which
// the table writes as an invalid QDate.
void CalendarRulesTest::dayInTheZone_data()
{
    QTest::addColumn<Post>("post");
    QTest::addColumn<QString>("zone");
    QTest::addColumn<QDate>("day");

    QTest::newRow("23:30 UTC, a zone an hour ahead: the next day")
        << post(u"a"_s, u"scheduled"_s, u"2026-03-04T23:30:00Z"_s) << paris << QDate(2026, 3, 5);
    QTest::newRow("same instant in UTC") << post(u"a"_s, u"scheduled"_s, u"2026-03-04T23:30:00Z"_s) << u"UTC"_s
                                         << QDate(2026, 3, 4);
    // New York is five hours behind UTC on this date, so 03:30 UTC on the 5th is 22:30 on the 4th.
    QTest::newRow("a zone behind: the day before")
        << post(u"a"_s, u"scheduled"_s, u"2026-03-05T03:30:00Z"_s) << u"America/New_York"_s << QDate(2026, 3, 4);
    QTest::newRow("a draft with a time") << post(u"a"_s, u"draft"_s, u"2026-03-06T10:00:00Z"_s) << paris
                                         << QDate(2026, 3, 6);
    QTest::newRow("a draft without one") << post(u"a"_s, u"draft"_s, std::nullopt) << paris << QDate();
    // Published at 23:10 UTC on 2 March, which is 00:10 on the 3rd in Paris: the fallback time
    // goes through the zone just as a schedule does.
    Post published = post(u"a"_s, u"published"_s, std::nullopt);
    published.publishedAt = at(u"2026-03-02T23:10:00Z"_s);
    QTest::newRow("published without a schedule") << published << paris << QDate(2026, 3, 3);
    // Nothing is set here but the status, so 1 March comes from the fixture's own creation time.
    // Changing that default breaks this row.
    QTest::newRow("failed without either: created") << post(u"a"_s, u"failed"_s, std::nullopt) << paris
                                                    << QDate(2026, 3, 1);
}

void CalendarRulesTest::dayInTheZone()
{
    QFETCH(Post, post);
    QFETCH(QString, zone);
    QFETCH(QDate, day);
    // An empty optional becomes an invalid date, so one comparison serves both the rows with a day
    // and the row without.
    QCOMPARE(dayOf(post, zone).value_or(QDate()), day);
    const QHash<QDate, QList<Post>> byDay = postsByDay({post}, zone);
    // A post without a day must be left out of the map, not filed under an invalid date, so the
    // map is then empty.
    QCOMPARE(byDay.size(), day.isValid() ? 1 : 0);
}

// The position is the number of posts strictly earlier than now, with posts at 08:00, 10:00 and
// 16:00 UTC. At 12:00 two are earlier, giving 2. At 10:00 exactly only the first is, so the line
// goes above the post due now.
void CalendarRulesTest::dayListAndNowLine_data()
{
    QTest::addColumn<QDateTime>("now");
    QTest::addColumn<int>("position");

    QTest::newRow("two before, one after") << utc(u"2026-03-04T12:00:00Z"_s) << 2;
    QTest::newRow("before all") << utc(u"2026-03-04T07:00:00Z"_s) << 0;
    QTest::newRow("after all") << utc(u"2026-03-04T20:00:00Z"_s) << 3;
    QTest::newRow("at a post's time: not before it") << utc(u"2026-03-04T10:00:00Z"_s) << 1;
}

void CalendarRulesTest::dayListAndNowLine()
{
    QFETCH(QDateTime, now);
    QFETCH(int, position);
    // Has no schedule, so it can land between the other two only if its creation time is used for
    // sorting.
    Post created = post(u"created"_s, u"failed"_s, std::nullopt);
    created.createdAt = at(u"2026-03-04T10:00:00Z"_s);
    // As the query may give them: the day list sorts by scheduled time, else creation time.
    const QList<Post> day = dayList({post(u"late"_s, u"scheduled"_s, u"2026-03-04T16:00:00Z"_s), created,
                                     post(u"early"_s, u"published"_s, u"2026-03-04T08:00:00Z"_s)});
    QCOMPARE(idsOf(day), (QStringList{u"early"_s, u"created"_s, u"late"_s}));
    // nowLinePosition gets the list already sorted, as dayList returns it. Its result is an index
    // into that list, from 0 up to the list's size.
    QCOMPARE(nowLinePosition(day, now), position);
}

// A new post is proposed for 09:00 local time on the chosen day, and only if that is still ahead.
// In Paris in winter this is 08:00 UTC: at 07:59 it is offered, at 08:00 it no longer is. On 29
// March summer time already holds by nine, so the same local hour is 07:00 UTC.
void CalendarRulesTest::newPostTime_data()
{
    QTest::addColumn<QDate>("day");
    QTest::addColumn<QDateTime>("now");
    QTest::addColumn<QDateTime>("at");

    const QDateTime afternoon = utc(u"2026-03-04T14:00:00Z"_s);
    QTest::newRow("tomorrow: 09:00 in Paris") << QDate(2026, 3, 5) << afternoon << utc(u"2026-03-05T08:00:00Z"_s);
    QTest::newRow("today after nine: none") << QDate(2026, 3, 4) << afternoon << QDateTime();
    QTest::newRow("today before nine") << QDate(2026, 3, 4) << utc(u"2026-03-04T07:59:00Z"_s)
                                       << utc(u"2026-03-04T08:00:00Z"_s);
    QTest::newRow("at nine exactly: none") << QDate(2026, 3, 4) << utc(u"2026-03-04T08:00:00Z"_s) << QDateTime();
    QTest::newRow("yesterday: none") << QDate(2026, 3, 3) << afternoon << QDateTime();
    QTest::newRow("the day clocks go forward") << QDate(2026, 3, 29) << afternoon << utc(u"2026-03-29T07:00:00Z"_s);
}

void CalendarRulesTest::newPostTime()
{
    // The fetched variable named at hides the fixture function of that name here, so expected
    // instants are built in the data function.
    QFETCH(QDate, day);
    QFETCH(QDateTime, now);
    QFETCH(QDateTime, at);
    QCOMPARE(newPostTimeFor(day, paris, now).value_or(QDateTime()), at);
}

// Both months start at an extreme of the week: June 2026 on a Monday, with no leading days, and
// March on a Sunday, with six. The sixth row begins 35 days after the first cell, whether or not
// the month still reaches it.
void CalendarRulesTest::monthGrid_data()
{
    QTest::addColumn<QDate>("month");
    QTest::addColumn<QDate>("first");
    QTest::addColumn<QDate>("sixthRow");

    QTest::newRow("starts on a Monday") << QDate(2026, 6, 1) << QDate(2026, 6, 1) << QDate(2026, 7, 6);
    // Six days of February lead; the month's last two days fill the sixth row's start.
    QTest::newRow("starts on a Sunday") << QDate(2026, 3, 1) << QDate(2026, 2, 23) << QDate(2026, 3, 30);
}

void CalendarRulesTest::monthGrid()
{
    QFETCH(QDate, month);
    QFETCH(QDate, first);
    QFETCH(QDate, sixthRow);
    // The grid is 42 days, six full weeks, for both months, so its height doesn't change from one
    // month to the next.
    const QList<QDate> days = monthGridFor(month);
    QCOMPARE(days.size(), 42);
    QCOMPARE(days.first(), first);
    QCOMPARE(days.at(35), sixthRow);
    QCOMPARE(days.last(), first.addDays(41));

    // An empty context carries no posts, so this checks the cells' dates and month flags alone.
    // For March 31 of the 42 cells must be flagged, and the first, 23 February, must not be.
    const QList<DayCellView> cells = cellsFor(CalMode::Month, month, CellContext{});
    const qsizetype inMonth =
        std::count_if(cells.begin(), cells.end(), [](const DayCellView &c) { return c.inMonth; });
    QCOMPARE(inMonth, qsizetype(month.daysInMonth()));
    QCOMPARE(cells.first().inMonth, first.month() == month.month());
}

void CalendarRulesTest::cellsByLayout_data()
{
    QTest::addColumn<CalMode>("mode");
    QTest::addColumn<int>("chips");
    QTest::addColumn<QString>("more");

    QTest::newRow("month: three chips and the rest counted") << CalMode::Month << 3 << u"+2 more"_s;
    QTest::newRow("week: every chip") << CalMode::Week << 5 << QString();
}

// Five posts of four known clients and one unknown on one day, the second failed.
void CalendarRulesTest::cellsByLayout()
{
    // The layout decides the chip limit and the period start, while the posts stay the same. Only
    // the chips and the overflow text may differ between the two rows; dots, failure mark and
    // label must not.
    QFETCH(CalMode, mode);
    QFETCH(int, chips);
    QFETCH(QString, more);

    const QDate day(2026, 3, 4);
    QList<Post> posts{
        post(u"p1"_s, u"scheduled"_s, u"2026-03-04T08:05:00Z"_s, u"c1"_s),
        post(u"p2"_s, u"failed"_s, u"2026-03-04T09:00:00Z"_s, u"c2"_s),
        post(u"p3"_s, u"scheduled"_s, u"2026-03-04T10:00:00Z"_s, u"c3"_s),
        post(u"p4"_s, u"scheduled"_s, u"2026-03-04T11:00:00Z"_s, u"gone"_s),
        post(u"p5"_s, u"scheduled"_s, u"2026-03-04T12:00:00Z"_s, u"c4"_s),
    };
    // The line break must become a space, since a chip's caption is expected on one line.
    posts[0].caption = u"Fresh bread\nevery morning"_s;
    // The context holds only a pointer to this map, so the map has to outlive the cellsFor call.
    // Its days are formed in the same zone the chips' times are shown in.
    const QHash<QDate, QList<Post>> byDay = postsByDay(posts, paris);
    const CellContext context{
        .today = day,
        .selected = day,
        .byDay = &byDay,
        .clientColors = {{u"c1"_s, u"#111111"_s}, {u"c2"_s, u"#222222"_s}, {u"c3"_s, u"#111111"_s},
                         {u"c4"_s, u"#444444"_s}},
        .zone = paris,
        .chipLimit = mode == CalMode::Month ? monthChipLimit : weekChipLimit,
    };
    const QList<DayCellView> cells = cellsFor(mode, mode == CalMode::Month ? QDate(2026, 3, 1) : QDate(2026, 3, 2), context);
    const auto found = std::find_if(cells.begin(), cells.end(), [&](const DayCellView &c) { return c.date == day; });
    // QVERIFY leaves the test on failure, so the iterator is dereferenced below only when the day
    // was found.
    QVERIFY(found != cells.end());
    const DayCellView &cell = *found;

    QCOMPARE(cell.chips.size(), chips);
    QCOMPARE(cell.moreText, more);
    // Distinct colours in order of first appearance; the unknown client adds none.
    QCOMPARE(cell.dots, (QStringList{u"#111111"_s, u"#222222"_s, u"#444444"_s}));
    // One failed post among the five is enough to mark the whole cell, and the chip at index 1
    // must carry the mark too.
    QVERIFY(cell.failed);
    // Chips are held as variants, so each is taken out by type. The first post's 08:05 UTC shows
    // as 09:05 in Paris.
    const MiniChipView first = cell.chips.first().value<MiniChipView>();
    QCOMPARE(first.time, u"09:05"_s);
    QCOMPARE(first.caption, u"Fresh bread every morning"_s);
    QCOMPARE(first.clientColor, u"#111111"_s);
    QVERIFY(cell.chips.at(1).value<MiniChipView>().failed);
    // The label counts all five posts in both layouts, including the two the month cell shows only
    // as "+2 more".
    QCOMPARE(cell.accessibleLabel, u"Wednesday, March 4, 5 posts, one failed"_s);
}

// With no posts the label is the date alone, not "0 posts". One post takes the singular, and the
// failure note comes after the count.
void CalendarRulesTest::cellLabel_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<bool>("failed");
    QTest::addColumn<QString>("label");

    QTest::newRow("no post") << 0 << false << u"Wednesday, March 4"_s;
    QTest::newRow("one") << 1 << false << u"Wednesday, March 4, 1 post"_s;
    QTest::newRow("two") << 2 << false << u"Wednesday, March 4, 2 posts"_s;
    QTest::newRow("two, one failed") << 2 << true << u"Wednesday, March 4, 2 posts, one failed"_s;
}

void CalendarRulesTest::cellLabel()
{
    QFETCH(int, count);
    QFETCH(bool, failed);
    QFETCH(QString, label);
    QCOMPARE(dayCellLabel(QDate(2026, 3, 4), count, failed), label);
}

// A cell gets one mark though several conditions may hold, so the rows fix their precedence:
// selected first, then today, then whether the day is in the month. A selected day outside the
// month is thus Selected, not OutsideMonth.
void CalendarRulesTest::dayMarks_data()
{
    QTest::addColumn<bool>("selected");
    QTest::addColumn<bool>("today");
    QTest::addColumn<bool>("inMonth");
    QTest::addColumn<CalendarDay::Mark>("mark");

    QTest::newRow("selected today") << true << true << true << CalendarDay::Mark::SelectedToday;
    QTest::newRow("selected outside the month") << true << false << false << CalendarDay::Mark::Selected;
    QTest::newRow("today") << false << true << true << CalendarDay::Mark::Today;
    QTest::newRow("in month") << false << false << true << CalendarDay::Mark::InMonth;
    QTest::newRow("outside the month") << false << false << false << CalendarDay::Mark::OutsideMonth;
}

void CalendarRulesTest::dayMarks()
{
    QFETCH(bool, selected);
    QFETCH(bool, today);
    QFETCH(bool, inMonth);
    QFETCH(CalendarDay::Mark, mark);
    QCOMPARE(dayMarkFor(selected, today, inMonth), mark);
}

void CalendarRulesTest::titlesAndHeadings()
{
    QCOMPARE(periodTitle(CalMode::Month, QDate(2026, 3, 1)), u"March 2026"_s);
    // The week runs over a month end, so both ends name their month: 30 March plus six days is 5
    // April.
    QCOMPARE(periodTitle(CalMode::Week, QDate(2026, 3, 30)), u"Mar 30 – Apr 5"_s);
    // Today's heading replaces the date and names the zone by its city, taken from Europe/Paris.
    // The next line covers another day with an empty zone, which gives the plain date.
    QCOMPARE(dayHeading(QDate(2026, 3, 4), QDate(2026, 3, 4), paris), u"Today · Paris time"_s);
    QCOMPARE(dayHeading(QDate(2026, 3, 3), QDate(2026, 3, 4), QString()), u"Tuesday, March 3"_s);
    QCOMPARE(emptyDayText(true), u"Nothing scheduled today. Tap New post to plan one."_s);
    QCOMPARE(emptyDayText(false), u"Nothing on this day."_s);
    // The labels begin on Monday, in step with the first column of the month grid.
    QCOMPARE(weekdayLabels(), (QStringList{u"MON"_s, u"TUE"_s, u"WED"_s, u"THU"_s, u"FRI"_s, u"SAT"_s, u"SUN"_s}));
}

// Both the status and the time count. A draft can move only if it has a time, since a move keeps
// the time of day and needs one to keep. Publishing and published posts stay put even with a time.
void CalendarRulesTest::whatCanMove_data()
{
    QTest::addColumn<Post>("post");
    QTest::addColumn<bool>("movable");

    const QString when = u"2026-03-06T09:00:00Z"_s;
    QTest::newRow("scheduled") << post(u"a"_s, u"scheduled"_s, when) << true;
    QTest::newRow("failed") << post(u"a"_s, u"failed"_s, when) << true;
    QTest::newRow("a draft with a time") << post(u"a"_s, u"draft"_s, when) << true;
    QTest::newRow("a draft without one") << post(u"a"_s, u"draft"_s, std::nullopt) << false;
    QTest::newRow("publishing") << post(u"a"_s, u"publishing"_s, when) << false;
    QTest::newRow("published") << post(u"a"_s, u"published"_s, when) << false;
}

void CalendarRulesTest::whatCanMove()
{
    QFETCH(Post, post);
    QFETCH(bool, movable);
    QCOMPARE(canMove(post), movable);
}

// What is kept is the local clock time, not the UTC one: 10:15 in Paris is 09:15 UTC before the
// change and 08:15 after it, so a move across it shifts the instant by an hour either way.
void CalendarRulesTest::movedKeepsTheTimeOfDay_data()
{
    QTest::addColumn<QString>("scheduled");
    QTest::addColumn<QDate>("day");
    QTest::addColumn<QDateTime>("at");

    // Paris goes from 02:00 CET to 03:00 CEST on Sunday 29 March 2026.
    QTest::newRow("10:15 CET to 10:15 CEST") << u"2026-03-28T09:15:00Z"_s << QDate(2026, 3, 30)
                                             << utc(u"2026-03-30T08:15:00Z"_s);
    // The post's local time is 02:30, which doesn't exist on 29 March. The result is 01:30 UTC,
    // shown as 03:30 in summer time, so the move still gives a valid time.
    QTest::newRow("into the skipped hour: past the change") << u"2026-03-27T01:30:00Z"_s << QDate(2026, 3, 29)
                                                            << utc(u"2026-03-29T01:30:00Z"_s);
    QTest::newRow("back across the change") << u"2026-03-30T08:15:00Z"_s << QDate(2026, 3, 27)
                                            << utc(u"2026-03-27T09:15:00Z"_s);
    QTest::newRow("seconds kept") << u"2026-03-05T09:00:30Z"_s << QDate(2026, 3, 9) << utc(u"2026-03-09T09:00:30Z"_s);
}

void CalendarRulesTest::movedKeepsTheTimeOfDay()
{
    QFETCH(QString, scheduled);
    QFETCH(QDate, day);
    QFETCH(QDateTime, at);
    QCOMPARE(movedTime(post(u"a"_s, u"scheduled"_s, scheduled), day, paris).value_or(QDateTime()), at);
}

// An empty refusal means the move is allowed. The rows separate the two reasons: a time already
// gone on the current day, and a day that has passed.
void CalendarRulesTest::refusedMoves_data()
{
    QTest::addColumn<QDate>("day");
    QTest::addColumn<QDateTime>("at");
    QTest::addColumn<QString>("refusal");

    // Today is 4 March, now 14:00 UTC.
    QTest::newRow("tomorrow") << QDate(2026, 3, 5) << utc(u"2026-03-05T08:00:00Z"_s) << QString();
    QTest::newRow("later today") << QDate(2026, 3, 4) << utc(u"2026-03-04T16:00:00Z"_s) << QString();
    QTest::newRow("earlier today") << QDate(2026, 3, 4) << utc(u"2026-03-04T08:00:00Z"_s)
                                   << u"That time has already passed today."_s;
    // 3 March 16:00 is also earlier than now, so both reasons would fit. The expected text shows
    // that the day is judged before the time.
    QTest::newRow("yesterday") << QDate(2026, 3, 3) << utc(u"2026-03-03T16:00:00Z"_s)
                               << u"Posts can't be moved to a day that has passed."_s;
}

void CalendarRulesTest::refusedMoves()
{
    QFETCH(QDate, day);
    QFETCH(QDateTime, at);
    QFETCH(QString, refusal);
    QCOMPARE(moveRefusal(day, QDate(2026, 3, 4), at, utc(u"2026-03-04T14:00:00Z"_s)), refusal);
}

// These rules need no window, so the guiless main is enough and the test runs without a display.
// The moc file is included below because the class with Q_OBJECT is defined in this source file,
// not in a header.
QTEST_GUILESS_MAIN(CalendarRulesTest)
#include "tst_calendar_rules.moc"
