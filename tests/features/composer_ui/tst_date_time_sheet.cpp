/*
 * Checks the arithmetic between an instant, a client's zone and the positions of a set of wheels,
 * in both directions. Most tests build a DateTimeSheetModel on a ManualClock, so "now" is fixed,
 * and pass a locale that decides between 12 and 24 hours. open() then sets the zone and the
 * starting position; the tests turn wheels by index and read back held(), the wall time, or
 * result(), the instant. The starting rule and the choice of clock are also tested directly
 * through their free functions.
 */
#include "core/clock.h"
#include "core/format.h"
#include "features/composer/datesheet/date_time_sheet.h"

#include <QTest>
#include <QTimeZone>

using namespace Qt::StringLiterals;
using namespace corvanel;

namespace {

// The strings end in "Z", so they are read as UTC whatever the computer's zone. A string that does
// not parse gives an invalid QDateTime, which start() would take for "no initial time".
QDateTime utc(const QString &iso)
{
    return QDateTime::fromString(iso, Qt::ISODate).toUTC();
}

} // namespace

// The date and time sheet: where its wheels start, which days they offer, and the instant "Done"
// returns. The tests run with the computer's zone set to Asia/Kolkata (see CMakeLists.txt), so a
// zone the database does not know shows up as +05:30.
class DateTimeSheetTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void start_data()
    {
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<QDateTime>("initial");
        QTest::addColumn<QString>("zone");
        QTest::addColumn<QDate>("date");
        QTest::addColumn<int>("hour");
        QTest::addColumn<int>("minute");

        const QDateTime now = utc(u"2026-03-04T14:07:00Z"_s);
        // 14:07 plus an hour is 15:07, and minutes go down to a multiple of five: 15:05.
        QTest::newRow("no initial: an hour from now, rounded down")
            << now << QDateTime() << u"UTC"_s << QDate(2026, 3, 4) << 15 << 5;
        QTest::newRow("initial in the past: an hour from now")
            << now << utc(u"2026-03-01T09:00:00Z"_s) << u"UTC"_s << QDate(2026, 3, 4) << 15 << 5;
        QTest::newRow("initial exactly now counts as past")
            << now << now << u"UTC"_s << QDate(2026, 3, 4) << 15 << 5;
        QTest::newRow("future initial, 12:58 rounds to 12:55")
            << now << utc(u"2026-03-10T12:58:59Z"_s) << u"UTC"_s << QDate(2026, 3, 10) << 12 << 55;
        // New York is already on summer time on 10 March 2026, four hours behind UTC, so 12:00
        // becomes 08:00. The winter offset would give 07:00.
        QTest::newRow("shown in the client's zone")
            << now << utc(u"2026-03-10T12:00:00Z"_s) << u"America/New_York"_s << QDate(2026, 3, 10) << 8 << 0;
        // 20:02 plus an hour is 21:02 UTC, which is 06:02 on the next day in Tokyo, rounded down
        // to 06:00.
        QTest::newRow("zone ahead: the client's next day")
            << utc(u"2026-03-04T20:02:00Z"_s) << QDateTime() << u"Asia/Tokyo"_s << QDate(2026, 3, 5) << 6 << 0;
        QTest::newRow("beyond the last day: held at the latest value")
            << now << utc(u"2031-06-01T10:00:00Z"_s) << u"UTC"_s << QDate(2027, 12, 31) << 23 << 55;
        // 15:07 UTC is 20:37 at +05:30, rounded down to 20:35.
        QTest::newRow("unknown zone: the computer's zone")
            << now << QDateTime() << u"Nowhere/Atlantis"_s << QDate(2026, 3, 4) << 20 << 35;
    }

    void start()
    {
        QFETCH(QDateTime, now);
        QFETCH(QDateTime, initial);
        QFETCH(QString, zone);
        QFETCH(QDate, date);
        QFETCH(int, hour);
        QFETCH(int, minute);

        // The table's column holds a plain QDateTime, so an invalid one stands for "none" and is
        // turned into an empty optional here and an empty QVariant for open().
        const std::optional<QDateTime> given = initial.isValid() ? std::optional(initial) : std::nullopt;
        QCOMPARE(dateSheetStart(given, now, zone), (WallTime{date, hour, minute}));

        // The sheet's wheels stand there, and "Done" without turning them gives that moment.
        ManualClock clock(now);
        DateTimeSheetModel sheet(clock, QLocale(QLocale::English, QLocale::UnitedKingdom));
        sheet.open(initial.isValid() ? QVariant(initial) : QVariant(), zone);
        QCOMPARE(sheet.held(), (WallTime{date, hour, minute}));
        // The result is built from the rounded wall time, so it can lie before the initial time:
        // 12:58:59 comes back as 12:55:00.
        QCOMPARE(sheet.result(), fromZone(zone, date.year(), date.month(), date.day(), hour, minute));
    }

    // The range runs from today to 31 December of the following year, both taken in the client's
    // zone. At 23:30 UTC on 31 December Auckland is 13 hours ahead and in 2027, so its range ends
    // in 2028. At 03:00 UTC Los Angeles is still at 19:00 the day before.
    void range_data()
    {
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<QString>("zone");
        QTest::addColumn<QDate>("first");
        QTest::addColumn<QDate>("last");

        QTest::newRow("mid-year") << utc(u"2026-03-04T14:07:00Z"_s) << u"UTC"_s << QDate(2026, 3, 4)
                                  << QDate(2027, 12, 31);
        QTest::newRow("the zone is already in the new year")
            << utc(u"2026-12-31T23:30:00Z"_s) << u"Pacific/Auckland"_s << QDate(2027, 1, 1) << QDate(2028, 12, 31);
        QTest::newRow("the zone is still in the old day")
            << utc(u"2026-03-05T03:00:00Z"_s) << u"America/Los_Angeles"_s << QDate(2026, 3, 4) << QDate(2027, 12, 31);
    }

    void range()
    {
        QFETCH(QDateTime, now);
        QFETCH(QString, zone);
        QFETCH(QDate, first);
        QFETCH(QDate, last);

        ManualClock clock(now);
        DateTimeSheetModel sheet(clock, QLocale(QLocale::English, QLocale::UnitedKingdom));
        sheet.open({}, zone);
        QCOMPARE(sheet.range().first, first);
        QCOMPARE(sheet.range().last, last);
        // The 1 counts both ends: 4 March 2026 to 31 December 2027 is 667 days apart and gives 668
        // labels.
        QCOMPARE(sheet.dayLabels().size(), first.daysTo(last) + 1);
        QCOMPARE(sheet.dayLabels().first(), u"Today"_s);

        // Today's earlier hours stay selectable; the wheel cannot go past either end.
        sheet.setDayIndex(0);
        sheet.setHourIndex(0);
        sheet.setMinuteIndex(0);
        QCOMPARE(sheet.held(), (WallTime{first, 0, 0}));
        sheet.setDayIndex(-3);
        QCOMPARE(sheet.held().date, first);
        sheet.setDayIndex(int(sheet.dayLabels().size()) + 10);
        QCOMPARE(sheet.held().date, last);
    }

    void dayLabelsCarryTheYearOnlyWhenAnother()
    {
        ManualClock clock(utc(u"2026-12-30T12:00:00Z"_s));
        DateTimeSheetModel sheet(clock, QLocale(QLocale::English, QLocale::UnitedKingdom));
        sheet.open({}, u"UTC"_s);
        QCOMPARE(sheet.dayLabels().mid(0, 3), (QStringList{u"Today"_s, u"Thu 31 Dec"_s, u"Fri 1 Jan 2027"_s}));
        QCOMPARE(sheet.subtitle(), u"Times in UTC"_s);
        // Opening the same sheet again replaces its zone. The subtitle uses the last part of the
        // zone's name, with the underscore shown as a space.
        sheet.open({}, u"America/New_York"_s);
        QCOMPARE(sheet.subtitle(), u"Times in New York"_s);
    }

    void chosenTimeIsTheClientsWallClock()
    {
        // The computer sits in Kolkata; the client is in Tokyo. 09:00 on the client's 5 March is
        // 00:00 UTC, whatever the computer's zone.
        ManualClock clock(utc(u"2026-03-04T20:02:00Z"_s));
        DateTimeSheetModel sheet(clock, QLocale(QLocale::English, QLocale::UnitedKingdom));
        sheet.open({}, u"Asia/Tokyo"_s);
        QCOMPARE(sheet.dayLabels().at(sheet.dayIndex()), u"Today"_s);
        // 20:02 UTC is 05:02 on 5 March in Tokyo, so the sheet starts on that day and only the
        // hour and minute need turning.
        sheet.setHourIndex(9);
        sheet.setMinuteIndex(0);
        QCOMPARE(sheet.result(), utc(u"2026-03-05T00:00:00Z"_s));
        QCOMPARE(sheet.result().time().second(), 0);
    }

    // The hour is the hour index plus 12 in the afternoon half, because index 0 is labelled "12".
    // The start of 15:05 is index 3 with the second half chosen, and index 11 there gives 23.
    // Changing the half keeps the hour index.
    void twelveHourWheels()
    {
        ManualClock clock(utc(u"2026-03-04T14:07:00Z"_s));
        DateTimeSheetModel sheet(clock, QLocale(QLocale::English, QLocale::UnitedStates));
        QVERIFY(!sheet.use24Hour());
        sheet.open({}, u"UTC"_s);
        QCOMPARE(sheet.hourLabels().size(), 12);
        QCOMPARE(sheet.hourLabels().first(), u"12"_s);
        // 15:05 reads 3 PM.
        QCOMPARE(sheet.hourIndex(), 3);
        QCOMPARE(sheet.meridiemIndex(), 1);
        sheet.setMeridiemIndex(0);
        QCOMPARE(sheet.held().hour, 3);
        // "12" is noon in the afternoon half and midnight in the morning half.
        sheet.setHourIndex(0);
        QCOMPARE(sheet.held().hour, 0);
        sheet.setMeridiemIndex(1);
        QCOMPARE(sheet.held().hour, 12);
        sheet.setHourIndex(11);
        QCOMPARE(sheet.held().hour, 23);
        QCOMPARE(sheet.minuteLabels().size(), 12);
        QCOMPARE(sheet.minuteLabels().at(1), u"05"_s);
    }

    void clockByLocale_data()
    {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<bool>("twentyFour");
        QTest::newRow("en_US") << QLocale(QLocale::English, QLocale::UnitedStates) << false;
        QTest::newRow("en_GB") << QLocale(QLocale::English, QLocale::UnitedKingdom) << true;
        QTest::newRow("de_DE") << QLocale(QLocale::German, QLocale::Germany) << true;
        // Korean puts the day-half marker before the hour, so a test for a marker at the end of
        // the time format would miss it.
        QTest::newRow("ko_KR, marker first") << QLocale(QLocale::Korean, QLocale::SouthKorea) << false;
    }

    void clockByLocale()
    {
        QFETCH(QLocale, locale);
        QFETCH(bool, twentyFour);
        QCOMPARE(uses24HourClock(locale), twentyFour);
    }
};

// The model needs no window system, so a core application is enough.
QTEST_GUILESS_MAIN(DateTimeSheetTest)
#include "tst_date_time_sheet.moc"
