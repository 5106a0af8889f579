#pragma once

#include "data/models.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace corvanel {

// The calendar's two layouts, in the order its segmented control shows them.
enum class CalMode
{
    Month,
    Week
};

// The pager's page of the period that holds today. Pages before and after it are the periods before
// and after, so the pager can move far either way from where it starts.
inline constexpr int calendarHomePage = 1200;
// Rows of the month grid's six weeks.
inline constexpr int monthGridDays = 42;
// Chips a wide cell shows before "+N more".
inline constexpr int monthChipLimit = 3;
inline constexpr int weekChipLimit = 6;
// Client dots a narrow cell shows.
inline constexpr int cellDotLimit = 3;
// The most posts the calendar's query lists.
inline constexpr int calendarQueryLimit = 3000;

// Periods are calendar dates, never instants, so a daylight-saving change cannot move a week's Monday
// or a month's first day.
// The Monday on or before `day`.
QDate mondayOnOrBefore(QDate day);
// The Monday of the week `page − calendarHomePage` weeks after the week of `today`.
QDate weekStartFor(int page, QDate today);
// The first day of the month `page − calendarHomePage` months after the month of `today`.
QDate monthFor(int page, QDate today);
// The first day of the page's period: its month's first day or its week's Monday.
QDate periodStartFor(CalMode mode, int page, QDate today);
// The page of the period that holds `day`.
int pageFor(CalMode mode, QDate day, QDate today);

// The posts the calendar watches while it shows the period that starts at `start`: every status, in
// time order, with margins so that the neighbouring pages have their posts while they slide in (from
// the 20th of the month before to the 14th of the month after; a week from the Monday before to the
// Monday after next), midnight in the zone. `clientId` absent: all clients. An empty zone is the
// machine's.
PostQuery calendarQuery(CalMode mode, QDate start, const std::optional<QString> &clientId, const QString &zone);

// The posts the selected day's list watches, apart from the shown period (the pager may have moved
// away from the day): a day either side of it, so that a post whose day comes from its publication
// time rather than the time it is listed by is there too. `dayOf` picks the day's own.
PostQuery dayQuery(QDate day, const std::optional<QString> &clientId, const QString &zone);

// The day a post belongs to in the zone: of its scheduled time, else its publication time, else its
// creation time. None for a draft without a time, which has no place in a calendar.
std::optional<QDate> dayOf(const Post &post, const QString &zone);
// The posts by day, each day's in the order given.
QHash<QDate, QList<Post>> postsByDay(const QList<Post> &posts, const QString &zone);

// The selected day's list: by scheduled time, else creation time, ascending (ties keep their order).
QList<Post> dayList(QList<Post> posts);
// Where the now line goes in a day list: after the posts whose time lies before `now`.
int nowLinePosition(const QList<Post> &dayList, const QDateTime &now);

// The moment "New post on …" presets: 09:00 of the day in the zone. None when that moment is not later
// than `now`, so a past day opens the composer without a time.
std::optional<QDateTime> newPostTimeFor(QDate day, const QString &zone, const QDateTime &now);

// A post can be dragged to another day when it has a time and its status lets the time change:
// scheduled, failed, or a draft with a time.
bool canMove(const Post &post);
// The post's scheduled instant moved to `day` at the same time of day in the zone. A time the clocks
// skip on that day lands as far past the change as it lay past its start. None without a time.
std::optional<QDateTime> movedTime(const Post &post, QDate day, const QString &zone);
// Why a move to `at` (on `day`) is refused, or an empty text when it is not: nothing moves to a day
// that has passed, nor to a time of today that has.
QString moveRefusal(QDate day, QDate today, const QDateTime &at, const QDateTime &now);

// The month grid's 42 days from the Monday on or before the first of the month.
QList<QDate> monthGridFor(QDate month);
// The week row's seven days from the Monday.
QList<QDate> weekRowFor(QDate monday);

// The weekday header's labels, Monday first: "MON", "TUE", … (the locale's short names of 1 to 7
// January 2024, a Monday to a Sunday, cut to three letters).
QStringList weekdayLabels();

