#pragma once

#include "data/models.h"
#include "features/posts/view_types.h"

#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QString>
#include <QVariantList>

#include <optional>

namespace corvanel {

// The zone a post's times are shown in: its client's, or the post's own when the client is unknown.
QString zoneFor(const Post &post, const Client *client);

// The time a row shows: the scheduled time, or the publication time without one.
std::optional<Timestamp> rowTimeOf(const Post &post);

// A failed post with a reason shows the reason (under the row, and in the detail's "What went wrong").
bool showsFailureReason(const Post &post);

// The tag shared by the row's thumbnail and the detail's media, so the picture flies between them.
QString heroTagFor(const Post &post);

// The most accounts a row lists.
inline constexpr int rowAccountLimit = 4;

// One target account on a row's bottom line.
struct RowAccount
{
    Q_GADGET
    Q_PROPERTY(QString platform MEMBER platform)
    // "@" and the handle.
    Q_PROPERTY(QString label MEMBER label)

public:
    QString platform{};
    QString label{};

    friend bool operator==(const RowAccount &, const RowAccount &) = default;
};

// Everything one post row shows.
struct PostRowView
{
    Q_GADGET
    Q_PROPERTY(QString id MEMBER id)
    Q_PROPERTY(QString heroTag MEMBER heroTag)
    Q_PROPERTY(QString status MEMBER status)
    Q_PROPERTY(QString statusLabel MEMBER statusLabel)
    Q_PROPERTY(bool hasMedia MEMBER hasMedia)
    Q_PROPERTY(corvanel::MediaView thumb MEMBER thumb)
    Q_PROPERTY(bool showsMediaCount MEMBER showsMediaCount)
    Q_PROPERTY(QString mediaCountText MEMBER mediaCountText)
    Q_PROPERTY(bool showsClient MEMBER showsClient)
    Q_PROPERTY(QString clientName MEMBER clientName)
    Q_PROPERTY(QString clientColor MEMBER clientColor)
    Q_PROPERTY(QString timeText MEMBER timeText)
    Q_PROPERTY(QString captionText MEMBER captionText)
    Q_PROPERTY(bool captionIsPlaceholder MEMBER captionIsPlaceholder)
    Q_PROPERTY(QVariantList accounts MEMBER accounts)
    Q_PROPERTY(bool pending MEMBER pending)
    Q_PROPERTY(bool showsError MEMBER showsError)
    Q_PROPERTY(QString errorText MEMBER errorText)
    Q_PROPERTY(QString accessibleLabel MEMBER accessibleLabel)
    Q_PROPERTY(QVariantList leadingSwipe MEMBER leadingSwipe)
    Q_PROPERTY(QVariantList trailingSwipe MEMBER trailingSwipe)

public:
    QString id{};
    QString heroTag{};
    QString status{};
    QString statusLabel{};
    bool hasMedia = false;
    // The first medium; meaningful when hasMedia.
    MediaView thumb{};
    // More than one medium: a stack icon and " " followed by the count.
    bool showsMediaCount = false;
    QString mediaCountText{};
    // The client's dot and name lead the first line when the list mixes clients and the client is known.
    bool showsClient = false;
    QString clientName{};
    QString clientColor{};
    // The time in the client's zone, or "No time set".
    QString timeText{};
    // The caption without surrounding white space, or "No caption" (in the secondary colour).
    QString captionText{};
    bool captionIsPlaceholder = false;
    // RowAccounts of the first four targets whose account is known.
    QVariantList accounts{};
    // Changed here and not yet confirmed by the server: the cloud mark "Waiting to sync".
    bool pending = false;
    // A failed post's reason, under the row.
    bool showsError = false;
    QString errorText{};
    // The row read as one element: status, client, time and the caption as stored.
    QString accessibleLabel{};
    // SwipeButtons.
    QVariantList leadingSwipe{};
    QVariantList trailingSwipe{};

    // `client` may be null (unknown client); accounts are looked up by id, and targets whose account is
    // not there are left out. `showClient` is true when the list shows every client's posts.
    static PostRowView build(const Post &post, const Client *client, const QHash<QString, Account> &accounts,
                             bool showClient, const QDateTime &now);
    friend bool operator==(const PostRowView &, const PostRowView &) = default;
};

} // namespace corvanel
