#include "features/posts/posts_ui.h"

#include "features/posts/post_actions.h"
#include "features/posts/post_row.h"
#include "state/app_state.h"

namespace corvanel {

namespace {

PostsUi::MediaResolver &resolver()
{
    static PostsUi::MediaResolver held;
    return held;
}

} // namespace

void PostsUi::setMediaResolver(MediaResolver resolver)
{
    corvanel::resolver() = std::move(resolver);
}

AppState &PostsUi::appState()
{
    AppState *state = AppState::instance();
    if (!state)
        qFatal("The posts views need the application state");
    return *state;
}

void PostsUi::openPost(const QString &postId, double windowWidth)
{
    corvanel::openPost(appState(), postId, windowWidth);
}

QVariantList PostsUi::actionsOf(const QVariant &post)
{
    QVariantList actions{};
    if (!post.canConvert<Post>())
        return actions;
    for (const PostAction &action : actionsFor(post.value<Post>()))
        actions.append(QVariant::fromValue(action));
    return actions;
}

QString PostsUi::mediaUrl(const QString &key)
{
    if (key.isEmpty() || !corvanel::resolver())
        return {};
    return corvanel::resolver()(key);
}

} // namespace corvanel
