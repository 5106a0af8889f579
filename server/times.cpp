#include "server/times.h"

#include "data/models.h"

#include <QTimeZone>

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
    return name == QLatin1String("UTC") || QTimeZone::isTimeZoneIdAvailable(name.toUtf8());
}

} // namespace corvanel::server
