/*
 * Turns the data records into JSON and back, and does the small computations on them: times,
 * colours, edited copies, initials and query hashes. A record's fromJson and toJson hand the same
 * field table to readRecord and writeRecord; nested records recurse through their own fromJson, so
 * a failure deep inside surfaces as one RecordError whose key has grown into a full path.
 * Timestamp keeps one count of microseconds and uses QDateTime for calendar work. The tables live
 * at namespace scope, so records must not be read or written from another file's static
 * initialisers, which may run first.
 */
#include "data/models.h"

#include "core/clock.h"
#include "core/post_status.h"
#include "data/json_reader.h"

#include <QDateTime>
#include <QJsonValue>

#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;

namespace corvanel {

// ---------------------------------------------------------------------------------------------------
// Errors

RecordError::RecordError(const QString &record, const QString &key, const QString &reason)
    : std::runtime_error((u"Cannot read %1: \"%2\" %3"_s.arg(record, key, reason)).toStdString()),
      m_record(record), m_key(key), m_reason(reason)
{}

QString RecordError::message() const
{
    // The constructor stored the text as UTF-8 through toStdString, and fromStdString decodes
    // UTF-8, so letters outside ASCII survive.
    return QString::fromStdString(what());
}

// Builds a new error and leaves this one as it is. For a target without account_id,
// recordsFromJson calls this with "[1]" and gets "[1].account_id"; listFrom then puts "targets" in
// front without a dot, which gives "targets[1].account_id" for the enclosing Post.
RecordError RecordError::within(const QString &record, const QString &path) const
{
    return RecordError(record, path + u'.' + m_key, m_reason);
}

// ---------------------------------------------------------------------------------------------------
// Timestamps

namespace {

// C++ division rounds toward zero, which is one too high for a negative quotient with a remainder.
// -1500 / 1000 gives -1 with remainder -500; the signs differ, so 1 is subtracted and the result
// is -2. 1500 gives 1 unchanged.
constexpr qint64 floorDiv(qint64 a, qint64 b)
{
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)) ? 1 : 0);
}

// Walks ISO 8601 text one piece at a time.
class IsoCursor
{
public:
    // Keeps only a view, so the text must outlive the cursor.
    explicit IsoCursor(QStringView text) : m_text(text) {}

    bool atEnd() const { return m_at >= m_text.size(); }
    bool peek(char16_t c) const { return !atEnd() && m_text[m_at] == QChar(c); }
    bool peekDigit() const { return !atEnd() && isDigit(m_text[m_at]); }

    // Moves on only when the character matches. Callers can therefore chain alternatives with ||,
    // or ignore the result when a separator is optional.
    bool take(char16_t c)
    {
        if (!peek(c))
            return false;
        ++m_at;
        return true;
    }

    // Exactly `count` ASCII digits.
    std::optional<int> number(int count)
    {
        if (m_at + count > m_text.size())
            return std::nullopt;
        int value = 0;
        for (int k = 0; k < count; ++k) {
            const QChar c = m_text[m_at + k];
            if (!isDigit(c))
                return std::nullopt;
            value = value * 10 + (c.unicode() - u'0');
        }
        // The position moves only once every digit has been accepted, so a failed call leaves the
        // cursor where it was.
        m_at += count;
        return value;
    }

    // One or more digits read as a fraction of a second, in microseconds; digits past the sixth are
    // dropped.
    std::optional<int> fraction()
    {
        int value = 0;
        int digits = 0;
        while (peekDigit()) {
            // Digits past the sixth are still consumed, so that the cursor ends up at the zone.
            // They are cut, not rounded: "1234567" gives 123456.
            if (digits < 6) {
                value = value * 10 + (m_text[m_at].unicode() - u'0');
                ++digits;
            }
            ++m_at;
        }
        if (digits == 0)
            return std::nullopt;
        // Pads to six places, because the digits count from the left: "5" is half a second and
        // becomes 500000.
        for (; digits < 6; ++digits)
            value *= 10;
        return value;
    }

private:
    // Only ASCII digits count. QChar::isDigit would also accept digits of other scripts, for which
    // subtracting '0' does not give the digit's value.
    static bool isDigit(QChar c) { return c >= u'0' && c <= u'9'; }

    QStringView m_text;
    qsizetype m_at = 0;
};

} // namespace

Timestamp::Timestamp(const QDateTime &dateTime) : m_us(dateTime.toMSecsSinceEpoch() * 1000)
{
    Q_ASSERT(dateTime.isValid());
}

