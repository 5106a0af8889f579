#include "server/times.h"

#include <QTimeZone>

namespace corvanel::server {

QString isoText(qint64 msecs)
{
    return QDateTime::fromMSecsSinceEpoch(msecs, Qt::UTC).toString(Qt::ISODateWithMs);
}

QJsonValue isoOrNull(const std::optional<qint64> &msecs)
{
    return msecs ? QJsonValue(isoText(*msecs)) : QJsonValue(QJsonValue::Null);
}

std::optional<qint64> parseInstant(const QString &text)
{
    QDateTime t = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!t.isValid())
        t = QDateTime::fromString(text, Qt::ISODate);
    if (!t.isValid())
        return std::nullopt;
    if (t.timeSpec() == Qt::LocalTime)
        t.setTimeZone(QTimeZone::utc());
    return t.toMSecsSinceEpoch();
}

} // namespace corvanel::server

namespace corvanel::server {

bool isZoneName(const QString &name)
{
    return name == QLatin1String("UTC") || QTimeZone::isTimeZoneIdAvailable(name.toUtf8());
}

} // namespace corvanel::server
