/*
 * Adds one computed role to a list of posts: for ViewRole, data() builds a PostRowView on request,
 * and other roles pass through to the source. Views are not stored, so a row stays right only if
 * dataChanged names ViewRole whenever something behind the view changes. Source changes get it in
 * the constructor's connection; client, account and showClient changes get it through refresh().
 * The accounts are copied into a table, which takeAccounts() must renew before refresh() runs.
 */
#include "features/posts/post_rows_model.h"

#include "core/clock.h"
#include "features/posts/post_row.h"
#include "state/app_state.h"

namespace corvanel {

PostRowViewsModel::PostRowViewsModel(AppState &state, PostRecordsModel &posts, QObject *parent)
    : QIdentityProxyModel(parent), m_state(&state)
{
    setSourceModel(&posts);
    // The view is made from the whole post: whatever role of the post changed, the view did too. The
    // proxy's own forwarding names only the post's roles, so the delegates' `view` would not follow.
    disconnect(&posts, &QAbstractItemModel::dataChanged, this, nullptr);
    // Connected after the disconnect above, which would otherwise remove this connection too.
    connect(&posts, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex &from, const QModelIndex &to, const QList<int> &roles) {
                QList<int> changed = roles;
                // An empty list already means that every role changed; appending ViewRole to it
                // would narrow the signal to that one role.
                if (!changed.isEmpty() && !changed.contains(ViewRole))
                    changed.append(ViewRole);
                Q_EMIT dataChanged(mapFromSource(from), mapFromSource(to), changed);
            });
    takeAccounts();
    connect(&state, &AppState::accountsChanged, this, [this] {
        takeAccounts();
        refresh();
    });
    // The client's name, colour and zone show on every row of theirs.
    ClientListModel *clients = state.clients();
    connect(clients, &QAbstractItemModel::dataChanged, this, &PostRowViewsModel::refresh);
    connect(clients, &KeyedListModel::countChanged, this, &PostRowViewsModel::refresh);
}

void PostRowViewsModel::setShowClient(bool show)
{
    if (show == m_showClient)
        return;
    m_showClient = show;
    Q_EMIT showClientChanged();
    refresh();
}

void PostRowViewsModel::takeAccounts()
{
    m_accounts.clear();
    if (!m_state)
        return;
    for (const Account &account : m_state->accounts())
        m_accounts.insert(account.id, account);
}

QVariant PostRowViewsModel::data(const QModelIndex &index, int role) const
{
    if (role != ViewRole)
        return QIdentityProxyModel::data(index, role);
    // m_state turns null once the app state is destroyed; the view is then an invalid QVariant.
    if (!m_state || !checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    // The proxy keeps the source's order, so its row number indexes the source's posts directly.
    const Post post = static_cast<const PostRecordsModel *>(sourceModel())->posts().at(index.row());
    const std::optional<Client> client = m_state->clientById(post.clientId);
    return QVariant::fromValue(PostRowView::build(post, client ? &*client : nullptr, m_accounts, m_showClient,
                                                  m_state->clock().now()));
}

QHash<int, QByteArray> PostRowViewsModel::roleNames() const
{
    QHash<int, QByteArray> names = QIdentityProxyModel::roleNames();
    names.insert(ViewRole, "view");
    return names;
}

void PostRowViewsModel::refresh()
{
    const int rows = rowCount();
    // An empty list has no first or last row to name in the signal.
    if (rows > 0)
        Q_EMIT dataChanged(index(0, 0), index(rows - 1, 0), {ViewRole});
}

} // namespace corvanel
