#pragma once

#include <QDate>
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

// Whether the text names a zone of the program's zone database ("UTC" and aliases included).
bool isZoneName(const QString &name);

// The calendar date of an instant in a zone.
QDate dateInZone(qint64 msecs, const QString &zone);
// The instant of a posting time ("HH:mm") on a date in a zone, read as the program reads wall-clock
// times (a time the clocks skip lands as far past the change).
qint64 postingTimeOn(QDate date, const QString &hhmm, const QString &zone);

} // namespace corvanel::server
