#pragma once

#include "data/models.h"
#include "features/posts/previews/previews.h"
#include "features/posts/view_types.h"

#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace corvanel {

// Width ÷ height of the detail's media carousel, from the first medium's crop: "1:1" 1, "9:16"
// 0.5625, anything else (or none) 0.8.
double carouselAspectFor(const std::optional<QString> &crop);

// The address as a URL to open, when it is an absolute http or https address with a host; an empty
// URL otherwise. Addresses from the server are opened only this way, so a "file:" or custom-scheme
// link can never start a program.
QUrl openableLink(const QString &address);

// The subtitle of a target's tile, the first that applies: its error message; "Custom caption" when
// it has its own caption; the account's platform name; nothing (empty text).
QString targetSubtitle(const PostTarget &target, const Account *account);

// One target of a post in the detail's "Accounts" section.
struct TargetTile
{
    Q_GADGET
    Q_PROPERTY(QString accountId MEMBER accountId)
    Q_PROPERTY(bool hasAccount MEMBER hasAccount)
    Q_PROPERTY(QString avatarUrl MEMBER avatarUrl)
    Q_PROPERTY(QString handle MEMBER handle)
    Q_PROPERTY(QString platform MEMBER platform)
    Q_PROPERTY(QString title MEMBER title)
    Q_PROPERTY(QString subtitle MEMBER subtitle)
    Q_PROPERTY(QString status MEMBER status)
    Q_PROPERTY(bool canOpen MEMBER canOpen)
    Q_PROPERTY(QUrl link MEMBER link)
    Q_PROPERTY(QString openTooltip MEMBER openTooltip)

public:
    QString accountId{};
    // An avatar leads the tile only for a known account.
    bool hasAccount = false;
    QString avatarUrl{};
    // For the avatar's letter and platform badge; empty for a removed account.
    QString handle{};
    QString platform{};
    // "@handle", or "Removed account".
    QString title{};
    // Empty for none.
    QString subtitle{};
    // The target's own status, for its compact badge.
    QString status{};
    // The post on the platform, offered only when its address can be opened safely.
    bool canOpen = false;
    QUrl link{};
    // "Open on Instagram", "Open on X", or "Open on platform" for a removed account.
    QString openTooltip{};

    static TargetTile build(const PostTarget &target, const Account *account);
    friend bool operator==(const TargetTile &, const TargetTile &) = default;
};

// A tile of the detail's "Schedule" or "Client review" section.
struct DetailTile
{
    Q_GADGET
    Q_PROPERTY(QString icon MEMBER icon)
    Q_PROPERTY(corvanel::Tone::Value tone MEMBER tone)
    Q_PROPERTY(QString title MEMBER title)
    Q_PROPERTY(QString subtitle MEMBER subtitle)

public:
    QString icon{};
    Tone::Value tone = Tone::Secondary;
    QString title{};
    // Empty for none.
    QString subtitle{};

    friend bool operator==(const DetailTile &, const DetailTile &) = default;
};

// Everything the post detail shows of one post.
struct PostDetailView
{
    Q_GADGET
    QML_ANONYMOUS
    Q_PROPERTY(QString id MEMBER id)
    Q_PROPERTY(QString status MEMBER status)
    Q_PROPERTY(QString title MEMBER title)
    Q_PROPERTY(bool hasClient MEMBER hasClient)
    Q_PROPERTY(QString clientName MEMBER clientName)
    Q_PROPERTY(bool hasMedia MEMBER hasMedia)
    Q_PROPERTY(QVariantList media MEMBER media)
    Q_PROPERTY(double carouselAspect MEMBER carouselAspect)
    Q_PROPERTY(QString heroTag MEMBER heroTag)
    Q_PROPERTY(QString captionText MEMBER captionText)
    Q_PROPERTY(bool captionIsPlaceholder MEMBER captionIsPlaceholder)
    Q_PROPERTY(QVariantList actions MEMBER actions)
    Q_PROPERTY(QVariantList buttons MEMBER buttons)
    Q_PROPERTY(bool showsMoreActions MEMBER showsMoreActions)
    Q_PROPERTY(QVariantList scheduleTiles MEMBER scheduleTiles)
    Q_PROPERTY(QVariantList targets MEMBER targets)
    Q_PROPERTY(bool showsError MEMBER showsError)
    Q_PROPERTY(QString errorText MEMBER errorText)
    Q_PROPERTY(bool showsReview MEMBER showsReview)
    Q_PROPERTY(QVariantList reviewTiles MEMBER reviewTiles)
    Q_PROPERTY(corvanel::PreviewsView previews MEMBER previews)

public:
    QString id{};
    QString status{};
    // The status label, the page's large title.
    QString title{};
    bool hasClient = false;
    // Empty when the client is unknown.
    QString clientName{};
    bool hasMedia = false;
    // MediaViews of the carousel.
    QVariantList media{};
    double carouselAspect = 0.8;
    QString heroTag{};
    // The caption as stored, or "No caption" when it is blank.
    QString captionText{};
    bool captionIsPlaceholder = false;
    // PostActions: everything the "More actions" menu lists.
    QVariantList actions{};
    // PostActions shown as buttons: the first filled, the others tinted.
    QVariantList buttons{};
    bool showsMoreActions = false;
    // DetailTiles of "Schedule": the time, then the publication time and the sync mark when they apply.
    QVariantList scheduleTiles{};
    // TargetTiles of "Accounts", in order.
    QVariantList targets{};
    // "What went wrong" with the failure reason.
    bool showsError = false;
    QString errorText{};
    // "Client review" with its DetailTiles.
    bool showsReview = false;
    QVariantList reviewTiles{};
    PreviewsView previews{};

    // `client` may be null (unknown client); accounts are looked up by id. `previewIndex` is the
    // previews' chosen target.
    static PostDetailView build(const Post &post, const Client *client,
                                const QHash<QString, Account> &accounts, const QDateTime &now,
                                int previewIndex = 0);
    friend bool operator==(const PostDetailView &, const PostDetailView &) = default;
};

} // namespace corvanel
