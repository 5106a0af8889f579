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
    return QString::fromStdString(what());
}

RecordError RecordError::within(const QString &record, const QString &path) const
{
    return RecordError(record, path + u'.' + m_key, m_reason);
}

// ---------------------------------------------------------------------------------------------------
// Timestamps

namespace {

constexpr qint64 floorDiv(qint64 a, qint64 b)
{
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)) ? 1 : 0);
}

// Walks ISO 8601 text one piece at a time.
class IsoCursor
{
public:
    explicit IsoCursor(QStringView text) : m_text(text) {}

    bool atEnd() const { return m_at >= m_text.size(); }
    bool peek(char16_t c) const { return !atEnd() && m_text[m_at] == QChar(c); }
    bool peekDigit() const { return !atEnd() && isDigit(m_text[m_at]); }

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
            if (digits < 6) {
                value = value * 10 + (m_text[m_at].unicode() - u'0');
                ++digits;
            }
            ++m_at;
        }
        if (digits == 0)
            return std::nullopt;
        for (; digits < 6; ++digits)
            value *= 10;
        return value;
    }

private:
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
    const auto year = c.number(4);
    c.take(u'-');
    const auto month = c.number(2);
    c.take(u'-');
    const auto day = c.number(2);
    if (!year || !month || !day)
        return std::nullopt;
    const QDate date(*year, *month, *day);
    if (!date.isValid())
        return std::nullopt;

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
            offsetSeconds = sign * (*oh * 3600 + om * 60);
        }
        if (!c.atEnd())
            return std::nullopt;
    }

    const QTime time(hour, minute, second);
    if (!time.isValid())
        return std::nullopt;
    qint64 ms;
    if (offsetSeconds)
        ms = QDateTime(date, time, Qt::UTC).toMSecsSinceEpoch() - qint64(*offsetSeconds) * 1000;
    else
        ms = QDateTime(date, time, Qt::LocalTime).toMSecsSinceEpoch();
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
    const qsizetype hash = hex.indexOf(u'#');
    if (hash >= 0)
        hex.replace(hash, 1, u"FF"_s);
    if (hex.isEmpty() || hex.size() > 8)
        return std::nullopt;
    quint32 value = 0;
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

namespace {

QJsonValue orNull(const std::optional<QString> &v)
{
    return v ? QJsonValue(*v) : QJsonValue(QJsonValue::Null);
}

QJsonValue orNull(const std::optional<int> &v)
{
    return v ? QJsonValue(*v) : QJsonValue(QJsonValue::Null);
}

QJsonValue orNull(const std::optional<Timestamp> &v)
{
    return v ? QJsonValue(v->toIso()) : QJsonValue(QJsonValue::Null);
}

template <typename R> QJsonArray toJsonArray(const QList<R> &records)
{
    QJsonArray array;
    for (const R &r : records)
        array.append(r.toJson());
    return array;
}

} // namespace

// QJsonObject keeps its keys sorted, so the order in which members are written below is the order of
// the record's members for the reader of this code only; the text written is sorted by key.

MediaBrief MediaBrief::fromJson(const QJsonObject &json)
{
    const RecordReader r(json, recordName);
    return MediaBrief{
        .kind = r.text(u"kind"_s),
        .storageKey = r.text(u"storage_key"_s),
        .thumbKey = r.optText(u"thumb_key"_s),
        .width = r.optInteger(u"width"_s),
        .height = r.optInteger(u"height"_s),
    };
}

QJsonObject MediaBrief::toJson() const
{
    return QJsonObject{
        {u"kind"_s, kind},           {u"storage_key"_s, storageKey}, {u"thumb_key"_s, orNull(thumbKey)},
        {u"width"_s, orNull(width)}, {u"height"_s, orNull(height)},
    };
}

PostMedia PostMedia::fromJson(const QJsonObject &json)
{
    const RecordReader r(json, recordName);
    return PostMedia{
        .mediaId = r.text(u"media_id"_s),
        .position = r.integer(u"position"_s),
        .crop = r.optText(u"crop"_s),
        .item = r.record<MediaBrief>(u"item"_s),
    };
}

QJsonObject PostMedia::toJson() const
{
    return QJsonObject{
        {u"media_id"_s, mediaId},
        {u"position"_s, position},
        {u"crop"_s, orNull(crop)},
        {u"item"_s, item.toJson()},
    };
}