std::optional<Timestamp> Timestamp::parse(QStringView text)
{
    IsoCursor c(text);
    // The three results are checked together further down. A failed number leaves the cursor in
    // place, so the later reads may pick up the wrong digits, but the failed one is enough to
    // reject the text. Each dash is optional by itself.
    const auto year = c.number(4);
    c.take(u'-');
    const auto month = c.number(2);
    c.take(u'-');
    const auto day = c.number(2);
    if (!year || !month || !day)
        return std::nullopt;
    // Catches days that do not exist in the month, such as 30 February.
    const QDate date(*year, *month, *day);
    if (!date.isValid())
        return std::nullopt;

    // These defaults stand for the parts left out: a date alone means midnight local time, and
    // "T08Z" means 08:00:00 UTC.
    int hour = 0, minute = 0, second = 0, micro = 0;
    std::optional<int> offsetSeconds; // absent: local time
    if (!c.atEnd()) {
        if (!c.take(u'T') && !c.take(u't') && !c.take(u' '))
            return std::nullopt;
        const auto h = c.number(2);
        if (!h)
            return std::nullopt;
        hour = *h;
        if (c.peek(u':') || c.peekDigit()) {
            c.take(u':');
            const auto m = c.number(2);
            if (!m)
                return std::nullopt;
            minute = *m;
            if (c.peek(u':') || c.peekDigit()) {
                c.take(u':');
                const auto s = c.number(2);
                if (!s)
                    return std::nullopt;
                second = *s;
                // A fraction is looked for only after seconds, with either a point or a comma; a
                // separator with no digit after it rejects the text.
                if (c.take(u'.') || c.take(u',')) {
                    const auto f = c.fraction();
                    if (!f)
                        return std::nullopt;
                    micro = *f;
                }
            }
        }
        c.take(u' ');
        if (c.take(u'Z') || c.take(u'z')) {
            offsetSeconds = 0;
        } else if (c.peek(u'+') || c.peek(u'-')) {
            // The peek above has established that one of the two signs is next. The comma
            // expression consumes the minus before yielding -1, so that the cursor stands at the
            // hours in both cases.
            const int sign = c.take(u'+') ? 1 : (c.take(u'-'), -1);
            const auto oh = c.number(2);
            if (!oh || *oh > 23)
                return std::nullopt;
            int om = 0;
            if (c.peek(u':') || c.peekDigit()) {
                c.take(u':');
                const auto m = c.number(2);
                if (!m || *m > 59)
                    return std::nullopt;
                om = *m;
            }
            // The sign covers the minutes too: "-05:30" gives -(5 * 3600 + 30 * 60) = -19800.
            offsetSeconds = sign * (*oh * 3600 + om * 60);
        }
        // Anything left over after the zone makes the whole text invalid, rather than being
        // ignored.
        if (!c.atEnd())
            return std::nullopt;
    }

    // The digits read above can be as high as 99; QTime does the range check. It takes hours up to
    // 23 and seconds up to 59, so "24:00" and a leap second "23:59:60" are rejected.
    const QTime time(hour, minute, second);
    if (!time.isValid())
        return std::nullopt;
    qint64 ms;
    // The clock time is first taken as if it were UTC, then the offset is subtracted, since a zone
    // east of Greenwich is ahead: 10:00+02:00 becomes 10:00 minus 7200 seconds, 08:00 UTC.
    if (offsetSeconds)
        ms = QDateTime(date, time, Qt::UTC).toMSecsSinceEpoch() - qint64(*offsetSeconds) * 1000;
    else
        ms = QDateTime(date, time, Qt::LocalTime).toMSecsSinceEpoch();
    // The fraction is added here because QTime holds milliseconds at most. It counts forward from
    // the whole second before 1970 too: 23:59:59.5 on the last day of 1969 is -1000000 + 500000 =
    // -500000.
    return Timestamp(ms * 1000 + micro);
}

qint64 Timestamp::toMSecsSinceEpoch() const
{
    return floorDiv(m_us, 1000);
}

QDateTime Timestamp::toDateTime() const
{
    return QDateTime::fromMSecsSinceEpoch(toMSecsSinceEpoch(), Qt::UTC);
}

