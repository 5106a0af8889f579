#include "features/posts/posts_screen_model.h"

#include "core/debug_console.h"
#include "data/repository.h"
#include "features/posts/posts_ui.h"
#include "state/app_state.h"
#include "state/navigator.h"
#include "state/notifiers.h"
#include "state/router.h"

#include <qcoro/qcorosignal.h>

#include <stdexcept>

namespace corvanel {

namespace {

// Runs apart from the screen: the arguments are copies, and the repository may have gone by the time
// the page is asked for.
QCoro::Task<std::optional<QString>> loadPage(QPointer<Repository> repository, LoadMoreQuery query,
                                             std::optional<QString> cursor)
{
    if (!repository)
        throw std::runtime_error("no repository");
    QCoro::Task<std::optional<QString>> page = repository->loadMore(apiQueryFor(query), cursor.value_or(QString()));
    std::optional<QString> next = co_await std::move(page);
    co_return next;
}

PostsScreenState::Loader loaderOn(AppState &state)
{
    return [state = QPointer<AppState>(&state)](LoadMoreQuery query, std::optional<QString> cursor) {
        return loadPage(state ? state->repository() : nullptr, std::move(query), std::move(cursor));
    };
}

} // namespace

PostsScreenViewModel::PostsScreenViewModel(QObject *parent) : PostsScreenViewModel(AppState::current(), parent) {}

PostsScreenViewModel::PostsScreenViewModel(AppState &state, QObject *parent)
    : PostsScreenState(loaderOn(state), state.clock(), parent)
    , m_state(&state)
    , m_posts(this, &state)
    , m_rows(state, m_posts, this)
{
    // The clients first: their answer comes before the posts', so the screen does not ask for a first
    // client while they are still being read.
    ClientListModel *active = state.activeClients();
    const auto followActive = [this, active] { setHasActiveClient(active->count() > 0); };
    connect(active, &KeyedListModel::countChanged, this, followActive);
    followActive();
    connect(state.selectedClientId(), &SelectedClientNotifier::changed, this, &PostsScreenViewModel::followClient);
    connect(&state, &AppState::selectedClientChanged, this, &PostsScreenViewModel::followClient);
    followClient();

    connect(this, &PostsScreenState::queryChanged, this, [this] { m_posts.setQuery(query()); });
    connect(this, &PostsScreenState::clientChanged, this, [this] { m_rows.setShowClient(showsClientOnRows()); });
    m_posts.setQuery(query());
    m_rows.setShowClient(showsClientOnRows());

    // Rows can be swapped one for one (another segment of as many posts): the count alone would miss it.
    connect(&m_posts, &WatchedPostsModel::loadedChanged, this, &PostsScreenViewModel::followList);
    connect(&m_posts, &QAbstractItemModel::rowsInserted, this, &PostsScreenViewModel::followList);
    connect(&m_posts, &QAbstractItemModel::rowsRemoved, this, &PostsScreenViewModel::followList);

    m_minute.setInterval(60 * 1000);
    connect(&m_minute, &QTimer::timeout, this, &PostsScreenViewModel::followTime);
    m_minute.start();
}

void PostsScreenViewModel::followClient()
{
    if (!m_state)
        return;
    // The name first, so that the empty state never names the client just left.
    const ClientView client = m_state->selectedClient();
    setClientName(client.valid ? client.name : QString());
    setClientId(m_state->selectedClientId()->id());
}

void PostsScreenViewModel::followList()
{
    const qsizetype count = m_posts.count();
    // A new query keeps the last one's rows until it answers (a longer list after "Show more" grows
    // instead of emptying). Until then the footer stays as it was, so that it does not blink away and
    // back while the raised limit is read.
    const bool answered = m_posts.loaded();
    const bool placeholder = !answered && count == 0;
    const bool empty = answered && count == 0;
    const bool footer = answered ? count > 0 && showsFooter(int(count)) : m_footerShown && count > 0;
    if (placeholder == m_placeholder && empty == m_empty && footer == m_footerShown)
        return;
    m_placeholder = placeholder;
    m_empty = empty;
    m_footerShown = footer;
    Q_EMIT listChanged();
}

void PostsScreenViewModel::followTime()
{
    m_posts.setQuery(query());
    m_rows.refresh();
}

void PostsScreenViewModel::runEmptyAction()
{
    if (!m_state)
        return;
    const EmptyState shown = emptyState();
    switch (shown.action) {
    case EmptyState::Action::None:
        return;
    case EmptyState::Action::AddClient:
        m_state->router()->go(shown.route);
        return;
    case EmptyState::Action::NewPost:
        m_state->navigator()->newPost();
        return;
    }
}

void PostsScreenViewModel::setRefreshing(bool refreshing)
{
    if (refreshing == m_refreshing)
        return;
    m_refreshing = refreshing;
    Q_EMIT refreshingChanged();
}

void PostsScreenViewModel::refresh()
{
    runDetached(refreshTask());
}

QCoro::Task<> PostsScreenViewModel::refreshTask()
{
    if (m_refreshing || !m_state)
        co_return;
    setRefreshing(true);
    QPointer<PostsScreenViewModel> self(this);
    co_await synchronise(m_state->repository());
    if (self)
        self->setRefreshing(false);
}

QCoro::Task<> synchronise(QPointer<Repository> repository)
{
    if (!repository)
        co_return;
    try {
        QCoro::Task<> sync = repository->syncAll();
        co_await std::move(sync);
        // A sync that was already running (the one at sign-in, say) is joined rather than started again.
        while (repository && repository->isSyncing())
            co_await qCoro(repository.data(), &Repository::syncingChanged);
    } catch (...) {
        // The sync reports its own failures; the caller's spinner must still end.
        reportUncaught(std::current_exception());
    }
}

} // namespace corvanel
