/*
 * Converts between epoch milliseconds, ISO 8601 text and wall-clock times in a named zone, leaving
 * the rules to Timestamp and the zone functions in core.
 */
#include "server/times.h"

#include "core/format.h"
#include "core/zone_database.h"
#include "data/models.h"

#include <QTime>

using namespace Qt::StringLiterals;

namespace corvanel::server {

QString isoText(qint64 msecs)
{
    return Timestamp::fromMSecsSinceEpoch(msecs).toIso();
}

QJsonValue isoOrNull(const std::optional<qint64> &msecs)
{
    return msecs ? QJsonValue(isoText(*msecs)) : QJsonValue(QJsonValue::Null);
}

std::optional<qint64> parseInstant(const QString &text)
{
    const auto t = Timestamp::parse(text);
    return t ? std::optional<qint64>(t->toMSecsSinceEpoch()) : std::nullopt;
}

bool isZoneName(const QString &name)
{
    return ZoneDatabase::bundled().contains(name);
}

QDate dateInZone(qint64 msecs, const QString &zone)
{
    return inZone(QDateTime::fromMSecsSinceEpoch(msecs, Qt::UTC), zone).date();
}

qint64 postingTimeOn(QDate date, const QString &hhmm, const QString &zone)
{
    // Text that does not match HH:mm gives an invalid QTime whose hour and minute are both -1, so
    // callers must pass a posting time already known to be well formed.
    const QTime time = QTime::fromString(hhmm, u"HH:mm"_s);
    return fromZone(zone, date.year(), date.month(), date.day(), time.hour(), time.minute()).toMSecsSinceEpoch();
}

} // namespace corvanel::server