PostTarget PostTarget::fromJson(const QJsonObject &json)
{
    const RecordReader r(json, recordName);
    return PostTarget{
        .id = r.textOr(u"id"_s, QString()),
        .accountId = r.text(u"account_id"_s),
        .captionOverride = r.optText(u"caption_override"_s),
        .options = r.objectOr(u"options"_s),
        .status = r.textOr(u"status"_s, u"pending"_s),
        .platformPostId = r.optText(u"platform_post_id"_s),
        .permalink = r.optText(u"permalink"_s),
        .errorMessage = r.optText(u"error_message"_s),
        .publishedAt = r.optTimestamp(u"published_at"_s),
    };
}

QJsonObject PostTarget::toJson() const
{
    return QJsonObject{
        {u"id"_s, id},
        {u"account_id"_s, accountId},
        {u"caption_override"_s, orNull(captionOverride)},
        {u"options"_s, options},
        {u"status"_s, status},
        {u"platform_post_id"_s, orNull(platformPostId)},
        {u"permalink"_s, orNull(permalink)},
        {u"error_message"_s, orNull(errorMessage)},
        {u"published_at"_s, orNull(publishedAt)},
    };
}

Approval Approval::fromJson(const QJsonObject &json)
{
    const RecordReader r(json, recordName);
    return Approval{
        .decision = r.text(u"decision"_s),
        .comment = r.textOr(u"comment"_s, QString()),
        .at = r.timestamp(u"at"_s),
    };
}

QJsonObject Approval::toJson() const
{
    return QJsonObject{
        {u"decision"_s, decision},
        {u"comment"_s, comment},
        {u"at"_s, at.toIso()},
    };
}

const QStringList &Post::statuses()
{
    return postStatusValues();
}

Post Post::fromJson(const QJsonObject &json)
{
    const RecordReader r(json, recordName);
    Post post{
        .id = r.text(u"id"_s),
        .clientId = r.text(u"client_id"_s),
        .status = r.text(u"status"_s),
        .caption = r.textOr(u"caption"_s, QString()),
        .timezone = r.textOr(u"timezone"_s, u"UTC"_s),
        .version = r.optInteger(u"version"_s).value_or(1),
        .createdAt = r.timestamp(u"created_at"_s),
        .updatedAt = r.timestamp(u"updated_at"_s),
        .scheduledAt = r.optTimestamp(u"scheduled_at"_s),
        .publishedAt = r.optTimestamp(u"published_at"_s),
        .lastError = r.textOr(u"last_error"_s, QString()),
        .targets = r.listOr<PostTarget>(u"targets"_s),
        .media = r.listOr<PostMedia>(u"media"_s),
        .pending = r.boolOr(u"_pending"_s, false),
        .approvalState = r.textOr(u"approval_state"_s, u"none"_s),
        .approvals = r.listOr<Approval>(u"approvals"_s),
    };
    if (!statuses().contains(post.status))
        r.fail(u"status"_s, u"must be one of %1, not \"%2\""_s.arg(statuses().join(u", "_s), post.status));
    return post;
}

QJsonObject Post::toJson() const
{
    return QJsonObject{
        {u"id"_s, id},
        {u"client_id"_s, clientId},
        {u"status"_s, status},
        {u"caption"_s, caption},
        {u"timezone"_s, timezone},
        {u"version"_s, version},
        {u"created_at"_s, createdAt.toIso()},
        {u"updated_at"_s, updatedAt.toIso()},
        {u"scheduled_at"_s, orNull(scheduledAt)},
        {u"published_at"_s, orNull(publishedAt)},
        {u"last_error"_s, lastError},
        {u"targets"_s, toJsonArray(targets)},
        {u"media"_s, toJsonArray(media)},
        {u"_pending"_s, pending},
        {u"approval_state"_s, approvalState},
        {u"approvals"_s, toJsonArray(approvals)},
    };
}

Post Post::copyWith(const Changes &changes, const Clock &clock) const
{
    Post copy = *this;
    if (changes.caption)
        copy.caption = *changes.caption;
    if (changes.lastError)
        copy.lastError = *changes.lastError;
    if (changes.media)
        copy.media = *changes.media;
    if (changes.scheduledAt)
        copy.scheduledAt = changes.scheduledAt;
    if (changes.status)
        copy.status = *changes.status;
    if (changes.targets)
        copy.targets = *changes.targets;
    if (changes.version)
        copy.version = *changes.version;
    copy.updatedAt = clock.now();
    copy.pending = true;
    return copy;
}

bool Post::isEditable() const
{
    const std::optional<PostStatus> known = postStatusOf(status);
    return known == PostStatus::Draft || known == PostStatus::Scheduled || known == PostStatus::Failed;
}