QString Timestamp::toIso() const
{
    const QDateTime t = toDateTime();
    const QDate d = t.date();
    const QTime h = t.time();
    QString text = QString::asprintf("%04d-%02d-%02dT%02d:%02d:%02d.%03d", d.year(), d.month(), d.day(),
                                     h.hour(), h.minute(), h.second(), h.msec());
    // Since the milliseconds are rounded down, the remainder is 0 to 999 even before 1970. For
    // -500 microseconds they are -1, the remainder is -500 + 1000 = 500, and the text ends in
    // "59.999500Z".
    const int micro = int(m_us - toMSecsSinceEpoch() * 1000);
    if (micro != 0)
        text += QString::asprintf("%03d", micro);
    text += u'Z';
    return text;
}

// ---------------------------------------------------------------------------------------------------
// Colours

std::optional<quint32> parseHex(QStringView text)
{
    QString hex = text.toString();
    // Only the first hash sign is replaced; a second one fails the digit test below. "#3366CC"
    // becomes "FF3366CC".
    const qsizetype hash = hex.indexOf(u'#');
    if (hash >= 0)
        hex.replace(hash, 1, u"FF"_s);
    // Checked after the replacement, so the two added letters count. Eight digits of four bits
    // fill the 32-bit value exactly, which keeps the loop from overflowing.
    if (hex.isEmpty() || hex.size() > 8)
        return std::nullopt;
    quint32 value = 0;
    // as_const keeps the range loop from detaching the implicitly shared string.
    for (const QChar c : std::as_const(hex)) {
        quint32 digit;
        if (c >= u'0' && c <= u'9')
            digit = c.unicode() - u'0';
        else if (c >= u'a' && c <= u'f')
            digit = c.unicode() - u'a' + 10;
        else if (c >= u'A' && c <= u'F')
            digit = c.unicode() - u'A' + 10;
        else
            return std::nullopt;
        value = value * 16 + digit;
    }
    return value;
}

// ---------------------------------------------------------------------------------------------------
// Reading and writing JSON
//
// Each record is one table of its members and their keys, read and written by the same table.
// QJsonObject keeps its keys sorted, so the order of a table is the order in which members are read
// (and a bad one reported), not the order of the text written.

