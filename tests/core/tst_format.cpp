/*
 * Checks the functions that turn instants, durations, amounts and zone names into the text a user
 * reads, and the conversion between an instant and a zone's wall clock. Most checks are
 * table-driven: a slot ending in _data fills rows, and Qt Test runs the slot named without that
 * ending once for each row. Instants are written in UTC and the current time is passed in as an
 * argument, so the expected texts do not depend on when the test runs.
 */
#include "core/format.h"

#include <QTest>
#include <QTimeZone>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using namespace corvanel;

// The test runs with TZ=Asia/Kolkata (UTC+05:30, no daylight saving), so the machine's zone, which
// stands in for an unknown zone, is recognisable in every result.

namespace {

// The strings passed in end in Z, so they are parsed as UTC. A mistyped string gives an invalid
// QDateTime, not an error.
QDateTime utc(const QString &iso)
{
    return QDateTime::fromString(iso, Qt::ISODate).toUTC();
}

} // namespace

class FormatTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void zones_data();
    void zones();
    void fromZoneSkippedTime();
    void fromZoneImpossibleDate();
    void shortZone_data();
    void shortZone();
    void when_data();
    void when();
    void relative_data();
    void relative();
    void duration_data();
    void duration();
    void usd_data();
    void usd();
    void patterns_data();
    void patterns();
    void calendarDate();
};

// Both directions between an instant and the wall-clock time of a zone.
void FormatTest::zones_data()
{
    // Column types must be exactly the types streamed below and fetched in zones(); Qt Test checks
    // them at run time, not at compile time.
    QTest::addColumn<QString>("zone");
    QTest::addColumn<QDateTime>("instant");
    QTest::addColumn<QString>("wallClock");
    // Seconds east of UTC, negative to the west: 19800 is 5 h 30 min.
    QTest::addColumn<int>("offset");

    QTest::newRow("utc") << u"UTC"_s << utc(u"2026-03-04T23:30:00Z"_s) << u"2026-03-04T23:30:00"_s << 0;
    QTest::newRow("one hour ahead crosses midnight")
        << u"Europe/Paris"_s << utc(u"2026-03-04T23:30:00Z"_s) << u"2026-03-05T00:30:00"_s << 3600;
    QTest::newRow("eight hours ahead")
        << u"Asia/Singapore"_s << utc(u"2026-03-04T20:00:00Z"_s) << u"2026-03-05T04:00:00"_s << 8 * 3600;
    QTest::newRow("new york before the spring change")
        << u"America/New_York"_s << utc(u"2025-03-09T06:59:00Z"_s) << u"2025-03-09T01:59:00"_s << -5 * 3600;
    // One minute after the row above, yet the wall clock goes from 01:59 to 03:00.
    QTest::newRow("new york after the spring change")
        << u"America/New_York"_s << utc(u"2025-03-09T07:00:00Z"_s) << u"2025-03-09T03:00:00"_s << -4 * 3600;
    QTest::newRow("empty zone is the machine's")
        << QString() << utc(u"2026-03-04T20:00:00Z"_s) << u"2026-03-05T01:30:00"_s << 19800;
    QTest::newRow("unknown zone is the machine's")
        << u"Mars/Olympus_Mons"_s << utc(u"2026-03-04T20:00:00Z"_s) << u"2026-03-05T01:30:00"_s << 19800;
    // A match that ignored case would give New York's 15:00 on 4 March instead.
    QTest::newRow("lower-case name is unknown")
        << u"america/new_york"_s << utc(u"2026-03-04T20:00:00Z"_s) << u"2026-03-05T01:30:00"_s << 19800;
    // A path that would lead to New York's file from the zone folder is not a zone name.
    QTest::newRow("path-like name is not looked up")
        << u"../zoneinfo/America/New_York"_s << utc(u"2026-03-04T20:00:00Z"_s) << u"2026-03-05T01:30:00"_s
        << 19800;
}

void FormatTest::zones()
{
    QFETCH(QString, zone);
    QFETCH(QDateTime, instant);
    QFETCH(QString, wallClock);
    QFETCH(int, offset);

    const QDateTime local = inZone(instant, zone);
    // Nineteen characters hold yyyy-MM-ddTHH:mm:ss; the cut drops a suffix such as Z or +01:00,
    // which the offset check covers.
    QCOMPARE(local.toString(Qt::ISODate).left(19), wallClock);
    QCOMPARE(local.offsetFromUtc(), offset);
    // QDateTime compares by instant, whatever the zone, so this shows that the conversion changed
    // the view and not the moment.
    QCOMPARE(local, instant);

    // The text has no offset, so it is parsed in the machine's zone and just its date and time
    // fields are used. With no daylight saving there, New York's 03:00 on the change day is not
    // shifted. Rows need zero seconds, because fromZone is given nothing finer than minutes.
    const QDateTime wall = QDateTime::fromString(wallClock, Qt::ISODate);
    const QDateTime back = fromZone(zone, wall.date().year(), wall.date().month(), wall.date().day(),
                                    wall.time().hour(), wall.time().minute());
    QCOMPARE(back, instant);
    // The comparison above ignores the time spec, so UTC is checked apart.
    QCOMPARE(back.timeSpec(), Qt::UTC);
}

