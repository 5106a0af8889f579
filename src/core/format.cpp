#include "core/format.h"

#include <QLocale>
#include <QTimeZone>

using namespace Qt::StringLiterals;

namespace corvanel {

namespace {

const QLocale &usEnglish()
{
    static const QLocale locale(QLocale::English, QLocale::UnitedStates);
    return locale;
}

// Qt's format string for each pattern; QLocale fills in the en-US names.
QString qtFormat(DatePattern pattern)
{
    switch (pattern) {
    case DatePattern::MonthDay: return u"MMM d"_s;
    case DatePattern::MonthYear: return u"MMMM yyyy"_s;
    case DatePattern::WeekdayMonthDay: return u"dddd, MMMM d"_s;
    case DatePattern::MonthDayYear: return u"MMM d, yyyy"_s;
    case DatePattern::HourMinute: return u"HH:mm"_s;
    case DatePattern::Weekday: return u"ddd"_s;
    case DatePattern::DayMonth: return u"d MMM"_s;
    case DatePattern::WeekdayDayMonth: return u"ddd d MMM"_s;
    case DatePattern::WeekdayDayMonthYear: return u"ddd d MMM yyyy"_s;
    case DatePattern::DayMonthTime: return u"d MMM, HH:mm"_s;
    case DatePattern::TimeWithSeconds: return u"h:mm:ss AP"_s;
    case DatePattern::MonthName: return u"MMMM"_s;
    case DatePattern::CompactDate: return u"yyyyMMdd"_s;
    case DatePattern::CompactDateTime: return u"yyyyMMdd-HHmm"_s;
    case DatePattern::IsoDate: return u"yyyy-MM-dd"_s;
    case DatePattern::IsoMonth: return u"yyyy-MM"_s;
    }
    Q_UNREACHABLE();
}

QString formatFields(QDate date, QTime time, DatePattern pattern)
{
    // Formatting goes through UTC so that a wall-clock time is never invalid (a local midnight
    // that daylight saving skips would otherwise format as nothing).
    return usEnglish().toString(QDateTime(date, time, Qt::UTC), qtFormat(pattern));
}

// Zone names come from the server, and the tz backend opens "<zoneinfo>/<name>" as given, so a name
// such as "../../dev/stdin" would reach outside the zone database. Only names shaped like zone
// names (segments of letters, digits and "_+-:.", none starting with ".") are looked up.
bool isZoneName(QStringView name)
{
    if (name.isEmpty())
        return false;
    bool segmentStart = true;
    for (QChar c : name) {
        const char16_t u = c.unicode();
        if (u == u'/') {
            if (segmentStart)
                return false;
            segmentStart = true;
            continue;
        }
        const bool allowed = (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9')
            || u == u'_' || u == u'+' || u == u'-' || u == u':' || (u == u'.' && !segmentStart);
        if (!allowed)
            return false;
        segmentStart = false;
    }
    return !segmentStart;
}

QTimeZone resolveZone(const QString &zone)
{
    if (isZoneName(zone)) {
        QTimeZone tz(zone.toLatin1());
        if (tz.isValid())
            return tz;
    }
    return QTimeZone::systemTimeZone();
}

} // namespace

QString formatPattern(const QDateTime &local, DatePattern pattern)
{
    return formatFields(local.date(), local.time(), pattern);
}

QString formatPattern(QDate date, DatePattern pattern)
{
    return formatFields(date, QTime(0, 0), pattern);
}

QDateTime inZone(const QDateTime &instant, const QString &zone)
{
    return instant.toTimeZone(resolveZone(zone));
}

QDateTime fromZone(const QString &zone, int year, int month, int day, int hour, int minute)
{
    const QDate date(year, month, day);
    const QTime time(hour, minute);
    if (!date.isValid() || !time.isValid())
        return {};
    const QTimeZone tz = resolveZone(zone);
    const QDateTime local(date, time, tz);
    if (local.isValid())
        return local.toUTC();
    // The time lies in a gap where the clocks jump forward: read it with the offset in force before
    // the jump, which lands the same distance past the jump. A day earlier that offset still holds.
    const int offsetBefore = QDateTime(date.addDays(-1), time, tz).offsetFromUtc();
    return QDateTime(date, time, Qt::UTC).addSecs(-offsetBefore);
}

QString shortZone(const QString &zone)
{
    QString name = zone.mid(zone.lastIndexOf(u'/') + 1);
    name.replace(u'_', u' ');
    return name;
}

QString formatDay(const QDateTime &instant, const QString &zone, const QDateTime &now)
{
    const QTimeZone tz = resolveZone(zone);
    const QDateTime local = instant.toTimeZone(tz);
    const QDate today = now.toTimeZone(tz).date();
    switch (today.daysTo(local.date())) {
    case 0: return u"Today"_s;
    case 1: return u"Tomorrow"_s;
    case -1: return u"Yesterday"_s;
    default: break;
    }
    return formatPattern(local, local.date().year() == today.year() ? DatePattern::WeekdayDayMonth
                                                                    : DatePattern::WeekdayDayMonthYear);
}

QString formatTime(const QDateTime &instant, const QString &zone)
{
    return formatPattern(inZone(instant, zone), DatePattern::HourMinute);
}

QString formatWhen(const QDateTime &instant, const QString &zone, const QDateTime &now)
{
    return formatDay(instant, zone, now) + u", "_s + formatTime(instant, zone);
}

QString formatRelative(const QDateTime &instant, const QDateTime &now)
{
    const qint64 seconds = instant.msecsTo(now) / 1000;
    if (seconds < 60)
        return u"just now"_s;
    if (seconds < 60 * 60)
        return QString::number(seconds / 60) + u" min ago"_s;
    if (seconds < 24 * 60 * 60)
        return QString::number(seconds / (60 * 60)) + u" h ago"_s;
    return QString::number(seconds / (24 * 60 * 60)) + u" d ago"_s;
}

QString formatDuration(std::chrono::milliseconds duration)
{
    using namespace std::chrono;
    const qint64 totalMinutes = std::max<qint64>(duration_cast<minutes>(duration).count(), 0);
    const qint64 h = totalMinutes / 60;
    const qint64 m = totalMinutes % 60;
    if (h == 0)
        return QString::number(m) + u" min"_s;
    if (m == 0)
        return QString::number(h) + u" h"_s;
    return QString::number(h) + u" h "_s + QString::number(m) + u" min"_s;
}

QString formatUsd(double amount)
{
    return u"$"_s + QString::number(amount, 'f', amount < 1 ? 3 : 2);
}

} // namespace corvanel
