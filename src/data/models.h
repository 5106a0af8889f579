#pragma once

#include <QHashFunctions>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <compare>
#include <optional>
#include <stdexcept>

class QDateTime;

namespace corvanel {

class Clock;

// A record that cannot be read: a required key is missing, a value has the wrong type, or a value is
// not one of those allowed. Reading never repairs a record, so the whole record (and a list holding
// it) fails with the key and the reason.
class RecordError : public std::runtime_error
{
public:
    RecordError(const QString &record, const QString &key, const QString &reason);

    const QString &record() const { return m_record; }
    // The key as a path from the record that failed, for example "targets[1].account_id".
    const QString &key() const { return m_key; }
    const QString &reason() const { return m_reason; }
    QString message() const;

    // This error seen from an enclosing record or list that reached the failing value through `path`.
    RecordError within(const QString &record, const QString &path) const;

private:
    QString m_record{};
    QString m_key{};
    QString m_reason{};
};

// An instant in UTC with microsecond precision. QDateTime holds milliseconds only, and the server's
// timestamps may carry microseconds; keeping them makes a read followed by a write give back the same
// text, so a cached copy never drifts from the server's.
class Timestamp
{
public:
    // The Unix epoch.
    constexpr Timestamp() = default;
    // Any valid QDateTime, in whatever zone, names one instant.
    Timestamp(const QDateTime &dateTime);

    static constexpr Timestamp fromMicroseconds(qint64 sinceEpoch) { return Timestamp(sinceEpoch); }
    static constexpr Timestamp fromMSecsSinceEpoch(qint64 ms) { return Timestamp(ms * 1000); }

    // ISO 8601 text: a date (year-month-day, dashes optional), optionally followed by "T" or a space and
    // a time (hours, then optionally minutes, seconds and a fraction, colons optional) and a zone ("Z" or
    // an offset of hours with optional minutes). A time without a zone is the computer's local time.
    // Digits of the fraction beyond microseconds are dropped. Absent when the text is not such a time.
    static std::optional<Timestamp> parse(QStringView text);

    constexpr qint64 microsecondsSinceEpoch() const { return m_us; }
    // Rounded down, so that the milliseconds of a time before 1970 are right too.
    qint64 toMSecsSinceEpoch() const;
    // In UTC, with the microseconds beyond the millisecond dropped.
    QDateTime toDateTime() const;

    // "2024-05-01T08:00:00.000Z"; three more digits follow the milliseconds only when the
    // microseconds are not zero ("2024-05-01T08:00:00.123456Z").
    QString toIso() const;

    friend constexpr auto operator<=>(const Timestamp &, const Timestamp &) = default;

private:
    explicit constexpr Timestamp(qint64 us) : m_us(us) {}

    qint64 m_us = 0;
};

inline size_t qHash(const Timestamp &t, size_t seed = 0) noexcept
{
    return QT_PREPEND_NAMESPACE(qHash)(t.microsecondsSinceEpoch(), seed);
}

// The colour of "#RRGGBB" (or of other hexadecimal text) as 32-bit ARGB: the first "#" becomes "FF",
// so a hash sign and six digits give an opaque colour and six digits alone a transparent one. Absent
// when the text is not hexadecimal or needs more than 32 bits.
std::optional<quint32> parseHex(QStringView text);

// One medium as a post needs it to show it.
struct MediaBrief
{
    static constexpr QStringView recordName = u"MediaBrief";

    QString kind{};
    QString storageKey{};
    std::optional<QString> thumbKey{};
    std::optional<int> width{};
    std::optional<int> height{};

    static MediaBrief fromJson(const QJsonObject &json);
    QJsonObject toJson() const;
    friend bool operator==(const MediaBrief &, const MediaBrief &) = default;
};

// One attachment of a post, in order.
struct PostMedia
{
    static constexpr QStringView recordName = u"PostMedia";

    QString mediaId{};
    int position = 0;
    std::optional<QString> crop{};
    MediaBrief item{};

    static PostMedia fromJson(const QJsonObject &json);
    QJsonObject toJson() const;
    friend bool operator==(const PostMedia &, const PostMedia &) = default;
};

// A post as sent to one account.
struct PostTarget
{
    static constexpr QStringView recordName = u"PostTarget";

    // Empty for a target the server does not know yet.
    QString id{};
    QString accountId{};
    std::optional<QString> captionOverride{};
    QJsonObject options{};
    QString status = QStringLiteral("pending");
    std::optional<QString> platformPostId{};
    std::optional<QString> permalink{};
    std::optional<QString> errorMessage{};
    std::optional<Timestamp> publishedAt{};

    static PostTarget fromJson(const QJsonObject &json);
    QJsonObject toJson() const;
    friend bool operator==(const PostTarget &, const PostTarget &) = default;
};

// One decision of the client on a post.
struct Approval
{
    static constexpr QStringView recordName = u"Approval";

    QString decision{};
    QString comment{};
    Timestamp at{};

    static Approval fromJson(const QJsonObject &json);
    QJsonObject toJson() const;
    friend bool operator==(const Approval &, const Approval &) = default;
};

// One post of one client, published to one or more accounts.
struct Post
{
    static constexpr QStringView recordName = u"Post";

    // The values `status` may take.
    static const QStringList &statuses();

