/*
 * Answers which UTC offset holds at an instant, which instant a wall-clock reading names and when
 * offsets change, from zone files in the program's resources. ZoneDatabase reads the index when it
 * is built, resolves a name to its canonical one and, on first demand, passes that zone's file to
 * ZoneRules::fromTzif and keeps the result under a mutex. ZoneRules holds an initial offset, an
 * ascending list of changes and, where the file ends with one, a standing rule that takes over
 * after the last change. A malformed file yields no rules at all rather than partial ones.
 */
#include "core/zone_database.h"

#include <QDate>
#include <QFile>
#include <QMutexLocker>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace corvanel {

namespace {

constexpr qint64 secondsPerDay = 86400;

// Rounds down where C++ division rounds towards zero, so instants before 1970 fall on the right
// day: -1 / 86400 gives -1 here, not 0.
qint64 floorDiv(qint64 a, qint64 b)
{
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)) ? 1 : 0);
}

// Reads the POSIX TZ text that closes a compiled zone file, extended as the file format allows
// (rule times from -167 to 167 hours).
class TzTextReader
{
public:
    explicit TzTextReader(QByteArrayView text)
        : m_text(text)
    {
    }

    bool atEnd() const { return m_pos >= m_text.size(); }
    // The zero character at the end matches no letter, digit or sign the parser looks for, so take
    // and the loops over letters and digits stop there without a test of their own.
    char peek() const { return atEnd() ? '\0' : m_text[m_pos]; }
    bool take(char c)
    {
        if (peek() != c)
            return false;
        ++m_pos;
        return true;
    }

    // A zone abbreviation: letters, or anything but ">" between "<" and ">".
    bool name()
    {
        const qsizetype start = m_pos;
        if (take('<')) {
            while (!atEnd() && peek() != '>')
                ++m_pos;
            // The closing bracket is consumed before the length is taken, so both brackets count:
            // "<+03>" measures 5 and passes, "<>" measures 2 and fails.
            return take('>') && m_pos - start > 2;
        }
        while ((peek() >= 'A' && peek() <= 'Z') || (peek() >= 'a' && peek() <= 'z'))
            ++m_pos;
        return m_pos - start >= 3;
    }

    // [+-]hh[:mm[:ss]] in seconds, hours at most `maxHours`.
    std::optional<int> duration(int maxHours)
    {
        int sign = 1;
        if (take('-'))
            sign = -1;
        else
            take('+');
        const auto hours = number(0, maxHours);
        if (!hours)
            return std::nullopt;
        int seconds = *hours * 3600;
        if (take(':')) {
            const auto minutes = number(0, 59);
            if (!minutes)
                return std::nullopt;
            seconds += *minutes * 60;
            if (take(':')) {
                const auto secs = number(0, 59);
                if (!secs)
                    return std::nullopt;
                seconds += *secs;
            }
        }
        // The sign covers the whole sum, not the hours alone: "-3:30" is -(10800 + 1800) = -12600.
        // The limit applies to the hours only, so 24:59:59 passes with a maximum of 24.
        return sign * seconds;
    }

    std::optional<int> number(int min, int max)
    {
        if (peek() < '0' || peek() > '9')
            return std::nullopt;
        int value = 0;
        while (peek() >= '0' && peek() <= '9') {
            value = value * 10 + (peek() - '0');
            // Tested after each digit, so a long run of digits is refused before it can overflow
            // the int.
            if (value > max)
                return std::nullopt;
            ++m_pos;
        }
        if (value < min)
            return std::nullopt;
        return value;
    }

private:
    QByteArrayView m_text;
    qsizetype m_pos = 0;
};

// Big-endian fields of a compiled zone file, with every read checked against its end.
class TzifReader
{
public:
    explicit TzifReader(QByteArrayView data)
        : m_data(data)
    {
    }

    bool has(qsizetype n) const { return n >= 0 && m_pos + n <= m_data.size(); }
    void skip(qsizetype n) { m_pos += n; }
    qsizetype pos() const { return m_pos; }

