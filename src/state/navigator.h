#pragma once

#include "data/models.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QVariant>

namespace corvanel {

class Router;
class SelectedPostNotifier;

// How any screen opens the window's sheets and pages: typed requests that the shell answers by
// showing the sheet, or that go to the router. A screen asks here and never reaches for another
// screen's views.
class Navigator : public QObject
{
    Q_OBJECT

public:
    Navigator(Router &router, SelectedPostNotifier &selectedPost, QObject *parent = nullptr);

    // Whether a post opens in the side pane beside the list rather than as a page of its own.
    static bool opensInSidePane(double windowWidth);

    // The composer for a new post, for the moment `at` when it is valid.
    Q_INVOKABLE void newPost(const QDateTime &at = {});
    // The composer on an existing post.
    Q_INVOKABLE void editPost(const corvanel::Post &post);
    // The client switcher.
    Q_INVOKABLE void showClientSwitcher();
    // The client editor on the client of that id, or on a new client for an empty id.
    Q_INVOKABLE void editClient(const QString &clientId = {});
    // The post, in the side pane or as a page by the window's width.
    Q_INVOKABLE void openPost(const QString &postId, double windowWidth);
    // The conversation sheet on an inbox thread.
    Q_INVOKABLE void openThread(const QString &threadId);
    // The bulk scheduler for the client of that id.
    Q_INVOKABLE void openBulkScheduler(const QString &clientId);

Q_SIGNALS:
    // Asks the shell to open the composer: `at` is a date-time or nothing, `editing` a Post or nothing.
    void composerRequested(const QVariant &at, const QVariant &editing);
    void clientSwitcherRequested();
    void threadRequested(const QString &threadId);
    void bulkSchedulerRequested(const QString &clientId);
    // Asks the shell to open the client editor; an empty id for a new client.
    void clientEditorRequested(const QString &clientId);

private:
    Router &m_router;
    SelectedPostNotifier &m_selectedPost;
};

} // namespace corvanel