    QString id{};
    QString clientId{};
    QString status{};
    QString caption{};
    QString timezone = QStringLiteral("UTC");
    // The server's revision of the post, sent back with every change so that the server can refuse a
    // change made to an older revision.
    int version = 1;
    Timestamp createdAt{};
    Timestamp updatedAt{};
    std::optional<Timestamp> scheduledAt{};
    std::optional<Timestamp> publishedAt{};
    QString lastError{};
    QList<PostTarget> targets{};
    QList<PostMedia> media{};
    // Changed on this device and not yet confirmed by the server. Never sent by the server.
    bool pending = false;
    QString approvalState = QStringLiteral("none");
    QList<Approval> approvals{};

    // The members copyWith may replace; an absent one keeps the old value.
    struct Changes
    {
        std::optional<QString> caption{};
        std::optional<QString> lastError{};
        std::optional<QList<PostMedia>> media{};
        std::optional<Timestamp> scheduledAt{};
        std::optional<QString> status{};
        std::optional<QList<PostTarget>> targets{};
        std::optional<int> version{};
    };

    // A local change: the given members replaced, `updatedAt` set to the clock's now and `pending` set,
    // whatever was given. A scheduled time can be replaced but not cleared this way.
    Post copyWith(const Changes &changes, const Clock &clock) const;

    // Drafts, scheduled and failed posts can be edited; publishing and published ones cannot.
    bool isEditable() const;

    // The time a post is listed and cached by: its scheduled time, or its creation time without one.
    Timestamp sortAt() const { return scheduledAt.value_or(createdAt); }

    static Post fromJson(const QJsonObject &json);
    QJsonObject toJson() const;
    friend bool operator==(const Post &, const Post &) = default;
};

// A brand the agency posts for.
struct Client
{
    static constexpr QStringView recordName = u"Client";

    QString id{};
    QString name{};
    QString color{};
    QString timezone{};
    // "HH:MM" on the 24-hour clock, in the order the client set them.
    QStringList postingTimes{};
    std::optional<QString> avatarUrl{};
    QString notes{};
    bool archived = false;

    // `color` as ARGB (parseHex); absent when the stored text is not a colour.
    std::optional<quint32> dot() const;
    // Up to two letters for an avatar without a picture: the first letters of the first two words, or
    // the first two characters of a one-word name; upper-cased.
    QString initials() const;

    static Client fromJson(const QJsonObject &json);
    QJsonObject toJson() const;
    friend bool operator==(const Client &, const Client &) = default;
};

// A connected social account of one client.
struct Account
{
    static constexpr QStringView recordName = u"Account";

    QString id{};
    QString clientId{};
    // "instagram" or "x".
    QString platform{};
    QString handle{};
    QString status{};
    QString displayName{};
    std::optional<QString> avatarUrl{};
    QString statusDetail{};
    std::optional<Timestamp> tokenExpiresAt{};
    QString inboxStatus = QStringLiteral("ok");
    QString inboxDetail{};

    // "Instagram", "X", or the stored platform when it is neither.
    QString platformName() const;

    static Account fromJson(const QJsonObject &json);
    QJsonObject toJson() const;
    friend bool operator==(const Account &, const Account &) = default;
};

// The signed-in user. Every key is optional: an empty object is an owner with empty texts.
struct Me
{
    static constexpr QStringView recordName = u"Me";

    // "owner", "member" or "client".
    QString role = QStringLiteral("owner");
    // The client a client login belongs to.
    std::optional<QString> clientId{};
    QString name{};
    QString email{};
    QString workspaceName{};
    bool isPlatform = true;

    bool isClient() const;

    static Me fromJson(const QJsonObject &json);
    QJsonObject toJson() const;
    friend bool operator==(const Me &, const Me &) = default;
};

// Reads every element of a JSON list as a record; one element that cannot be read fails the list.
template <typename R> QList<R> recordsFromJson(const QJsonArray &array)
{
    QList<R> records{};
    records.reserve(array.size());
    for (qsizetype i = 0; i < array.size(); ++i) {
        const QString at = QLatin1Char('[') + QString::number(i) + QLatin1Char(']');
        if (!array.at(i).isObject())
            throw RecordError(R::recordName.toString(), at, QStringLiteral("must be an object"));
        try {
            records.append(R::fromJson(array.at(i).toObject()));
        } catch (const RecordError &e) {
            throw e.within(e.record(), at);
        }
    }
    return records;
}

// The key of a watched post list. Equal keys share one list.
struct PostQuery
{
    // Absent: all clients.
    std::optional<QString> clientId{};
    // Status values joined by commas; empty: any status.
    QString statuses{};
    // Only posts whose sort time is at or after `from` and before `to`.
    std::optional<Timestamp> from{};
    std::optional<Timestamp> to{};
    // Newest first.
    bool descending = false;
    // The most rows listed.
    int limit = 0;

    friend bool operator==(const PostQuery &, const PostQuery &) = default;
};

size_t qHash(const PostQuery &query, size_t seed = 0) noexcept;

// The key of a watched inbox list.
struct InboxQuery
{
    std::optional<QString> clientId{};
    QString label{};
    QString status{};

    friend bool operator==(const InboxQuery &, const InboxQuery &) = default;
};

size_t qHash(const InboxQuery &query, size_t seed = 0) noexcept;

} // namespace corvanel
