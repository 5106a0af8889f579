/*
 * Answers what QML asks about a post: the record's actions as a list of variants, and a key's
 * address from the current application state's API client.
 */
#include "features/posts/posts_ui.h"

#include "features/posts/post_actions.h"
#include "data/api/api_client.h"
#include "state/app_state.h"

namespace corvanel {

QVariantList PostsUi::actionsOf(const QVariant &post)
{
    QVariantList actions{};
    // A value that holds no Post gives an empty list.
    if (!post.canConvert<Post>())
        return actions;
    for (const PostAction &action : actionsFor(post.value<Post>()))
        actions.append(QVariant::fromValue(action));
    return actions;
}

QString PostsUi::mediaUrl(const QString &key)
{
    if (key.isEmpty())
        return {};
    return AppState::current().api().mediaUrl(key);
}

} // namespace corvanel
