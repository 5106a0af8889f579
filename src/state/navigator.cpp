/*
 * Passes requests from screens on as signals and keeps none of them, so a request made while
 * nothing is connected is lost. Posts are the exception: they are opened directly, through the
 * selection or the router.
 */
#include "state/navigator.h"

#include "core/breakpoints.h"
#include "state/notifiers.h"
#include "state/router.h"

using namespace Qt::StringLiterals;

namespace corvanel {

Navigator::Navigator(Router &router, SelectedPostNotifier &selectedPost, QObject *parent)
    : QObject(parent), m_router(router), m_selectedPost(selectedPost)
{
}

bool Navigator::opensInSidePane(double windowWidth)
{
    return windowWidth >= breakpoints::veryWide;
}

void Navigator::newPost(const QDateTime &at)
{
    Q_EMIT composerRequested(at.isValid() ? QVariant(at) : QVariant(), {});
}

void Navigator::editPost(const Post &post)
{
    Q_EMIT composerRequested({}, QVariant::fromValue(post));
}

void Navigator::openThread(const QString &threadId)
{
    Q_EMIT threadRequested(threadId);
}

void Navigator::openBulkScheduler(const QString &clientId)
{
    // An empty id is ignored here, unlike in editClient, where it asks for a new client.
    if (!clientId.isEmpty())
        Q_EMIT bulkSchedulerRequested(clientId);
}

void Navigator::showClientSwitcher()
{
    Q_EMIT clientSwitcherRequested();
}

void Navigator::editClient(const QString &clientId)
{
    Q_EMIT clientEditorRequested(clientId);
}

void Navigator::openPost(const QString &postId, double windowWidth)
{
    // The side pane follows the selected post, so a wide window gets no new route.
    if (opensInSidePane(windowWidth))
        m_selectedPost.set(postId);
    else
        m_router.push(u"/post/"_s + postId);
}

} // namespace corvanel
