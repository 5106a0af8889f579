/*
 * Keeps the detail page's view in step with one watched post. The post's watch, account and client
 * changes, and a minute timer all lead to `rebuild`, which computes everything afresh and reports
 * only a real difference. Choosing another post swaps the watch first and rebuilds afterwards.
 */
#include "features/posts/post_detail_model.h"

#include "data/cache/app_db.h"
#include "state/app_state.h"

namespace corvanel {

PostDetailViewModel::PostDetailViewModel(QObject *parent) : PostDetailViewModel(AppState::current(), parent) {}

PostDetailViewModel::PostDetailViewModel(AppState &state, QObject *parent) : QObject(parent), m_state(&state)
{
    connect(&state, &AppState::accountsChanged, this, &PostDetailViewModel::rebuild);
    ClientListModel *clients = state.clients();
    connect(clients, &QAbstractItemModel::dataChanged, this, &PostDetailViewModel::rebuild);
    // Clients that come or go alter the count, which `dataChanged` doesn't report.
    connect(clients, &KeyedListModel::countChanged, this, &PostDetailViewModel::rebuild);
    // The view's times are worded relative to now, so they can go stale without any change in the
    // data.
    m_minute.setInterval(60 * 1000);
    connect(&m_minute, &QTimer::timeout, this, &PostDetailViewModel::rebuild);
    m_minute.start();
}

PostDetailViewModel::~PostDetailViewModel() = default;

void PostDetailViewModel::setPostId(const QString &id)
{
    if (id == m_postId)
        return;
    m_postId = id;
    // Cut before the watch is replaced, so that the old post can't trigger another rebuild.
    disconnect(m_watchConnection);
    m_watch.reset();
    m_previewIndex = 0;
    if (m_state && !id.isEmpty()) {
        m_watch = m_state->post(id);
        m_watchConnection = connect(m_watch.get(), &WatchBase::updated, this, &PostDetailViewModel::rebuild);
    }
    Q_EMIT postIdChanged();
    // Needed at once: the new watch may already have a value, and an empty id has no watch that
    // would call.
    rebuild();
}

void PostDetailViewModel::setPreviewIndex(int index)
{
    if (index == m_previewIndex)
        return;
    m_previewIndex = index;
    rebuild();
}

QVariant PostDetailViewModel::post() const
{
    return m_post ? QVariant::fromValue(*m_post) : QVariant();
}

void PostDetailViewModel::rebuild()
{
    // Tells "not known yet" from "no such post": a watch that has a value but holds no post gives
    // false here and a blank view.
    const bool loading = !m_watch || !m_watch->hasValue();
    std::optional<Post> post = loading ? std::nullopt : m_watch->value();
    PostDetailView view{};
    ClientView client{};
    if (post && m_state) {
        const std::optional<Client> found = m_state->clientById(post->clientId);
        QHash<QString, Account> accounts;
        for (const Account &account : m_state->accounts())
            accounts.insert(account.id, account);
        view = PostDetailView::build(*post, found ? &*found : nullptr, accounts, m_state->clock().now(),
                                     m_previewIndex);
        client = ClientView::of(found);
    }
    // The view is rebuilt often (every minute, every cache change): the detail only hears of a change.
    if (loading == m_loading && post == m_post && view == m_view && client == m_client)
        return;
    m_loading = loading;
    m_post = std::move(post);
    m_view = std::move(view);
    m_client = std::move(client);
    // Sent after all four fields are stored, so a listener never reads a mix of old and new.
    Q_EMIT changed();
}

} // namespace corvanel
