/*
 * Decides what may be done to a post and carries out the chosen action. `actionRules` gives the
 * order, texts and notices, `offers` gives the condition on the post, and `actionsFor` joins the
 * two into the list from which the detail's buttons and the swipe buttons are picked.
 * `runPostAction` turns a kind into calls on the host and takes the notice from the same table.
 */
#include "features/posts/post_actions.h"

#include <QStringList>

#include <algorithm>
#include <array>

using namespace Qt::StringLiterals;

namespace corvanel {

namespace {

using Kind = PostAction::Kind;

// Views of string literals let the table be constexpr; `toAction` makes the owned strings from
// them.
struct ActionRule
{
    Kind kind;
    QStringView label;
    QStringView icon;
    QStringView notice;
    bool destructive;
};

// The one table of post actions, in the order every surface lists them.
constexpr std::array<ActionRule, 6> actionRules{{
    {Kind::Edit, u"Edit", u"pencil", u"", false},
    {Kind::Retry, u"Retry", u"arrow_clockwise", u"Retrying now", false},
    {Kind::PostNow, u"Post now", u"paperplane", u"Publishing now", false},
    {Kind::MoveToDrafts, u"Move to drafts", u"tray_arrow_down", u"Moved to drafts", false},
    {Kind::Duplicate, u"Duplicate", u"square_on_square", u"", false},
    {Kind::Delete, u"Delete", u"trash", u"", true},
}};

// An empty optional from `postStatusOf` equals none of the listed values. Such a post is refused
// Retry, Post now and Move to drafts, but keeps Duplicate and Delete.
bool hasStatus(const Post &post, std::initializer_list<PostStatus> statuses)
{
    const std::optional<PostStatus> status = postStatusOf(post.status);
    return std::any_of(statuses.begin(), statuses.end(), [&](PostStatus s) { return status == s; });
}

// Whether the post's status allows the action.
bool offers(Kind kind, const Post &post)
{
    switch (kind) {
    case Kind::Edit:
        return post.isEditable();
    case Kind::Retry:
        return hasStatus(post, {PostStatus::Failed});
    case Kind::PostNow:
        return hasStatus(post, {PostStatus::Draft, PostStatus::Scheduled, PostStatus::Failed});
    case Kind::MoveToDrafts:
        return hasStatus(post, {PostStatus::Scheduled});
    case Kind::Duplicate:
        return true;
    case Kind::Delete:
        // A post on its way out cannot be taken back.
        return !hasStatus(post, {PostStatus::Publishing});
    }
    // Each Kind returns above. A new Kind needs its own case, since running into this line is
    // undefined behaviour.
    Q_UNREACHABLE();
}

PostAction toAction(const ActionRule &rule)
{
    return PostAction{
        .kind = rule.kind,
        .label = rule.label.toString(),
        .icon = rule.icon.toString(),
        .destructive = rule.destructive,
        .notice = rule.notice.toString(),
    };
}

Tone::Value swipeTone(Kind kind)
{
    switch (kind) {
    case Kind::Duplicate:
        return Tone::Grey;
    case Kind::Delete:
        return Tone::Danger;
    // Retry and Post now are the kinds that get here from `swipeButtonsFor`.
    default:
        return Tone::Accent;
    }
}

constexpr int detailButtonCount = 3;

} // namespace

QList<PostAction> actionsFor(const Post &post)
{
    QList<PostAction> actions{};
    for (const ActionRule &rule : actionRules) {
        if (offers(rule.kind, post))
            actions.append(toAction(rule));
    }
    return actions;
}

ActionButtons actionButtons(const QList<PostAction> &actions)
{
    ActionButtons result{};
    for (const PostAction &action : actions) {
        if (!action.destructive && result.buttons.size() < detailButtonCount)
            result.buttons.append(action);
    }
    // Skipped destructive actions count as left over too. Duplicate and Delete give one button,
    // and 2 > 1 sets `more`; Duplicate alone gives 1 > 1, so there is no menu.
    result.more = actions.size() > result.buttons.size();
    return result;
}

// Filters `actionsFor`, so a swipe follows the same status rules. A scheduled post gets Post now
// on the leading side and Duplicate, then Delete, on the trailing side; one being published gets
// Duplicate alone.
SwipeButtons swipeButtonsFor(const Post &post)
{
    SwipeButtons result{};
    for (const PostAction &action : actionsFor(post)) {
        switch (action.kind) {
        case Kind::Retry:
        case Kind::PostNow:
            // A failed post offers both; the swipe keeps the first, Retry.
            if (result.leading.isEmpty())
                result.leading.append(SwipeButton{action, swipeTone(action.kind)});
            break;
        case Kind::Duplicate:
        case Kind::Delete:
            result.trailing.append(SwipeButton{action, swipeTone(action.kind)});
            break;
        case Kind::Edit:
        case Kind::MoveToDrafts:
            break;
        }
    }
    return result;
}

DeleteQuestion deleteQuestionFor(const Post &post)
{
    return DeleteQuestion{
        .title = u"Delete this post?"_s,
        .message = postStatusOf(post.status) == PostStatus::Published
                       ? u"This removes it from Corvanel only. It stays on Instagram and X."_s
                       : u"It won't be published. This can't be undone."_s,
        .confirmLabel = u"Delete"_s,
    };
}

// The host's tasks take `post` by reference and may suspend, so the copy in this frame has to stay
// until they finish. If a host call throws, the steps after it are skipped, the notice included.
QCoro::Task<> runPostAction(PostAction::Kind kind, Post post, PostActionHost &host, ActionNotices notices)
{
    switch (kind) {
    case Kind::Edit:
        host.edit(post);
        break;
    case Kind::Retry:
        co_await host.retry(post);
        break;
    case Kind::PostNow:
        co_await host.publishNow(post);
        break;
    case Kind::MoveToDrafts:
        co_await host.unschedule(post);
        break;
    case Kind::Duplicate:
        co_await host.duplicate(post);
        break;
    case Kind::Delete:
        // A refusal ends the whole action here, before the deletion and the notice.
        if (!co_await host.confirmDestructive(deleteQuestionFor(post)))
            co_return;
        co_await host.deletePost(post);
        // Runs only once the awaited deletion has finished, so a deletion that throws leaves the
        // selection as it was.
        host.clearSelectedPost();
        break;
    }
    if (notices == ActionNotices::Show) {
        const auto rule = std::find_if(actionRules.begin(), actionRules.end(),
                                       [kind](const ActionRule &r) { return r.kind == kind; });
        // Edit, Duplicate and Delete have an empty notice in the table and stay quiet even with
        // `Show`.
        if (!rule->notice.isEmpty())
            host.showNotice(rule->notice.toString());
    }
}

} // namespace corvanel