void FormatTest::fromZoneSkippedTime()
{
    // New York jumps from 02:00 to 03:00 on 9 March 2025: 02:30 is read as 03:30 EDT.
    const QDateTime t = fromZone(u"America/New_York"_s, 2025, 3, 9, 2, 30);
    QVERIFY(t.isValid());
    // 03:30 at UTC-4 is 07:30 UTC.
    QCOMPARE(t, utc(u"2025-03-09T07:30:00Z"_s));
}

void FormatTest::fromZoneImpossibleDate()
{
    // Impossible input gives an invalid result: 30 February does not roll over to 2 March, nor
    // hour 24 to the next midnight.
    QVERIFY(!fromZone(u"UTC"_s, 2026, 2, 30, 9, 0).isValid());
    QVERIFY(!fromZone(u"UTC"_s, 2026, 3, 4, 24, 0).isValid());
}

void FormatTest::shortZone_data()
{
    QTest::addColumn<QString>("zone");
    QTest::addColumn<QString>("name");

    QTest::newRow("two parts") << u"America/New_York"_s << u"New York"_s;
    // The last part is wanted, with underscores as spaces; the middle part is dropped.
    QTest::newRow("three parts") << u"America/Argentina/Buenos_Aires"_s << u"Buenos Aires"_s;
    QTest::newRow("one part") << u"UTC"_s << u"UTC"_s;
    QTest::newRow("empty") << QString() << QString();
}

void FormatTest::shortZone()
{
    QFETCH(QString, zone);
    QFETCH(QString, name);
    // Qualified because the plain name would find this slot, which takes no arguments.
    QCOMPARE(corvanel::shortZone(zone), name);
}

void FormatTest::when_data()
{
    QTest::addColumn<QDateTime>("now");
    QTest::addColumn<QDateTime>("instant");
    QTest::addColumn<QString>("zone");
    QTest::addColumn<QString>("when");

    QTest::newRow("same day in utc")
        << utc(u"2026-03-04T12:00:00Z"_s) << utc(u"2026-03-04T23:30:00Z"_s) << u"UTC"_s << u"Today, 23:30"_s;
    // Same instants as the row above: in Paris 23:30 UTC is already 00:30 on 5 March, while now is
    // 13:00 on 4 March.
    QTest::newRow("next day in the client's zone")
        << utc(u"2026-03-04T12:00:00Z"_s) << utc(u"2026-03-04T23:30:00Z"_s) << u"Europe/Paris"_s
        << u"Tomorrow, 00:30"_s;
    QTest::newRow("next day eight hours ahead")
        << utc(u"2026-03-04T12:00:00Z"_s) << utc(u"2026-03-04T17:00:00Z"_s) << u"Asia/Singapore"_s
        << u"Tomorrow, 01:00"_s;
    QTest::newRow("yesterday")
        << utc(u"2025-03-03T12:00:00Z"_s) << utc(u"2025-03-02T09:05:00Z"_s) << u"UTC"_s << u"Yesterday, 09:05"_s;
    // From two calendar days away the weekday and date replace the word; the year is added when it
    // differs from the current one.
    QTest::newRow("two days ahead")
        << utc(u"2025-03-03T12:00:00Z"_s) << utc(u"2025-03-05T10:00:00Z"_s) << u"UTC"_s << u"Wed 5 Mar, 10:00"_s;
    QTest::newRow("two days back")
        << utc(u"2025-03-03T12:00:00Z"_s) << utc(u"2025-03-01T10:00:00Z"_s) << u"UTC"_s << u"Sat 1 Mar, 10:00"_s;
    QTest::newRow("next year, days away")
        << utc(u"2025-12-30T12:00:00Z"_s) << utc(u"2026-01-02T09:05:00Z"_s) << u"UTC"_s
        << u"Fri 2 Jan 2026, 09:05"_s;
    QTest::newRow("last year, days away")
        << utc(u"2026-01-01T12:00:00Z"_s) << utc(u"2025-12-29T18:00:00Z"_s) << u"UTC"_s
        << u"Mon 29 Dec 2025, 18:00"_s;
    // Now is 22:00 on 31 December 2025 in New York, so both dates fall in 2025 and no year is
    // shown, though in UTC the years differ.
    QTest::newRow("year decided in the client's zone")
        << utc(u"2026-01-01T03:00:00Z"_s) << utc(u"2025-12-29T18:00:00Z"_s) << u"America/New_York"_s
        << u"Mon 29 Dec, 13:00"_s;
    // 9 March 2025 has 23 hours in New York: calendar days, not 24-hour periods, decide.
    QTest::newRow("tomorrow across the spring change")
        << utc(u"2025-03-09T16:00:00Z"_s) << utc(u"2025-03-10T04:30:00Z"_s) << u"America/New_York"_s
        << u"Tomorrow, 00:30"_s;
    // The instants are 23 hours apart, from 00:30 EST to 00:30 EDT. Counting whole 24-hour periods
    // would give zero days.
    QTest::newRow("yesterday across the spring change")
        << utc(u"2025-03-10T04:30:00Z"_s) << utc(u"2025-03-09T05:30:00Z"_s) << u"America/New_York"_s
        << u"Yesterday, 00:30"_s;
    // 19:00 UTC is 00:30 the next day at UTC+05:30; falling back to UTC would give 19:00 today.
    QTest::newRow("unknown zone uses the machine's")
        << utc(u"2026-03-04T12:00:00Z"_s) << utc(u"2026-03-04T19:00:00Z"_s) << u"Nowhere/Town"_s
        << u"Tomorrow, 00:30"_s;
    QTest::newRow("empty zone uses the machine's")
        << utc(u"2026-03-04T12:00:00Z"_s) << utc(u"2026-03-04T19:00:00Z"_s) << QString() << u"Tomorrow, 00:30"_s;
}