    // Makes no bounds check of its own: the caller must have asked has for the whole header or
    // block first. The bytes 01 02 give 258.
    quint64 unsignedField(int bytes)
    {
        quint64 value = 0;
        for (int i = 0; i < bytes; ++i)
            value = (value << 8) | quint8(m_data[m_pos++]);
        return value;
    }
    qint64 signedField(int bytes)
    {
        const quint64 raw = unsignedField(bytes);
        // Moves the field's sign bit to the top of the 64 bits, and the signed shift back copies
        // it down: four bytes FF give -1. Eight bytes need no shift.
        const int shift = 64 - bytes * 8;
        return qint64(raw << shift) >> shift;
    }
    QByteArrayView rest() const { return m_data.sliced(m_pos); }

private:
    QByteArrayView m_data;
    qsizetype m_pos = 0;
};

struct TzifCounts
{
    // Held in 64 bits because each count fills four bytes in the file and is then multiplied by a
    // record size.
    qint64 isut = 0, isstd = 0, leap = 0, time = 0, type = 0, chars = 0;

    // The bytes of data that follow a header: times, one type index per time, six-byte type
    // records, abbreviations, leap records and the two flag lists. With 2 times of 8 bytes, 2
    // types, 8 characters and nothing else that is 16 + 2 + 12 + 8 = 38.
    qsizetype blockSize(int timeBytes) const
    {
        return time * timeBytes + time + type * 6 + chars + leap * (timeBytes + 4) + isstd + isut;
    }
};

// On success the reader stands at the first byte of the data block that the counts describe.
std::optional<TzifCounts> readHeader(TzifReader &r, char *version)
{
    // 44 bytes are the whole header: 4 of magic, 1 of version, 15 reserved and six counts of 4, so
    // the reads below need no further check.
    if (!r.has(44) || r.rest().first(4) != "TZif")
        return std::nullopt;
    r.skip(4);
    *version = char(r.unsignedField(1));
    r.skip(15);
    TzifCounts c;
    // This is the order in which the file stores the counts; changing it would assign them
    // wrongly.
    for (qint64 *field : {&c.isut, &c.isstd, &c.leap, &c.time, &c.type, &c.chars})
        *field = qint64(r.unsignedField(4));
    // A type index is one byte, hence at most 256 types, and one must exist because fromTzif takes
    // the initial offset from the first. The flag lists are either absent or as long as the type
    // list.
    if (c.type < 1 || c.type > 256 || c.chars < 1 || (c.isut != 0 && c.isut != c.type)
        || (c.isstd != 0 && c.isstd != c.type))
        return std::nullopt;
    return c;
}

} // namespace

// The standing rule for the time after the listed changes. Its offsets are seconds east of UTC,
// the opposite sign to the text it is parsed from.
struct ZoneRules::Rule
{
    enum class DateKind { JulianNoLeap, ZeroBased, MonthWeekDay };
    struct When
    {
        DateKind kind = DateKind::MonthWeekDay;
        int month = 0, week = 0, weekday = 0, day = 0;
        int time = 2 * 3600; // local seconds after the day's start
    };

    int stdOffset = 0;
    bool hasDst = false;
    int dstOffset = 0;
    When start, end;

    static std::optional<Rule> parse(QByteArrayView text)
    {
        TzTextReader in(text);
        Rule rule;
        const auto stdWest = in.name() ? in.duration(24) : std::nullopt;
        if (!stdWest)
            return std::nullopt;
        // The text counts westward: "CET-1" reads as -3600 and becomes an offset of +3600.
        rule.stdOffset = -*stdWest;
        if (in.atEnd())
            return rule;
        if (!in.name())
            return std::nullopt;
        rule.hasDst = true;
        // Daylight time is one hour ahead unless the text gives an offset of its own.
        rule.dstOffset = rule.stdOffset + 3600;
        if (in.peek() != ',' && !in.atEnd()) {
            const auto dstWest = in.duration(24);
            if (!dstWest)
                return std::nullopt;
            rule.dstOffset = -*dstWest;
        }
        if (in.atEnd()) {
            // No dates given: the United States' rule, as POSIX has it.
            rule.start = {DateKind::MonthWeekDay, 3, 2, 0, 0, 2 * 3600};
            rule.end = {DateKind::MonthWeekDay, 11, 1, 0, 0, 2 * 3600};
            return rule;
        }
        // The order of these tests is the order of the text, since each one consumes its part.
        // Anything left over after the second date refuses the whole rule.
        if (!in.take(',') || !parseWhen(in, &rule.start) || !in.take(',') || !parseWhen(in, &rule.end) || !in.atEnd())
            return std::nullopt;
        return rule;
    }

