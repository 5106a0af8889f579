/*
 * Turns one post, its client and the known accounts into the ready-made values a list row draws.
 * PostRowView::build fills the row from top to bottom and asks the small public helpers for the
 * zone, the time, the failure rule and the hero tag, so that other views calling them agree with
 * the row. No state is kept, and the current time comes in from the caller.
 */
#include "features/posts/post_row.h"

#include "core/format.h"
#include "features/posts/post_actions.h"
#include "core/post_status.h"

using namespace Qt::StringLiterals;

namespace corvanel {

namespace {

QVariantList swipeList(const QList<SwipeButton> &buttons)
{
    QVariantList list{};
    for (const SwipeButton &button : buttons)
        list.append(QVariant::fromValue(button));
    return list;
}

} // namespace

QString zoneFor(const Post &post, const Client *client)
{
    return client ? client->timezone : post.timezone;
}

std::optional<Timestamp> rowTimeOf(const Post &post)
{
    // A published post that still has its scheduled time shows that one: scheduled for 09:00 and
    // published at 09:02, it shows 09:00.
    return post.scheduledAt ? post.scheduledAt : post.publishedAt;
}

bool showsFailureReason(const Post &post)
{
    return postStatusOf(post.status) == PostStatus::Failed && !post.lastError.isEmpty();
}

QString heroTagFor(const Post &post)
{
    return u"post-media-"_s + post.id;
}

PostRowView PostRowView::build(const Post &post, const Client *client,
                               const QHash<QString, Account> &accounts, bool showClient, const QDateTime &now)
{
    PostRowView row{};
    row.id = post.id;
    row.heroTag = heroTagFor(post);
    row.status = post.status;
    row.statusLabel = corvanel::statusLabel(post.status);

    row.hasMedia = !post.media.isEmpty();
    if (row.hasMedia)
        row.thumb = MediaView::of(post.media.first());
    row.showsMediaCount = post.media.size() > 1;
    if (row.showsMediaCount)
        row.mediaCountText = u" "_s + QString::number(post.media.size());

    row.showsClient = showClient && client;
    // Name and colour are filled in whenever the client is known, even with showClient off;
    // showsClient alone tells whether to draw them.
    if (client) {
        row.clientName = client->name;
        row.clientColor = client->color;
    }

    const QString zone = zoneFor(post, client);
    const std::optional<Timestamp> when = rowTimeOf(post);
    const QString whenText = when ? formatWhen(when->toDateTime(), zone, now) : QString();
    row.timeText = when ? whenText : u"No time set"_s;

    const QString caption = post.caption.trimmed();
    row.captionIsPlaceholder = caption.isEmpty();
    row.captionText = row.captionIsPlaceholder ? u"No caption"_s : caption;

    for (const PostTarget &target : post.targets) {
        // The limit counts accounts found, not targets tried: of six targets with the second
        // unknown, the row lists the first, third, fourth and fifth.
        if (row.accounts.size() == rowAccountLimit)
            break;
        const auto account = accounts.constFind(target.accountId);
        if (account != accounts.cend())
            row.accounts.append(QVariant::fromValue(RowAccount{account->platform, u"@"_s + account->handle}));
    }

    row.pending = post.pending;
    row.showsError = showsFailureReason(post);
    if (row.showsError)
        row.errorText = post.lastError;

    row.accessibleLabel = row.statusLabel + u" post"_s;
    if (client)
        row.accessibleLabel += u" for "_s + client->name;
    if (when)
        row.accessibleLabel += u", "_s + whenText;
    // Neither placeholder is read out: a missing time is skipped, and an empty caption leaves the
    // label ending after the full stop.
    row.accessibleLabel += u". "_s + post.caption;

    const SwipeButtons swipes = swipeButtonsFor(post);
    row.leadingSwipe = swipeList(swipes.leading);
    row.trailingSwipe = swipeList(swipes.trailing);
    return row;
}

} // namespace corvanel