void FormatTest::when()
{
    QFETCH(QDateTime, now);
    QFETCH(QDateTime, instant);
    QFETCH(QString, zone);
    QFETCH(QString, when);
    QCOMPARE(formatWhen(instant, zone, now), when);
}

void FormatTest::relative_data()
{
    QTest::addColumn<qint64>("agoMs");
    QTest::addColumn<QString>("text");

    // A negative age is an instant after now. The LL suffix makes the values match the qint64
    // column.
    QTest::newRow("future") << -3'600'000LL << u"just now"_s;
    QTest::newRow("now") << 0LL << u"just now"_s;
    QTest::newRow("59.999 s") << 59'999LL << u"just now"_s;
    QTest::newRow("60 s") << 60'000LL << u"1 min ago"_s;
    QTest::newRow("59 min 59 s") << 3'599'000LL << u"59 min ago"_s;
    QTest::newRow("1 h") << 3'600'000LL << u"1 h ago"_s;
    QTest::newRow("23 h 59 min") << 86'340'000LL << u"23 h ago"_s;
    QTest::newRow("24 h") << 86'400'000LL << u"1 d ago"_s;
    // Units are cut off, not rounded: one hour short of four days is still 3 d.
    QTest::newRow("3 d 23 h") << 3 * 86'400'000LL + 23 * 3'600'000LL << u"3 d ago"_s;
}

void FormatTest::relative()
{
    QFETCH(qint64, agoMs);
    QFETCH(QString, text);
    const QDateTime now = utc(u"2026-03-04T12:00:00Z"_s);
    QCOMPARE(formatRelative(now.addMSecs(-agoMs), now), text);
}

void FormatTest::duration_data()
{
    QTest::addColumn<qint64>("seconds");
    QTest::addColumn<QString>("text");

    QTest::newRow("zero") << 0LL << u"0 min"_s;
    QTest::newRow("59 s") << 59LL << u"0 min"_s;
    QTest::newRow("45 min") << 45 * 60LL << u"45 min"_s;
    QTest::newRow("60 min") << 60 * 60LL << u"1 h"_s;
    QTest::newRow("61 min") << 61 * 60LL << u"1 h 1 min"_s;
    // 26 hours less one second is 93599 s: hours run past 24 with no day unit, and the 59 seconds
    // are dropped.
    QTest::newRow("25 h 59 min 59 s") << 26 * 3600LL - 1 << u"25 h 59 min"_s;
    QTest::newRow("negative") << -61 * 60LL << u"0 min"_s;
}

void FormatTest::duration()
{
    QFETCH(qint64, seconds);
    QFETCH(QString, text);
    QCOMPARE(formatDuration(std::chrono::seconds(seconds)), text);
}