    static bool parseWhen(TzTextReader &in, When *when)
    {
        if (in.take('J')) {
            const auto day = in.number(1, 365);
            if (!day)
                return false;
            *when = {DateKind::JulianNoLeap, 0, 0, 0, *day, 2 * 3600};
        } else if (in.take('M')) {
            const auto month = in.number(1, 12);
            // A missing dot leaves the value empty, so the joint test below catches a bad number
            // and a bad separator alike.
            const auto week = in.take('.') ? in.number(1, 5) : std::nullopt;
            const auto weekday = in.take('.') ? in.number(0, 6) : std::nullopt;
            if (!month || !week || !weekday)
                return false;
            *when = {DateKind::MonthWeekDay, *month, *week, *weekday, 0, 2 * 3600};
        } else {
            const auto day = in.number(0, 365);
            if (!day)
                return false;
            *when = {DateKind::ZeroBased, 0, 0, 0, *day, 2 * 3600};
        }
        if (in.take('/')) {
            const auto time = in.duration(167);
            if (!time)
                return false;
            // May be negative or beyond a day, which moves the changeover to another date: "/-1"
            // means 23:00 on the evening before.
            when->time = *time;
        }
        return true;
    }

    static QDate dateIn(int year, const When &w)
    {
        switch (w.kind) {
        case DateKind::JulianNoLeap: {
            // February 29 is never counted, so day 60 is always March 1.
            const int extra = QDate::isLeapYear(year) && w.day >= 60 ? 1 : 0;
            return QDate(year, 1, 1).addDays(w.day - 1 + extra);
        }
        case DateKind::ZeroBased:
            return QDate(year, 1, 1).addDays(w.day);
        case DateKind::MonthWeekDay: {
            const QDate first(year, w.month, 1);
            const int firstWeekday = first.dayOfWeek() % 7; // 0 = Sunday
            // The first such weekday of the month, then whole weeks on. For M10.5.0 in 2024,
            // October 1 is a Tuesday, so 1 + 5 + 28 = 34.
            int day = 1 + (w.weekday - firstWeekday + 7) % 7 + (w.week - 1) * 7;
            // Week 5 stands for the last one, so a day past the month's end steps back: 34 becomes
            // October 27.
            while (day > first.daysInMonth())
                day -= 7;
            return QDate(year, w.month, day);
        }
        }
        Q_UNREACHABLE();
    }

    // The instant at which a changeover happens in `year`, read with the offset in force before it.
    static qint64 changeAt(int year, const When &w, int offsetBefore)
    {
        const qint64 localDayStart = QDate(1970, 1, 1).daysTo(dateIn(year, w)) * secondsPerDay;
        // A start at 02:00 with standard offset 3600 falls at 01:00 UTC; an end at 03:00 with
        // daylight offset 7200 falls at 01:00 UTC as well.
        return localDayStart + w.time - offsetBefore;
    }

    qint64 dstStart(int year) const { return changeAt(year, start, stdOffset); }
    qint64 dstEnd(int year) const { return changeAt(year, end, dstOffset); }

    static int yearOf(qint64 localSeconds)
    {
        return QDate(1970, 1, 1).addDays(floorDiv(localSeconds, secondsPerDay)).year();
    }

    int offsetAt(qint64 t) const
    {
        if (!hasDst)
            return stdOffset;
        // The rule's dates belong to the local year, which near New Year can differ from the UTC
        // one.
        const int year = yearOf(t + stdOffset);
        const qint64 s = dstStart(year);
        const qint64 e = dstEnd(year);
        // Northern rules start and end daylight time within the year; southern ones span its turn.
        const bool dst = s < e ? (t >= s && t < e) : !(t >= e && t < s);
        return dst ? dstOffset : stdOffset;
    }
};

// With no changes and no standing rule, offsetAt answers this offset for every instant.
ZoneRules ZoneRules::fixed(int offsetSeconds)
{
    ZoneRules rules;
    rules.m_initialOffset = offsetSeconds;
    return rules;
}

