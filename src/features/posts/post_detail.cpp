/*
 * Turns a post, with its client and accounts, into the ready-made texts, tiles and flags that the
 * detail page shows. `PostDetailView::build` leads: it settles the time zone first, then fills the
 * view section by section through the helpers above it. The helpers keep no state and get the
 * current time as an argument, so the texts of one build agree with each other. Lists of gadgets
 * are wrapped as variants on their way into the view.
 */
#include "features/posts/post_detail.h"

#include "core/format.h"
#include "features/posts/post_actions.h"
#include "features/posts/post_row.h"
#include "core/post_status.h"

using namespace Qt::StringLiterals;

namespace corvanel {

namespace {

template <typename T> QVariantList variantList(const QList<T> &items)
{
    QVariantList list{};
    list.reserve(items.size());
    for (const T &item : items)
        list.append(QVariant::fromValue(item));
    return list;
}

// Points into the hash, so the result holds only while the hash lives unchanged; null stands for
// an account that is no longer known.
const Account *findAccount(const QHash<QString, Account> &accounts, const QString &id)
{
    const auto it = accounts.constFind(id);
    return it == accounts.cend() ? nullptr : &*it;
}

// The time tile is there even without a schedule, so the section is not empty. A published post
// that still waits to sync gets all three tiles, in this order.
QList<DetailTile> scheduleTilesOf(const Post &post, const QString &zone, const QDateTime &now)
{
    QList<DetailTile> tiles{};
    DetailTile time{.icon = u"clock"_s, .tone = Tone::Secondary, .title = u"No time set"_s};
    if (post.scheduledAt) {
        time.title = formatWhen(post.scheduledAt->toDateTime(), zone, now);
        // `replace` changes the string in place, so it works on a copy: "America/New_York" is
        // shown as "America/New York", while `formatWhen` gets the real zone name.
        time.subtitle = u"Time zone: "_s + QString(zone).replace(u'_', u' ');
    }
    tiles.append(time);
    if (post.publishedAt) {
        tiles.append(DetailTile{
            .icon = u"checkmark_seal_fill"_s,
            .tone = Tone::Success,
            .title = u"Published "_s + formatWhen(post.publishedAt->toDateTime(), zone, now),
        });
    }
    if (post.pending) {
        tiles.append(DetailTile{
            .icon = u"cloud_upload"_s,
            .tone = Tone::Secondary,
            .title = u"Waiting to sync"_s,
            .subtitle =
                u"Your change is saved on this device and will be sent when the server is reachable."_s,
        });
    }
    return tiles;
}

DetailTile decisionTile(bool approved, QString title, QString subtitle = {})
{
    return DetailTile{
        .icon = approved ? u"hand_thumbsup_fill"_s : u"bubble_left_fill"_s,
        .tone = approved ? Tone::Success : Tone::Info,
        .title = std::move(title),
        .subtitle = std::move(subtitle),
    };
}

QList<DetailTile> reviewTilesOf(const Post &post, const Client *client, const QString &zone,
                                const QDateTime &now)
{
    QList<DetailTile> tiles{};
    // Without single approvals the post's overall state yields one tile, with neither a name nor a
    // time.
    if (post.approvals.isEmpty()) {
        const bool approved = post.approvalState == u"approved";
        tiles.append(decisionTile(approved, approved ? u"Approved"_s : u"Changes requested"_s));
        return tiles;
    }
    for (const Approval &approval : post.approvals) {
        const bool approved = approval.decision == u"approved";
        // Up to two lines: the quoted comment, when there is one, then the time of the decision.
        // Joining them afterwards avoids a blank first line when the comment is empty.
        QStringList lines{};
        if (!approval.comment.isEmpty())
            lines.append(u"“"_s + approval.comment + u"”"_s);
        lines.append(formatWhen(approval.at.toDateTime(), zone, now));
        tiles.append(decisionTile(approved,
                                  approved ? u"Approved by "_s + (client ? client->name : u"client"_s)
                                           : u"Changes requested"_s,
                                  lines.join(u'\n')));
    }
    return tiles;
}

} // namespace

double carouselAspectFor(const std::optional<QString> &crop)
{
    // All three lie within the carousel's 0.6..1.5 bounds.
    if (crop == u"1:1")
        return 1.0;
    if (crop == u"9:16")
        return 0.5625;
    return 0.8;
}

QUrl openableLink(const QString &address)
{
    const QUrl url(address, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    // A relative address such as "/p/1" can be valid for QUrl but has no scheme, and "https:"
    // alone has no host, so validity is not enough.
    if (!url.isValid() || (scheme != u"https" && scheme != u"http") || url.host().isEmpty())
        return {};
    return url;
}

QString targetSubtitle(const PostTarget &target, const Account *account)
{
    // An error message that is present but empty doesn't count, and the next rule gets its turn.
    // For the custom caption below, presence alone decides, even if its text is empty.
    if (target.errorMessage && !target.errorMessage->isEmpty())
        return *target.errorMessage;
    if (target.captionOverride)
        return u"Custom caption"_s;
    if (account)
        return account->platformName();
    return {};
}

// A null account still gives a full tile: the target's id, status and link are kept, while handle,
// platform and avatar stay empty.
TargetTile TargetTile::build(const PostTarget &target, const Account *account)
{
    TargetTile tile{};
    tile.accountId = target.accountId;
    tile.hasAccount = account != nullptr;
    if (account) {
        tile.avatarUrl = account->avatarUrl.value_or(QString());
        tile.handle = account->handle;
        tile.platform = account->platform;
    }
    tile.title = account ? u"@"_s + account->handle : u"Removed account"_s;
    tile.subtitle = targetSubtitle(target, account);
    tile.status = target.status;
    if (target.permalink)
        tile.link = openableLink(*target.permalink);
    // Derived from the checked link rather than from the permalink, so an address that
    // `openableLink` turns away offers no button.
    tile.canOpen = !tile.link.isEmpty();
    tile.openTooltip = u"Open on "_s + (account ? account->platformName() : u"platform"_s);
    return tile;
}

PostDetailView PostDetailView::build(const Post &post, const Client *client,
                                     const QHash<QString, Account> &accounts, const QDateTime &now,
                                     int previewIndex)
{
    const QString zone = zoneFor(post, client);
    PostDetailView view{};
    view.id = post.id;
    view.status = post.status;
    view.title = statusLabel(post.status);
    view.hasClient = client != nullptr;
    if (client)
        view.clientName = client->name;

    view.hasMedia = !post.media.isEmpty();
    view.media = mediaViews(post.media);
    // `first()` needs a non-empty list. Without media the aspect keeps its default of 0.8.
    if (view.hasMedia)
        view.carouselAspect = carouselAspectFor(post.media.first().crop);
    view.heroTag = heroTagFor(post);

    // Trimming serves only this test. A caption of spaces and line breaks becomes the placeholder;
    // one with text is shown with its outer spaces.
    view.captionIsPlaceholder = post.caption.trimmed().isEmpty();
    view.captionText = view.captionIsPlaceholder ? u"No caption"_s : post.caption;

    // Computed once, so the buttons are a selection from the very list that the menu shows.
    const QList<PostAction> actions = actionsFor(post);
    const ActionButtons buttons = actionButtons(actions);
    view.actions = variantList(actions);
    view.buttons = variantList(buttons.buttons);
    view.showsMoreActions = buttons.more;

    view.scheduleTiles = variantList(scheduleTilesOf(post, zone, now));

    for (const PostTarget &target : post.targets)
        view.targets.append(
            QVariant::fromValue(TargetTile::build(target, findAccount(accounts, target.accountId))));

    view.showsError = showsFailureReason(post);
    if (view.showsError)
        view.errorText = post.lastError;

    // A state other than "none" is enough to show the section, even before there is a single
    // approval; `reviewTilesOf` handles that case.
    view.showsReview = !post.approvals.isEmpty() || post.approvalState != u"none";
    if (view.showsReview)
        view.reviewTiles = variantList(reviewTilesOf(post, client, zone, now));

    view.previews = PreviewsView::build(post, accounts, previewIndex);
    return view;
}

} // namespace corvanel