namespace {

using namespace Qt::Literals::StringLiterals;

// A member of type std::optional may be absent or null, here the thumbnail key and the two sizes;
// the other two members must be present.
const auto mediaBriefFields = std::tuple{
    field("kind"_L1, &MediaBrief::kind),
    field("storage_key"_L1, &MediaBrief::storageKey),
    field("thumb_key"_L1, &MediaBrief::thumbKey),
    field("width"_L1, &MediaBrief::width),
    field("height"_L1, &MediaBrief::height),
};

// The item is a nested record, read through MediaBrief::fromJson. A missing kind in a post's first
// attachment is reported as "media[0].item.kind".
const auto postMediaFields = std::tuple{
    field("media_id"_L1, &PostMedia::mediaId),
    field("position"_L1, &PostMedia::position),
    field("crop"_L1, &PostMedia::crop),
    field("item"_L1, &PostMedia::item),
};

// Options fall back to an empty object without needing fieldOr, because objectOr treats absent and
// null that way. The status text is taken as it comes, with no check against a list of values.
const auto postTargetFields = std::tuple{
    fieldOr("id"_L1, &PostTarget::id, QString()),
    field("account_id"_L1, &PostTarget::accountId),
    field("caption_override"_L1, &PostTarget::captionOverride),
    field("options"_L1, &PostTarget::options),
    fieldOr("status"_L1, &PostTarget::status, u"pending"_s),
    field("platform_post_id"_L1, &PostTarget::platformPostId),
    field("permalink"_L1, &PostTarget::permalink),
    field("error_message"_L1, &PostTarget::errorMessage),
    field("published_at"_L1, &PostTarget::publishedAt),
};

const auto approvalFields = std::tuple{
    field("decision"_L1, &Approval::decision),
    fieldOr("comment"_L1, &Approval::comment, QString()),
    field("at"_L1, &Approval::at),
};

// For the three lists the fallback's content is not used: its mere presence makes
// json_fields::read choose listOr over list, so that an absent list reads as empty. The "_pending"
// key is written by toJson as well, so the flag survives a write followed by a read.
const auto postFields = std::tuple{
    field("id"_L1, &Post::id),
    field("client_id"_L1, &Post::clientId),
    field("status"_L1, &Post::status),
    fieldOr("caption"_L1, &Post::caption, QString()),
    fieldOr("timezone"_L1, &Post::timezone, u"UTC"_s),
    fieldOr("version"_L1, &Post::version, 1),
    field("created_at"_L1, &Post::createdAt),
    field("updated_at"_L1, &Post::updatedAt),
    field("scheduled_at"_L1, &Post::scheduledAt),
    field("published_at"_L1, &Post::publishedAt),
    fieldOr("last_error"_L1, &Post::lastError, QString()),
    fieldOr("targets"_L1, &Post::targets, {}),
    fieldOr("media"_L1, &Post::media, {}),
    fieldOr("_pending"_L1, &Post::pending, false),
    fieldOr("approval_state"_L1, &Post::approvalState, u"none"_s),
    fieldOr("approvals"_L1, &Post::approvals, {}),
};

// The colour must be present as text but is not checked here; a text that is no colour shows up
// later, when dot() returns nothing.
const auto clientFields = std::tuple{
    field("id"_L1, &Client::id),
    field("name"_L1, &Client::name),
    field("color"_L1, &Client::color),
    field("timezone"_L1, &Client::timezone),
    field("posting_times"_L1, &Client::postingTimes),
    field("avatar_url"_L1, &Client::avatarUrl),
    fieldOr("notes"_L1, &Client::notes, QString()),
    fieldOr("archived"_L1, &Client::archived, false),
};

const auto accountFields = std::tuple{
    field("id"_L1, &Account::id),
    field("client_id"_L1, &Account::clientId),
    field("platform"_L1, &Account::platform),
    field("handle"_L1, &Account::handle),
    field("status"_L1, &Account::status),
    fieldOr("display_name"_L1, &Account::displayName, QString()),
    field("avatar_url"_L1, &Account::avatarUrl),
    fieldOr("status_detail"_L1, &Account::statusDetail, QString()),
    field("token_expires_at"_L1, &Account::tokenExpiresAt),
    fieldOr("inbox_status"_L1, &Account::inboxStatus, u"ok"_s),
    fieldOr("inbox_detail"_L1, &Account::inboxDetail, QString()),
};

// With fieldOr a null counts like an absent key, so a role of null reads as "owner".
const auto meFields = std::tuple{
    fieldOr("role"_L1, &Me::role, u"owner"_s),
    field("client_id"_L1, &Me::clientId),
    fieldOr("name"_L1, &Me::name, QString()),
    fieldOr("email"_L1, &Me::email, QString()),
    fieldOr("workspace_name"_L1, &Me::workspaceName, QString()),
    fieldOr("is_platform"_L1, &Me::isPlatform, true),
};

} // namespace

// Both directions of a record must name the same table. A member added to a struct but not to its
// table is neither read nor written, although the defaulted operator== does compare it.
MediaBrief MediaBrief::fromJson(const QJsonObject &json) { return readRecord<MediaBrief>(json, mediaBriefFields); }
QJsonObject MediaBrief::toJson() const { return writeRecord(*this, mediaBriefFields); }
PostMedia PostMedia::fromJson(const QJsonObject &json) { return readRecord<PostMedia>(json, postMediaFields); }
QJsonObject PostMedia::toJson() const { return writeRecord(*this, postMediaFields); }
PostTarget PostTarget::fromJson(const QJsonObject &json) { return readRecord<PostTarget>(json, postTargetFields); }
QJsonObject PostTarget::toJson() const { return writeRecord(*this, postTargetFields); }
Approval Approval::fromJson(const QJsonObject &json) { return readRecord<Approval>(json, approvalFields); }
QJsonObject Approval::toJson() const { return writeRecord(*this, approvalFields); }
Client Client::fromJson(const QJsonObject &json) { return readRecord<Client>(json, clientFields); }
QJsonObject Client::toJson() const { return writeRecord(*this, clientFields); }
Account Account::fromJson(const QJsonObject &json) { return readRecord<Account>(json, accountFields); }
QJsonObject Account::toJson() const { return writeRecord(*this, accountFields); }
Me Me::fromJson(const QJsonObject &json) { return readRecord<Me>(json, meFields); }
QJsonObject Me::toJson() const { return writeRecord(*this, meFields); }

Post Post::fromJson(const QJsonObject &json)
{
    Post post = readRecord<Post>(json, postFields);
    // The table checks only that the status is text, so the allowed values are checked here, after
    // every member has been read; a member of the wrong type is thus reported first. The temporary
    // reader gives this error the same form as the others, and an enclosing list can add its index
    // to the key.
    if (!statuses().contains(post.status))
        RecordReader(json, recordName)
            .fail(u"status"_s, u"must be one of %1, not \"%2\""_s.arg(statuses().join(u", "_s), post.status));
    return post;
}