std::optional<ZoneRules> ZoneRules::fromTzif(QByteArrayView data)
{
    TzifReader r(data);
    char version = 0;
    auto counts = readHeader(r, &version);
    if (!counts)
        return std::nullopt;
    int timeBytes = 4;
    if (version >= '2') {
        // Version 2 and later repeat the data with 64-bit times, followed by the standing rule.
        if (!r.has(counts->blockSize(4)))
            return std::nullopt;
        // The 32-bit block is passed over unread; the second header brings counts of its own,
        // which replace the first ones.
        r.skip(counts->blockSize(4));
        counts = readHeader(r, &version);
        if (!counts)
            return std::nullopt;
        timeBytes = 8;
    }
    const TzifCounts c = *counts;
    // This one check covers all the reads down to the footer, so the counts and the skips below
    // must add up to blockSize.
    if (!r.has(c.blockSize(timeBytes)))
        return std::nullopt;

    std::vector<qint64> times(size_t(c.time));
    for (qint64 &t : times)
        t = r.signedField(timeBytes);
    std::vector<int> typeOfTransition(size_t(c.time));
    for (int &type : typeOfTransition) {
        type = int(r.unsignedField(1));
        // Checked here because the index is later used on the offsets without another test.
        if (type >= c.type)
            return std::nullopt;
    }
    std::vector<int> offsets(size_t(c.type));
    for (int &offset : offsets) {
        offset = int(r.signedField(4));
        r.skip(2); // daylight flag and abbreviation: the offset alone decides every conversion here
        // The window in instantOfLocal relies on this bound; widening one means widening the
        // other.
        if (offset <= -25 * 3600 || offset >= 26 * 3600)
            return std::nullopt;
    }
    r.skip(c.chars + c.leap * (timeBytes + 4) + c.isstd + c.isut);

    ZoneRules rules;
    // The first type holds before the first change.
    rules.m_initialOffset = offsets[0];
    int current = rules.m_initialOffset;
    for (size_t i = 0; i < times.size(); ++i) {
        // Times must strictly ascend, since offsetAt searches the list by halving.
        if (i > 0 && times[i] <= times[i - 1])
            return std::nullopt;
        const int offset = offsets[size_t(typeOfTransition[i])];
        // A change of name or daylight flag alone moves no clock.
        if (offset != current)
            rules.m_transitions.push_back({times[i], offset});
        current = offset;
    }

    if (timeBytes == 8) {
        const QByteArrayView footer = r.rest();
        if (!footer.startsWith('\n'))
            return std::nullopt;
        // The rule text stands between two newlines: in "\nCET-1\n" the second is at 6, so the
        // five characters from 1 are taken.
        const qsizetype close = footer.indexOf('\n', 1);
        if (close < 0)
            return std::nullopt;
        const QByteArrayView text = footer.sliced(1, close - 1);
        // An empty text is valid and leaves no rule, so the last listed offset goes on holding.
        if (!text.isEmpty()) {
            auto rule = Rule::parse(text);
            if (!rule)
                return std::nullopt;
            rules.m_rule = std::make_shared<const Rule>(*rule);
        }
    }
    return rules;
}

int ZoneRules::offsetAt(qint64 utcSeconds) const
{
    // Finds the first change later than the instant, so an instant equal to a change already has
    // the new offset.
    const auto next = std::upper_bound(m_transitions.cbegin(), m_transitions.cend(), utcSeconds,
                                       [](qint64 t, const Transition &tr) { return t < tr.at; });
    // Must come before the next test: a zone with a rule and no listed changes meets both
    // conditions, and the rule has to answer.
    if (next == m_transitions.cend() && m_rule)
        return m_rule->offsetAt(utcSeconds);
    if (next == m_transitions.cbegin())
        return m_initialOffset;
    return std::prev(next)->offset;
}

qint64 ZoneRules::instantOfLocal(qint64 localSeconds) const
{
    // No zone is more than 26 hours from UTC, so every reading of the wall clock lies within this
    // window; the offsets in force at its ends (and its middle) are the only candidates.
    constexpr qint64 window = 27 * 3600;
    const int before = offsetAt(localSeconds - window);
    std::optional<qint64> first;
    for (const int offset : {before, offsetAt(localSeconds), offsetAt(localSeconds + window)}) {
        const qint64 t = localSeconds - offset;
        // A candidate counts only if its offset really holds at the instant it leads to. When
        // clocks go back both readings pass and the earlier wins: 02:30 with offsets 7200 and 3600
        // gives 00:30 UTC, not 01:30.
        if (offsetAt(t) == offset && (!first || t < *first))
            first = t;
    }
    // No candidate fits a time that the clocks skip. The offset from before carries it past the
    // gap: 02:30 with 3600 gives 01:30 UTC, which the clock shows as 03:30.
    return first ? *first : localSeconds - before;
}

