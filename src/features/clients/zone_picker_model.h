#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

namespace corvanel {

// Every location of the time-zone database ("Europe/London"), without the "Etc/" aliases and the
// names without a region, plus "UTC"; sorted as texts.
QStringList pickableZones();
// A zone name as people read it: "America/New_York" reads "America/New York".
QString zoneLabel(const QString &zone);
// Whether the zone is found by a search: its readable name contains the text, ignoring case. The text
// is taken as typed, so "new york" finds New_York and "new_york" does not.
bool zoneMatches(const QString &zone, const QString &search);

// The zones of the time-zone picker that match its search.
class ZonePickerModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString search READ search WRITE setSearch NOTIFY searchChanged)
    Q_PROPERTY(QStringList zones READ zones NOTIFY searchChanged)

public:
    explicit ZonePickerModel(QObject *parent = nullptr);

    const QString &search() const { return m_search; }
    void setSearch(const QString &search);
    QStringList zones() const;

    Q_INVOKABLE static QString label(const QString &zone) { return zoneLabel(zone); }
    // Where the zone is in the matching zones; -1 when it is not among them.
    Q_INVOKABLE int indexOf(const QString &zone) const { return int(zones().indexOf(zone)); }

Q_SIGNALS:
    void searchChanged();

private:
    const QStringList m_all;
    QString m_search;
};

} // namespace corvanel