QJsonObject Post::toJson() const
{
    return writeRecord(*this, postFields);
}

const QStringList &Post::statuses()
{
    // Passes a reference on, so the list behind postStatusValues() has to outlive the call.
    return postStatusValues();
}

Post Post::copyWith(const Changes &changes, const Clock &clock) const
{
    Post copy = *this;
    // Presence decides, not content: a caption given as empty text clears the old one.
    if (changes.caption)
        copy.caption = *changes.caption;
    if (changes.lastError)
        copy.lastError = *changes.lastError;
    if (changes.media)
        copy.media = *changes.media;
    if (changes.scheduledAt)
        copy.scheduledAt = changes.scheduledAt;
    // Not checked against statuses() here, so the caller must give an allowed value; fromJson
    // refuses a written post that has any other.
    if (changes.status)
        copy.status = *changes.status;
    if (changes.targets)
        copy.targets = *changes.targets;
    if (changes.version)
        copy.version = *changes.version;
    // Changes has no member for these two, so a caller cannot set them through it. The original
    // post stays untouched.
    copy.updatedAt = clock.now();
    copy.pending = true;
    return copy;
}

bool Post::isEditable() const
{
    // A status without a known PostStatus leaves the optional empty. An empty optional equals none
    // of the three values, so such a post is not editable.
    const std::optional<PostStatus> known = postStatusOf(status);
    return known == PostStatus::Draft || known == PostStatus::Scheduled || known == PostStatus::Failed;
}

std::optional<quint32> Client::dot() const
{
    return parseHex(color);
}

namespace {

// The first `count` characters of `text`, never cutting a surrogate pair in half.
QString leadingCharacters(QStringView text, int count)
{
    // Counts in UTF-16 units, and a surrogate pair moves it by two: one leading emoji outside the
    // basic plane gives an end of 2. Text shorter than the count is returned whole.
    qsizetype end = 0;
    for (int n = 0; n < count && end < text.size(); ++n)
        end +=
            (text[end].isHighSurrogate() && end + 1 < text.size() && text[end + 1].isLowSurrogate()) ? 2 : 1;
    return text.first(end).toString();
}

} // namespace

QString Client::initials() const
{
    // simplified() trims the ends and collapses runs of white space, so with two or more words
    // none is empty: "Blue  Sky Co" gives "BS". A single word takes the other path, and "Acme"
    // gives "AC".
    const QStringList words = name.simplified().split(u' ');
    if (words.size() > 1)
        return (leadingCharacters(words[0], 1) + leadingCharacters(words[1], 1)).toUpper();
    return leadingCharacters(name, 2).toUpper();
}

QString Account::platformName() const
{
    // The comparison is exact, including case; "Instagram" as stored text would simply be passed
    // through at the end.
    if (platform == u"instagram")
        return u"Instagram"_s;
    if (platform == u"x")
        return u"X"_s;
    return platform;
}

bool Me::isClient() const
{
    return role == u"client";
}

// ---------------------------------------------------------------------------------------------------
// Query keys

namespace {

// The flag is hashed along with the value so that an absent member and a present but empty one
// feed different input. The generic parameter serves both texts and timestamps, the latter through
// their own qHash.
size_t hashOptional(const auto &value, size_t seed) noexcept
{
    return value ? qHashMulti(seed, true, *value) : qHashMulti(seed, false);
}

} // namespace

size_t qHash(const PostQuery &q, size_t seed) noexcept
{
    // Each result seeds the next step, so the same time placed in from or in to is hashed
    // differently. Every member that operator== compares goes in, and nothing else may: equal
    // queries must have equal hashes. The statuses are hashed as one text, so the same values in
    // another order make another key.
    seed = hashOptional(q.clientId, seed);
    seed = hashOptional(q.from, seed);
    seed = hashOptional(q.to, seed);
    return qHashMulti(seed, q.statuses, q.descending, q.limit);
}

size_t qHash(const InboxQuery &q, size_t seed) noexcept
{
    // Follows the same rule as PostQuery: the three members that operator== compares, and no
    // others.
    return qHashMulti(hashOptional(q.clientId, seed), q.label, q.status);
}

} // namespace corvanel