// Gives the changes after `from` up to and including `to`, in ascending order, so adjoining ranges
// neither miss nor repeat one.
std::vector<qint64> ZoneRules::transitionsBetween(qint64 from, qint64 to) const
{
    std::vector<qint64> result;
    for (const Transition &t : m_transitions) {
        if (t.at > from && t.at <= to)
            result.push_back(t.at);
    }
    if (m_rule && m_rule->hasDst) {
        // The rule speaks only after the last listed change, as in offsetAt; without this start it
        // would add changes to years that the list already covers.
        const qint64 ruleFrom = m_transitions.empty() ? from : std::max(from, m_transitions.back().at);
        // One year more on each side, because these years are read from UTC seconds while the
        // rule's dates are local; the test below drops what lies outside.
        for (int year = Rule::yearOf(ruleFrom) - 1; year <= Rule::yearOf(to) + 1; ++year) {
            for (const qint64 t : {m_rule->dstStart(year), m_rule->dstEnd(year)}) {
                if (t > ruleFrom && t <= to)
                    result.push_back(t);
            }
        }
        // A southern rule's end precedes its start within a year, so the pairs arrive out of
        // order. Equal instants are then merged.
        std::sort(result.begin(), result.end());
        result.erase(std::unique(result.begin(), result.end()), result.end());
    }
    return result;
}

ZoneDatabase::ZoneDatabase()
{
    QFile index(u":/zoneinfo/zones.index"_s);
    if (!index.open(QIODevice::ReadOnly))
        qFatal("The program's zone database is missing from its resources");
    while (!index.atEnd()) {
        // Three kinds of line count: "version" with its text, "Z" with a zone, and "L" with an
        // alias followed by the zone it stands for. A zone maps to itself, so one lookup resolves
        // both kinds of name. Other lines are passed over.
        const QList<QByteArray> fields = index.readLine().trimmed().split(' ');
        if (fields.size() == 2 && fields[0] == "version")
            m_version = QString::fromLatin1(fields[1]);
        else if (fields.size() == 2 && fields[0] == "Z")
            m_canonical.insert(QString::fromLatin1(fields[1]), QString::fromLatin1(fields[1]));
        else if (fields.size() == 3 && fields[0] == "L")
            m_canonical.insert(QString::fromLatin1(fields[1]), QString::fromLatin1(fields[2]));
    }
}

const ZoneDatabase &ZoneDatabase::bundled()
{
    // Built on the first call, and by one thread only even if several arrive together.
    static const ZoneDatabase database;
    return database;
}

QStringList ZoneDatabase::names() const
{
    QStringList all = m_canonical.keys();
    all.sort();
    return all;
}

QString ZoneDatabase::canonicalName(QStringView name) const
{
    // An unknown name gives an empty string, which rules takes as "no such zone".
    return m_canonical.value(name.toString());
}

std::shared_ptr<const ZoneRules> ZoneDatabase::rules(QStringView name) const
{
    const QString zone = canonicalName(name);
    if (zone.isEmpty())
        return nullptr;
    // Held through reading and parsing, so two threads asking for the same zone do not both load
    // it.
    QMutexLocker lock(&m_mutex);
    // Keyed by the canonical name, so aliases share one parsed zone. After a failure the slot
    // stays empty and the next call tries again.
    auto &slot = m_loaded[zone];
    if (!slot) {
        // The names come from the index that the build wrote, never from the caller, so the
        // resource path cannot be steered elsewhere.
        QFile file(u":/zoneinfo/"_s + zone);
        if (!file.open(QIODevice::ReadOnly))
            return nullptr;
        auto parsed = ZoneRules::fromTzif(file.readAll());
        if (!parsed)
            return nullptr;
        slot = std::make_shared<const ZoneRules>(std::move(*parsed));
    }
    return slot;
}

} // namespace corvanel
