#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>

#include <chrono>

namespace corvanel {

// The short texts that screens show for instants, durations and amounts, in United States English.
// Instants are UTC; a zone is an IANA name as the server gives it for a client ("Europe/London").
// Zones are looked up in the zone database that ships with the program (zone_database.h), the same on
// every platform. An empty zone name stands for the machine's own zone; so does a name the database
// does not know, which is reported on the debug console.
// Functions that depend on the present moment take it as `now` (from the injected Clock).

// The date and time patterns the screens use, each with its en-US output for Wednesday 4 March 2026,
// 14:30:05.
enum class DatePattern {
    MonthDay, // Mar 4
    MonthYear, // March 2026
    WeekdayMonthDay, // Wednesday, March 4
    MonthDayYear, // Mar 4, 2026
    HourMinute, // 14:30 (24-hour, two-digit hours)
    Weekday, // Wed
    DayMonth, // 4 Mar
    WeekdayDayMonth, // Wed 4 Mar
    WeekdayDayMonthYear, // Wed 4 Mar 2026
    DayMonthTime, // 4 Mar, 14:30
    TimeWithSeconds, // 2:30:05 PM
    MonthName, // March
    CompactDate, // 20260304
    CompactDateTime, // 20260304-1430
    IsoDate, // 2026-03-04
    IsoMonth, // 2026-03
};

// Formats the wall-clock fields of `local` (already in the zone it is to be shown in).
QString formatPattern(const QDateTime &local, DatePattern pattern);
// Formats a calendar date (at midnight, for the patterns that show a time).
QString formatPattern(QDate date, DatePattern pattern);

// The instant as a date and time in the zone.
QDateTime inZone(const QDateTime &instant, const QString &zone);

// The instant (UTC) at which the wall-clock time occurs in the zone, seconds zero. A time that the
// zone skips when its clocks go forward is taken as that long after the change (02:30 on a day that
// jumps from 02:00 to 03:00 is 03:30). An impossible date or time gives an invalid QDateTime.
QDateTime fromZone(const QString &zone, int year, int month, int day, int hour, int minute);

// The part after the last "/" with "_" as spaces: "America/New_York" gives "New York".
QString shortZone(const QString &zone);

// "Today", "Tomorrow", "Yesterday" (calendar days in the zone) or a short date such as "Mon 3 Mar",
// with the year when it is not the present year in the zone ("Mon 3 Mar 2025").
QString formatDay(const QDateTime &instant, const QString &zone, const QDateTime &now);

// The time of day in the zone, 24-hour: "09:05".
QString formatTime(const QDateTime &instant, const QString &zone);

// formatDay and formatTime joined by ", ": "Today, 09:05".
QString formatWhen(const QDateTime &instant, const QString &zone, const QDateTime &now);

// How long ago: "just now" under a minute (and for the future), then "5 min ago", "3 h ago", "2 d ago".
QString formatRelative(const QDateTime &instant, const QDateTime &now);

// Hours and minutes, seconds dropped: "0 min", "45 min", "2 h", "1 h 5 min". A negative duration
// (start and end from clocks that disagree) shows as "0 min".
QString formatDuration(std::chrono::milliseconds duration);

// "$" and the amount with 3 decimals below 1 and 2 otherwise: "$0.004", "$12.30".
QString formatUsd(double amount);

} // namespace corvanel
