#pragma once

#include "features/posts/post_rows_model.h"
#include "features/posts/posts_list.h"
#include "state/family_models.h"

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QtQml/qqml.h>

#include <qcoro/qcorotask.h>

namespace corvanel {

class AppState;
class Repository;

// Pull to refresh: a full synchronisation, joined with one already running, that ends once no
// synchronisation runs. Failures are the synchronisation's to report; this never throws.
QCoro::Task<> synchronise(QPointer<Repository> repository);

struct PostsScreenStateForeign
{
    Q_GADGET
    QML_FOREIGN(corvanel::PostsScreenState)
    QML_ANONYMOUS
};

// The posts screen on the application state: the segment, the limit and the "Show more" footer of
// PostsScreenState, fed with the selected client and whether any active client exists, and the watched
// posts of its query as rows. Made by the screen and gone with it.
class PostsScreenViewModel : public corvanel::PostsScreenState
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(corvanel::PostRowViewsModel *rows READ rows CONSTANT)
    // Nothing to show yet: the cache has not answered. Placeholder rows stand in.
    Q_PROPERTY(bool placeholder READ placeholder NOTIFY listChanged)
    // The cache answered with no post: the empty state.
    Q_PROPERTY(bool empty READ empty NOTIFY listChanged)
    // "Show more" (or "That's everything") follows the rows.
    Q_PROPERTY(bool footerShown READ footerShown NOTIFY listChanged)
    // A refresh runs; pull to refresh shows its spinner.
    Q_PROPERTY(bool refreshing READ refreshing NOTIFY refreshingChanged)

public:
    // On the state main made.
    explicit PostsScreenViewModel(QObject *parent = nullptr);
    PostsScreenViewModel(AppState &state, QObject *parent = nullptr);

    PostRowViewsModel *rows() { return &m_rows; }
    const WatchedPostsModel &posts() const { return m_posts; }
    bool placeholder() const { return m_placeholder; }
    bool empty() const { return m_empty; }
    bool footerShown() const { return m_footerShown; }
    bool refreshing() const { return m_refreshing; }

    // Pull to refresh (or its key): a full synchronisation, and the spinner until it has ended.
    Q_INVOKABLE void refresh();
    QCoro::Task<> refreshTask();
    // The empty state's action: add a client, or write a new post.
    Q_INVOKABLE void runEmptyAction();
    // Follows the present: the upcoming list's lower bound moves with the hour, and the rows' days with
    // the date. A timer calls this every minute.
    void followTime();

Q_SIGNALS:
    void listChanged();
    void refreshingChanged();

private:
    void followClient();
    void followList();
    void setRefreshing(bool refreshing);

    QPointer<AppState> m_state;
    WatchedPostsModel m_posts;
    PostRowViewsModel m_rows;
    QTimer m_minute;
    bool m_placeholder = true;
    bool m_empty = false;
    bool m_footerShown = false;
    bool m_refreshing = false;
};

} // namespace corvanel
