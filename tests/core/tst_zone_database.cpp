#include "core/format.h"
#include "core/zone_database.h"

#include <QFile>
#include <QTest>

#include <cstdlib>
#include <ctime>

using namespace Qt::StringLiterals;
using namespace corvanel;

namespace {

constexpr qint64 day = 86400;
const qint64 from1970 = 0;
const qint64 to2038 = QDateTime(QDate(2038, 1, 1), QTime(0, 0), Qt::UTC).toSecsSinceEpoch();
const qint64 to2100 = QDateTime(QDate(2100, 1, 1), QTime(0, 0), Qt::UTC).toSecsSinceEpoch();

// The machine's C library reading its own copy of the zone files: the oracle the bundled reader is
// held against.
class SystemZone
{
public:
    explicit SystemZone(const QString &name)
    {
        qputenv("TZ", ':' + name.toLatin1());
        tzset();
    }
    ~SystemZone()
    {
        qunsetenv("TZ");
        tzset();
    }
    static int offsetAt(qint64 t)
    {
        const time_t time = time_t(t);
        std::tm local{};
        localtime_r(&time, &local);
        return int(local.tm_gmtoff);
    }
};

} // namespace

class ZoneDatabaseTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void everyZoneMatchesTheSystem();
    void wallClockAroundEveryChange_data();
    void wallClockAroundEveryChange();
    void names_data();
    void names();
    void pickerNames();
    void damagedFilesAreRefused();
};

// Every zone at a sample of instants that drifts through the hours of the day from 1970 to 2037, at
// both sides of each of its own changes, and, sparser, up to 2100, where the offsets come from the
// standing rule at the end of each file rather than from its list of changes.
void ZoneDatabaseTest::everyZoneMatchesTheSystem()
{
    const ZoneDatabase &db = ZoneDatabase::bundled();
    int zones = 0;
    for (const QString &name : db.names()) {
        if (db.canonicalName(name) != name)
            continue; // an alias reads its zone's file
        const auto rules = db.rules(name);
        QVERIFY2(rules, qPrintable(name));
        const SystemZone system(name);
        std::vector<qint64> instants;
        for (qint64 t = from1970; t < to2038; t += 2 * day + 3607)
            instants.push_back(t);
        for (qint64 t = to2038; t < to2100; t += 5 * day + 3607)
            instants.push_back(t);
        for (const qint64 change : rules->transitionsBetween(from1970 - 1, to2100)) {
            instants.push_back(change - 1);
            instants.push_back(change);
        }
        for (const qint64 t : instants) {
            const int expected = SystemZone::offsetAt(t);
            if (rules->offsetAt(t) != expected) {
                QFAIL(qPrintable(u"%1 at %2: %3, the system says %4"_s.arg(
                    name, QDateTime::fromSecsSinceEpoch(t, Qt::UTC).toString(Qt::ISODate))
                                     .arg(rules->offsetAt(t))
                                     .arg(expected)));
            }
        }
        ++zones;
    }
    QVERIFY(zones > 300);
}

// Zones with changes of every kind: an hour forward and back, half an hour (Lord Howe), two hours
// (Troll), daylight time in the southern summer (Santiago, Sydney), a negative daylight saving
// (Dublin), a zone that moved across the date line (Apia), and changes at midnight (Havana).
void ZoneDatabaseTest::wallClockAroundEveryChange_data()
{
    QTest::addColumn<QString>("zone");
    for (const char *zone : {"America/New_York", "Europe/London", "Europe/Dublin", "Australia/Lord_Howe",
                             "Antarctica/Troll", "America/Santiago", "Australia/Sydney", "Pacific/Apia",
                             "America/Havana", "Asia/Tehran", "Africa/Casablanca", "America/St_Johns"})
        QTest::newRow(zone) << QString::fromLatin1(zone);
}

