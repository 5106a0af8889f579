#include "core/format.h"

#include "core/debug_console.h"
#include "core/zone_database.h"

#include <QLocale>
#include <QMutex>
#include <QSet>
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

// An unknown zone name is reported once, then shown in the machine's zone: times stay readable,
// and whoever runs the program from a terminal learns why they are not in the client's zone.
void reportUnknownZone(const QString &zone)
{
    static QMutex mutex;
    static QSet<QString> reported;
    const QMutexLocker lock(&mutex);
    if (reported.size() < 100 && !reported.contains(zone)) {
        reported.insert(zone);
        // The name comes from the server: cut and with control characters masked, so that it cannot
        // forge further lines.
        QString shown = zone.left(64);
        for (QChar &c : shown) {
            if (!c.isPrint())
                c = u'?';
        }
        printToDebugConsole(u"Unknown time zone: \""_s + shown + u'"');
    }
}

std::shared_ptr<const ZoneRules> machineZone()
{
    static const std::shared_ptr<const ZoneRules> machine = [] {
        const QString id = QString::fromUtf8(QTimeZone::systemTimeZoneId());
        if (auto rules = ZoneDatabase::bundled().rules(id))
            return rules;
        reportUnknownZone(id);
        const QTimeZone system = QTimeZone::systemTimeZone();
        return std::make_shared<const ZoneRules>(
            ZoneRules::fixed(system.offsetFromUtc(QDateTime::currentDateTimeUtc())));
    }();
    return machine;
}

// The zone's rules; an empty name stands for the machine's zone, and so does an unknown one, which
// is reported.
std::shared_ptr<const ZoneRules> resolveZone(const QString &zone)
{
    // A screen converts many times in a row in one zone (a month page, a run of posting days): the
    // last zone of this thread is kept, so those skip the database's lock and look-ups.
    thread_local QString lastName;
    thread_local std::shared_ptr<const ZoneRules> lastRules;
    if (lastRules && zone == lastName)
        return lastRules;
    std::shared_ptr<const ZoneRules> rules = zone.isEmpty() ? nullptr : ZoneDatabase::bundled().rules(zone);
    if (!rules) {
        if (!zone.isEmpty())
            reportUnknownZone(zone);
        rules = machineZone();
    }
    lastName = zone;
    lastRules = rules;
    return rules;
}

qint64 secondsOf(const QDateTime &instant)
{
    const qint64 ms = instant.toMSecsSinceEpoch();
    return ms / 1000 - (ms % 1000 < 0 ? 1 : 0);
}

QDateTime inRules(const QDateTime &instant, const ZoneRules &rules)
{
    return instant.toOffsetFromUtc(rules.offsetAt(secondsOf(instant)));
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
    return inRules(instant, *resolveZone(zone));
}

QDateTime fromZone(const QString &zone, int year, int month, int day, int hour, int minute)
{
    const QDate date(year, month, day);
    const QTime time(hour, minute);
    if (!date.isValid() || !time.isValid())
        return {};
    const qint64 wall = QDateTime(date, time, Qt::UTC).toSecsSinceEpoch();
    return QDateTime::fromSecsSinceEpoch(resolveZone(zone)->instantOfLocal(wall), Qt::UTC);
}

QString shortZone(const QString &zone)
{
    QString name = zone.mid(zone.lastIndexOf(u'/') + 1);
    name.replace(u'_', u' ');
    return name;
}

QString formatDay(const QDateTime &instant, const QString &zone, const QDateTime &now)
{
    const auto rules = resolveZone(zone);
    const QDateTime local = inRules(instant, *rules);
    const QDate today = inRules(now, *rules).date();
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