// "March 2026", or for a week "Mar 2 – Mar 8".
QString periodTitle(CalMode mode, QDate start);
// "Today", else "Tuesday, March 4"; with a client's zone followed by " · London time".
QString dayHeading(QDate day, QDate today, const QString &clientZone);
// The day list's text when the day has no post.
QString emptyDayText(bool isToday);
// "Wednesday, March 4", then ", 2 posts" when there are posts and ", one failed" when one failed.
QString dayCellLabel(QDate day, int postCount, bool failed);

// How a day's number is marked, most emphatic first.
namespace CalendarDay {
Q_NAMESPACE
QML_ELEMENT
enum class Mark
{
    SelectedToday, // a filled accent circle
    Selected, // a filled ink circle
    Today, // an accent number
    InMonth, // a plain number
    OutsideMonth, // a faint number
};
Q_ENUM_NS(Mark)
} // namespace CalendarDay
CalendarDay::Mark dayMarkFor(bool selected, bool today, bool inMonth);

// One post as a wide cell's chip.
struct MiniChipView
{
    Q_GADGET
    QML_ANONYMOUS
    Q_PROPERTY(QString postId MEMBER postId)
    // Empty when the client is unknown: no dot.
    Q_PROPERTY(QString clientColor MEMBER clientColor)
    // "09:30" of the scheduled, else published time; empty without either.
    Q_PROPERTY(QString time MEMBER time)
    // The caption on one line.
    Q_PROPERTY(QString caption MEMBER caption)
    Q_PROPERTY(bool failed MEMBER failed)
    // The chip can be dragged to another day.
    Q_PROPERTY(bool movable MEMBER movable)

public:
    QString postId{};
    QString clientColor{};
    QString time{};
    QString caption{};
    bool failed = false;
    bool movable = false;

    friend bool operator==(const MiniChipView &, const MiniChipView &) = default;
};

// Everything one day cell shows.
struct DayCellView
{
    Q_GADGET
    QML_ANONYMOUS
    Q_PROPERTY(QDate date MEMBER date)
    Q_PROPERTY(int dayNumber MEMBER dayNumber)
    Q_PROPERTY(bool inMonth MEMBER inMonth)
    Q_PROPERTY(bool today MEMBER today)
    Q_PROPERTY(bool selected MEMBER selected)
    Q_PROPERTY(corvanel::CalendarDay::Mark mark MEMBER mark)
    // The distinct colours of the day's clients, first three in order of first appearance (narrow).
    Q_PROPERTY(QStringList dots MEMBER dots)
    Q_PROPERTY(bool failed MEMBER failed)
    // The first chips of the day's posts (wide).
    Q_PROPERTY(QVariantList chips MEMBER chips)
    // "+2 more", or empty when every post has its chip.
    Q_PROPERTY(QString moreText MEMBER moreText)
    Q_PROPERTY(QString accessibleLabel MEMBER accessibleLabel)

public:
    QDate date{};
    int dayNumber = 0;
    bool inMonth = true;
    bool today = false;
    bool selected = false;
    CalendarDay::Mark mark = CalendarDay::Mark::InMonth;
    QStringList dots{};
    bool failed = false;
    QVariantList chips{};
    QString moreText{};
    QString accessibleLabel{};
};

// What a cell needs besides its day: today, the selected day, the posts by day, the clients' colours
// by id (a client that is not there adds no dot), the zone of the chips' times and the most chips.
struct CellContext
{
    QDate today{};
    QDate selected{};
    const QHash<QDate, QList<Post>> *byDay = nullptr;
    QHash<QString, QString> clientColors{};
    QString zone{};
    int chipLimit = monthChipLimit;
};

DayCellView dayCellFor(QDate day, bool inMonth, const CellContext &context);
// The cells of a page: the month grid's 42 or the week row's 7.
QList<DayCellView> cellsFor(CalMode mode, QDate start, const CellContext &context);

} // namespace corvanel
