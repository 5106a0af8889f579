#pragma once

#include <QDateTime>
#include <QJsonValue>
#include <QString>

#include <optional>

namespace corvanel::server {

// Instants are kept as milliseconds since the Unix epoch (UTC) in the database and written on the
// wire as ISO 8601 UTC text with milliseconds, for example 2025-03-01T09:30:00.000Z.
QString isoText(qint64 msecs);
QJsonValue isoOrNull(const std::optional<qint64> &msecs);

// Reads ISO 8601 text; an instant written without an offset is taken as UTC. None when unreadable.
std::optional<qint64> parseInstant(const QString &text);

} // namespace corvanel::server

namespace corvanel::server {

// Whether the text names a zone of the time-zone database (or is "UTC").
bool isZoneName(const QString &name);

} // namespace corvanel::server
