#pragma once

#include <QJsonValue>
#include <QString>

#include <optional>

namespace corvanel::server {

// Instants are kept as milliseconds since the Unix epoch (UTC) in the database and written on the
// wire the way the program's records write them (ISO 8601 UTC with milliseconds).
QString isoText(qint64 msecs);
QJsonValue isoOrNull(const std::optional<qint64> &msecs);

// Reads ISO 8601 text the way the program's records read it. None when unreadable.
std::optional<qint64> parseInstant(const QString &text);

// Whether the text names a zone of the time-zone database (or is "UTC").
bool isZoneName(const QString &name);

} // namespace corvanel::server