Client Client::fromJson(const QJsonObject &json)
{
    const RecordReader r(json, recordName);
    return Client{
        .id = r.text(u"id"_s),
        .name = r.text(u"name"_s),
        .color = r.text(u"color"_s),
        .timezone = r.text(u"timezone"_s),
        .postingTimes = r.textListOr(u"posting_times"_s),
        .avatarUrl = r.optText(u"avatar_url"_s),
        .notes = r.textOr(u"notes"_s, QString()),
        .archived = r.boolOr(u"archived"_s, false),
    };
}

QJsonObject Client::toJson() const
{
    return QJsonObject{
        {u"id"_s, id},
        {u"name"_s, name},
        {u"color"_s, color},
        {u"timezone"_s, timezone},
        {u"posting_times"_s, QJsonArray::fromStringList(postingTimes)},
        {u"avatar_url"_s, orNull(avatarUrl)},
        {u"notes"_s, notes},
        {u"archived"_s, archived},
    };
}

std::optional<quint32> Client::dot() const
{
    return parseHex(color);
}

namespace {

// The first `count` characters of `text`, never cutting a surrogate pair in half.
QString leadingCharacters(QStringView text, int count)
{
    qsizetype end = 0;
    for (int n = 0; n < count && end < text.size(); ++n)
        end +=
            (text[end].isHighSurrogate() && end + 1 < text.size() && text[end + 1].isLowSurrogate()) ? 2 : 1;
    return text.first(end).toString();
}

} // namespace

QString Client::initials() const
{
    const QStringList words = name.simplified().split(u' ');
    if (words.size() > 1)
        return (leadingCharacters(words[0], 1) + leadingCharacters(words[1], 1)).toUpper();
    return leadingCharacters(name, 2).toUpper();
}

Account Account::fromJson(const QJsonObject &json)
{
    const RecordReader r(json, recordName);
    return Account{
        .id = r.text(u"id"_s),
        .clientId = r.text(u"client_id"_s),
        .platform = r.text(u"platform"_s),
        .handle = r.text(u"handle"_s),
        .status = r.text(u"status"_s),
        .displayName = r.textOr(u"display_name"_s, QString()),
        .avatarUrl = r.optText(u"avatar_url"_s),
        .statusDetail = r.textOr(u"status_detail"_s, QString()),
        .tokenExpiresAt = r.optTimestamp(u"token_expires_at"_s),
        .inboxStatus = r.textOr(u"inbox_status"_s, u"ok"_s),
        .inboxDetail = r.textOr(u"inbox_detail"_s, QString()),
    };
}

QJsonObject Account::toJson() const
{
    return QJsonObject{
        {u"id"_s, id},
        {u"client_id"_s, clientId},
        {u"platform"_s, platform},
        {u"handle"_s, handle},
        {u"status"_s, status},
        {u"display_name"_s, displayName},
        {u"avatar_url"_s, orNull(avatarUrl)},
        {u"status_detail"_s, statusDetail},
        {u"inbox_status"_s, inboxStatus},
        {u"inbox_detail"_s, inboxDetail},
        {u"token_expires_at"_s, orNull(tokenExpiresAt)},
    };
}

QString Account::platformName() const
{
    if (platform == u"instagram")
        return u"Instagram"_s;
    if (platform == u"x")
        return u"X"_s;
    return platform;
}

Me Me::fromJson(const QJsonObject &json)
{
    const RecordReader r(json, recordName);
    return Me{
        .role = r.textOr(u"role"_s, u"owner"_s),
        .clientId = r.optText(u"client_id"_s),
        .name = r.textOr(u"name"_s, QString()),
        .email = r.textOr(u"email"_s, QString()),
        .workspaceName = r.textOr(u"workspace_name"_s, QString()),
        .isPlatform = r.boolOr(u"is_platform"_s, true),
    };
}

QJsonObject Me::toJson() const
{
    return QJsonObject{
        {u"role"_s, role},   {u"client_id"_s, orNull(clientId)},   {u"name"_s, name},
        {u"email"_s, email}, {u"workspace_name"_s, workspaceName}, {u"is_platform"_s, isPlatform},
    };
}

bool Me::isClient() const
{
    return role == u"client";
}

// ---------------------------------------------------------------------------------------------------
// Query keys

namespace {

size_t hashOptional(const auto &value, size_t seed) noexcept
{
    return value ? qHashMulti(seed, true, *value) : qHashMulti(seed, false);
}

} // namespace

size_t qHash(const PostQuery &q, size_t seed) noexcept
{
    seed = hashOptional(q.clientId, seed);
    seed = hashOptional(q.from, seed);
    seed = hashOptional(q.to, seed);
    return qHashMulti(seed, q.statuses, q.descending, q.limit);
}

size_t qHash(const InboxQuery &q, size_t seed) noexcept
{
    return qHashMulti(hashOptional(q.clientId, seed), q.label, q.status);
}

} // namespace corvanel