void ZoneDatabaseTest::wallClockAroundEveryChange()
{
    QFETCH(QString, zone);
    const auto rules = ZoneDatabase::bundled().rules(zone);
    QVERIFY(rules);
    const auto changes = rules->transitionsBetween(from1970, to2100);
    QVERIFY(!changes.empty());
    for (const qint64 t : changes) {
        const int before = rules->offsetAt(t - 1);
        const int after = rules->offsetAt(t);
        const QString where = zone + u" at "_s + QDateTime::fromSecsSinceEpoch(t, Qt::UTC).toString(Qt::ISODate);
        // A minute before the change, and the first wall-clock time that occurs only after it, are
        // each read back to themselves.
        QVERIFY2(rules->instantOfLocal(t - 60 + before) == t - 60, qPrintable(where));
        const qint64 firstAfter = std::max(before, after);
        QVERIFY2(rules->instantOfLocal(t + firstAfter) == t + firstAfter - after, qPrintable(where));
        if (after > before) {
            // Skipped wall-clock times are read with the earlier offset: as far past the change as
            // they lie past its start.
            for (const qint64 into : {qint64(0), qint64(after - before) / 2, qint64(after - before) - 60})
                QVERIFY2(rules->instantOfLocal(t + before + into) == t + into, qPrintable(where));
        } else {
            // Repeated wall-clock times are their first occurrence, still under the earlier offset.
            for (const qint64 into : {qint64(0), qint64(before - after) / 2, qint64(before - after) - 60})
                QVERIFY2(rules->instantOfLocal(t + after + into) == t + after + into - before, qPrintable(where));
        }
    }
}

void ZoneDatabaseTest::names_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("canonical");
    QTest::newRow("zone") << u"Europe/Berlin"_s << u"Europe/Berlin"_s;
    QTest::newRow("alias") << u"US/Eastern"_s << u"America/New_York"_s;
    QTest::newRow("UTC") << u"UTC"_s << u"Etc/UTC"_s;
    QTest::newRow("renamed city") << u"Europe/Kiev"_s << u"Europe/Kyiv"_s;
    QTest::newRow("unknown") << u"Mars/Olympus_Mons"_s << QString();
    QTest::newRow("case differs") << u"europe/berlin"_s << QString();
    QTest::newRow("path") << u"../../../etc/passwd"_s << QString();
    QTest::newRow("resource index") << u"zones.index"_s << QString();
    QTest::newRow("empty") << QString() << QString();
}

void ZoneDatabaseTest::names()
{
    QFETCH(QString, name);
    QFETCH(QString, canonical);
    const ZoneDatabase &db = ZoneDatabase::bundled();
    QCOMPARE(db.canonicalName(name), canonical);
    QCOMPARE(db.contains(name), !canonical.isEmpty());
    QCOMPARE(bool(db.rules(name)), !canonical.isEmpty());
    if (!canonical.isEmpty())
        QCOMPARE(db.rules(name), db.rules(canonical));
}

void ZoneDatabaseTest::pickerNames()
{
    const ZoneDatabase &db = ZoneDatabase::bundled();
    QVERIFY(db.version().size() >= 5);
    const QStringList all = db.names();
    for (const QString &name : {u"UTC"_s, u"Europe/Amsterdam"_s, u"America/Argentina/Buenos_Aires"_s, u"Etc/GMT+1"_s})
        QVERIFY2(all.contains(name), qPrintable(name));
    QVERIFY(std::is_sorted(all.cbegin(), all.cend()));
}

// A zone file cut anywhere, or with its counts or its closing rule damaged, is refused without
// reading past its end.
void ZoneDatabaseTest::damagedFilesAreRefused()
{
    QFile file(u":/zoneinfo/America/New_York"_s);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray data = file.readAll();
    QVERIFY(ZoneRules::fromTzif(data));
    for (qsizetype n = 0; n < data.size(); ++n)
        QVERIFY2(!ZoneRules::fromTzif(QByteArrayView(data).first(n)), qPrintable(QString::number(n)));

    QByteArray hugeCount = data;
    hugeCount[32] = char(0x7f); // the first block's count of changes
    QVERIFY(!ZoneRules::fromTzif(hugeCount));
    QByteArray badRule = data;
    badRule.replace("EST5EDT,M3.2.0,M11.1.0", "EST5EDT,M3.9.0,M11.1.0");
    QVERIFY(!ZoneRules::fromTzif(badRule));
    QVERIFY(!ZoneRules::fromTzif("TZif2 not really a zone file at all, just text"));
}

QTEST_GUILESS_MAIN(ZoneDatabaseTest)
#include "tst_zone_database.moc"
