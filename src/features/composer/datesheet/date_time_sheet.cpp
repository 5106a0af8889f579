/*
 * Holds the day, hour and minute that the date wheels show, as wall time in a chosen zone. open()
 * sets the zone, the range of days, their labels and the starting time. The setters limit a
 * wheel's index to its range and pass the new time to hold(), which signals only real changes.
 * result() converts the held wall time back through the same zone.
 */
#include "features/composer/datesheet/date_time_sheet.h"

#include "core/clock.h"
#include "core/format.h"
#include "state/app_state.h"

#include <QVariant>

using namespace Qt::StringLiterals;

namespace corvanel {

namespace {

WallTime wallTimeOf(const QDateTime &local)
{
    const QTime time = local.time();
    // Rounds down, so the hour and the day never roll over. With a step of 5, 14:38 becomes 14:35.
    return {local.date(), time.hour(), time.minute() - time.minute() % dateSheetMinuteStep};
}

} // namespace

DateSheetRange dateSheetRange(const QDateTime &now, const QString &zone)
{
    // Today is the date in the given zone, which can differ from the date on the user's machine.
    const QDate today = inZone(now, zone).date();
    // The last day is 31 December of next year: from any day in 2025, 1 January 2027 less one day
    // gives 31 December 2026.
    return {today, QDate(today.year() + 2, 1, 1).addDays(-1)};
}

WallTime dateSheetStart(const std::optional<QDateTime> &initial, const QDateTime &now, const QString &zone)
{
    // A missing, invalid or past time falls back to one hour from now.
    const bool useInitial = initial && initial->isValid() && *initial > now;
    const QDateTime start = useInitial ? *initial : now.addSecs(3600);
    const DateSheetRange range = dateSheetRange(now, zone);
    WallTime wall = wallTimeOf(inZone(start, zone));
    // A time beyond the last day is held at the latest one the wheels can show.
    if (wall.date > range.last)
        wall = {range.last, 23, 60 - dateSheetMinuteStep};
    return wall;
}

bool uses24HourClock(const QLocale &locale)
{
    // Text in single quotes is literal and says nothing about the clock.
    const QString format = locale.timeFormat(QLocale::ShortFormat);
    bool quoted = false;
    for (QChar c : format) {
        // An unquoted "a" stands for the AM/PM marker: "h:mm AP" gives false, "HH:mm" gives true.
        if (c == u'\'')
            quoted = !quoted;
        else if (!quoted && (c == u'a' || c == u'A'))
            return false;
    }
    return true;
}

DateTimeSheetModel::DateTimeSheetModel(QObject *parent)
    : DateTimeSheetModel(AppState::current().clock(), QLocale::system(), parent)
{}

DateTimeSheetModel::DateTimeSheetModel(Clock &clock, const QLocale &locale, QObject *parent)
    : QObject(parent), m_clock(clock), m_use24Hour(uses24HourClock(locale))
{
    // Fills the range, labels and held time at once, so the getters have valid values before the
    // sheet is first opened.
    open({}, u"UTC"_s);
}

void DateTimeSheetModel::open(const QVariant &initial, const QString &zone)
{
    // Read once, so the range and the starting time agree even around midnight.
    const QDateTime now = m_clock.now();
    std::optional<QDateTime> start;
    // canConvert looks only at the type; text that is no date converts to an invalid value, hence
    // the second test.
    if (initial.canConvert<QDateTime>() && initial.toDateTime().isValid())
        start = initial.toDateTime();
    m_zone = zone;
    m_range = dateSheetRange(now, zone);
    m_held = dateSheetStart(start, now, zone);

    const int thisYear = m_range.first.year();
    m_dayLabels.clear();
    // One label per day without gaps, so a label's position equals dayIndex().
    for (QDate day = m_range.first; day <= m_range.last; day = day.addDays(1)) {
        if (day == m_range.first)
            m_dayLabels.append(u"Today"_s);
        else
            m_dayLabels.append(formatPattern(day, day.year() == thisYear ? DatePattern::WeekdayDayMonth
                                                                         : DatePattern::WeekdayDayMonthYear));
    }
    Q_EMIT opened();
    Q_EMIT heldChanged();
}

QDateTime DateTimeSheetModel::result() const
{
    return fromZone(m_zone, m_held.date.year(), m_held.date.month(), m_held.date.day(), m_held.hour, m_held.minute);
}

QString DateTimeSheetModel::subtitle() const
{
    return u"Times in "_s + shortZone(m_zone);
}

QStringList DateTimeSheetModel::hourLabels() const
{
    QStringList labels;
    if (m_use24Hour) {
        for (int h = 0; h < 24; ++h)
            labels.append(u"%1"_s.arg(h, 2, 10, QChar(u'0')));
    } else {
        // Noon and midnight are both 0 modulo 12, so "12" comes first to match hourIndex().
        labels.append(u"12"_s);
        for (int h = 1; h < 12; ++h)
            labels.append(QString::number(h));
    }
    return labels;
}

QStringList DateTimeSheetModel::minuteLabels() const
{
    QStringList labels;
    for (int m = 0; m < 60; m += dateSheetMinuteStep)
        labels.append(u"%1"_s.arg(m, 2, 10, QChar(u'0')));
    return labels;
}

QStringList DateTimeSheetModel::meridiemLabels() const
{
    return {u"AM"_s, u"PM"_s};
}

void DateTimeSheetModel::setUse24Hour(bool on)
{
    if (m_use24Hour == on)
        return;
    m_use24Hour = on;
    Q_EMIT clockChanged();
    // The time held is the same, but its hour index may not be: 15:00 moves from 15 to 3.
    Q_EMIT heldChanged();
}

int DateTimeSheetModel::dayIndex() const
{
    return int(m_range.first.daysTo(m_held.date));
}

int DateTimeSheetModel::hourIndex() const
{
    return m_use24Hour ? m_held.hour : m_held.hour % 12;
}

void DateTimeSheetModel::setDayIndex(int index)
{
    const int last = int(m_range.first.daysTo(m_range.last));
    hold({m_range.first.addDays(qBound(0, index, last)), m_held.hour, m_held.minute});
}

void DateTimeSheetModel::setHourIndex(int index)
{
    // The 12-hour wheel does not say which half of the day is meant, so the half already held is
    // kept: index 3 in the afternoon gives 15.
    const int hour = m_use24Hour ? qBound(0, index, 23) : qBound(0, index, 11) + 12 * meridiemIndex();
    hold({m_held.date, hour, m_held.minute});
}

void DateTimeSheetModel::setMinuteIndex(int index)
{
    // With a step of 5 the last index is 11, so 11 and anything above it give minute 55.
    hold({m_held.date, m_held.hour, qBound(0, index, 60 / dateSheetMinuteStep - 1) * dateSheetMinuteStep});
}

void DateTimeSheetModel::setMeridiemIndex(int index)
{
    // Any index but 1 means the morning. 15 becomes 3 for index 0, and 0 becomes 12 for index 1.
    hold({m_held.date, m_held.hour % 12 + (index == 1 ? 12 : 0), m_held.minute});
}

void DateTimeSheetModel::hold(const WallTime &held)
{
    // A wheel that writes back the value it was just given causes no further signal.
    if (held == m_held)
        return;
    m_held = held;
    Q_EMIT heldChanged();
}

} // namespace corvanel