void FormatTest::usd_data()
{
    QTest::addColumn<double>("amount");
    QTest::addColumn<QString>("text");

    // Amounts below one dollar get three decimals, amounts from one dollar up get two.
    QTest::newRow("zero") << 0.0 << u"$0.000"_s;
    QTest::newRow("tenths of a cent") << 0.0042 << u"$0.004"_s;
    QTest::newRow("half") << 0.5 << u"$0.500"_s;
    QTest::newRow("just below one") << 0.999 << u"$0.999"_s;
    // The number of decimals follows the amount before rounding: 0.9996 is below one, so it
    // becomes $1.000 and not $1.00.
    QTest::newRow("rounds up below one") << 0.9996 << u"$1.000"_s;
    QTest::newRow("one") << 1.0 << u"$1.00"_s;
    QTest::newRow("cents") << 12.3 << u"$12.30"_s;
    // The double nearest to 1.005 lies slightly below it, so two decimals give 1.00, not 1.01.
    QTest::newRow("nearest of the stored value") << 1.005 << u"$1.00"_s;
    QTest::newRow("no grouping") << 1234.5 << u"$1234.50"_s;
}

void FormatTest::usd()
{
    QFETCH(double, amount);
    QFETCH(QString, text);
    QCOMPARE(formatUsd(amount), text);
}

void FormatTest::patterns_data()
{
    QTest::addColumn<QDateTime>("local");
    QTest::addColumn<DatePattern>("pattern");
    QTest::addColumn<QString>("text");

    // Wednesday 4 March 2026 in New York; the fields shown are the zone's own.
    const QDateTime afternoon(QDate(2026, 3, 4), QTime(14, 30, 5), QTimeZone("America/New_York"));
    // A one-digit hour and zero seconds show the padding: 09:05 on the 24-hour clock, 9:05:00 AM
    // on the 12-hour one.
    const QDateTime morning(QDate(2026, 3, 4), QTime(9, 5), QTimeZone("America/New_York"));

    QTest::newRow("MMMd") << afternoon << DatePattern::MonthDay << u"Mar 4"_s;
    QTest::newRow("yMMMM") << afternoon << DatePattern::MonthYear << u"March 2026"_s;
    QTest::newRow("MMMMEEEEd") << afternoon << DatePattern::WeekdayMonthDay << u"Wednesday, March 4"_s;
    QTest::newRow("yMMMd") << afternoon << DatePattern::MonthDayYear << u"Mar 4, 2026"_s;
    QTest::newRow("Hm") << afternoon << DatePattern::HourMinute << u"14:30"_s;
    QTest::newRow("Hm morning") << morning << DatePattern::HourMinute << u"09:05"_s;
    QTest::newRow("E") << afternoon << DatePattern::Weekday << u"Wed"_s;
    QTest::newRow("d MMM") << afternoon << DatePattern::DayMonth << u"4 Mar"_s;
    QTest::newRow("EEE d MMM") << afternoon << DatePattern::WeekdayDayMonth << u"Wed 4 Mar"_s;
    QTest::newRow("EEE d MMM y") << afternoon << DatePattern::WeekdayDayMonthYear << u"Wed 4 Mar 2026"_s;
    QTest::newRow("d MMM, HH:mm") << morning << DatePattern::DayMonthTime << u"4 Mar, 09:05"_s;
    QTest::newRow("jms") << afternoon << DatePattern::TimeWithSeconds << u"2:30:05 PM"_s;
    QTest::newRow("jms morning") << morning << DatePattern::TimeWithSeconds << u"9:05:00 AM"_s;
    QTest::newRow("MMMM") << afternoon << DatePattern::MonthName << u"March"_s;
    QTest::newRow("yyyyMMdd") << afternoon << DatePattern::CompactDate << u"20260304"_s;
    QTest::newRow("yyyyMMdd-HHmm") << morning << DatePattern::CompactDateTime << u"20260304-0905"_s;
    QTest::newRow("yyyy-MM-dd") << afternoon << DatePattern::IsoDate << u"2026-03-04"_s;
    QTest::newRow("yyyy-MM") << afternoon << DatePattern::IsoMonth << u"2026-03"_s;
}

void FormatTest::patterns()
{
    QFETCH(QDateTime, local);
    QFETCH(DatePattern, pattern);
    QFETCH(QString, text);
    QCOMPARE(formatPattern(local, pattern), text);
}

void FormatTest::calendarDate()
{
    QCOMPARE(formatPattern(QDate(2026, 3, 4), DatePattern::WeekdayMonthDay), u"Wednesday, March 4"_s);
    // A plain QDate counts as midnight, which the 12-hour clock writes as 12.
    QCOMPARE(formatPattern(QDate(2026, 3, 4), DatePattern::TimeWithSeconds), u"12:00:00 AM"_s);
}

// The moc file is included after this because the Q_OBJECT class is defined in a source file, not
// in a header.
QTEST_GUILESS_MAIN(FormatTest)
#include "tst_format.moc"
