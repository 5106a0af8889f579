#pragma once

#include <QByteArrayView>
#include <QHash>
#include <QMutex>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

namespace corvanel {

// The rules of one time zone, read from a compiled zone file (the TZif format that the IANA
// time-zone compiler writes): the offsets in force between transitions, and after the last
// transition the zone's standing rule (a POSIX TZ text such as "CET-1CEST,M3.5.0,M10.5.0/3").
// Times are whole seconds since the Unix epoch; offsets are seconds east of UTC.
class ZoneRules
{
public:
    // One offset from UTC for all time ("UTC", and the machine's zone when it has no name).
    static ZoneRules fixed(int offsetSeconds);
    // Reads a compiled zone file; none when it is not one or is cut short.
    static std::optional<ZoneRules> fromTzif(QByteArrayView data);

    int offsetAt(qint64 utcSeconds) const;

    // The instant at which a wall-clock time (given as seconds since the epoch as if the wall clock
    // were UTC) occurs. A time that the clocks skip when they go forward is read with the offset in
    // force before the jump, which lands as far past the jump as the time lies past its start (02:30
    // on a day that jumps from 02:00 to 03:00 is 03:30). A time that occurs twice when the clocks go
    // back is its first occurrence.
    qint64 instantOfLocal(qint64 localSeconds) const;

    // The transition instants after `from` and at or before `to`, in order (the file's own and those
    // of the standing rule); for tests and callers that walk the changes.
    std::vector<qint64> transitionsBetween(qint64 from, qint64 to) const;

private:
    struct Rule; // the standing rule after the last transition
    struct Transition
    {
        qint64 at;
        int offset;
    };

    std::vector<Transition> m_transitions;
    int m_initialOffset = 0;
    std::shared_ptr<const Rule> m_rule;
};

// The zone database that ships inside the program: every zone of the IANA database, compiled from
// the distribution's zone files when the program is built, so that zone names and their rules are
// the same on every machine whatever its own database knows.
class ZoneDatabase
{
public:
    static const ZoneDatabase &bundled();

    // The database's release, such as "2025b".
    QString version() const { return m_version; }
    // Every name of the database, canonical zones and their aliases ("US/Eastern"), sorted.
    QStringList names() const;
    bool contains(QStringView name) const { return !canonicalName(name).isEmpty(); }
    // The zone an alias stands for ("US/Eastern" gives "America/New_York"); a canonical name gives
    // itself; an unknown name gives an empty text.
    QString canonicalName(QStringView name) const;
    // The rules of a known name; none for an unknown one.
    std::shared_ptr<const ZoneRules> rules(QStringView name) const;

private:
    ZoneDatabase();

    QString m_version;
    QHash<QString, QString> m_canonical; // every name → its zone
    mutable QMutex m_mutex;
    mutable QHash<QString, std::shared_ptr<const ZoneRules>> m_loaded;
};

} // namespace corvanel
