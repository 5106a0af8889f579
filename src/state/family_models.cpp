/*
 * Feeds two list models from the shared application state. The account list is filled again when
 * its client id or the cached accounts change. The post list gathers property writes into one
 * query, and a step later follow swaps to the shared watch of that query, whose updates take
 * copies into the rows. Both hold the state through a QPointer, so filling them after the state
 * has gone gives an empty list.
 */
#include "state/family_models.h"

#include "data/cache/app_db.h"
#include "state/app_state.h"

#include <QTimer>

namespace corvanel {

ClientAccountsModel::ClientAccountsModel(QObject *parent, AppState *state)
    : AccountListModel(parent), m_state(state ? state : &AppState::current())
{
    if (m_state)
        connect(m_state, &AppState::accountsChanged, this, &ClientAccountsModel::refresh);
}

void ClientAccountsModel::setClientId(const QString &clientId)
{
    if (m_clientId == clientId)
        return;
    m_clientId = clientId;
    Q_EMIT clientIdChanged();
    refresh();
}

void ClientAccountsModel::refresh()
{
    setAccounts(m_state ? accountsOf(m_state->accounts(), m_clientId) : QList<Account>());
}

WatchedPostsModel::WatchedPostsModel(QObject *parent, AppState *state)
    : PostRecordsModel(parent), m_state(state ? state : &AppState::current())
{
    // A model whose properties are never set still gets a watch, for the default query.
    scheduleFollow();
}

WatchedPostsModel::~WatchedPostsModel() = default;

void WatchedPostsModel::setQuery(const PostQuery &query)
{
    if (m_query == query)
        return;
    m_query = query;
    Q_EMIT queryChanged();
    scheduleFollow();
}

void WatchedPostsModel::scheduleFollow()
{
    // Views set the query one property at a time; only the query they end up with is watched.
    if (m_followScheduled)
        return;
    m_followScheduled = true;
    QTimer::singleShot(0, this, &WatchedPostsModel::follow);
}

void WatchedPostsModel::follow()
{
    m_followScheduled = false;
    // The old watch may live on in another model with an equal query, so without this its updates
    // would still call take here.
    disconnect(m_connection);
    // The new watch is fetched before the old one is let go, so a query changed and changed back
    // within one step keeps its running watch.
    m_watch = m_state ? m_state->posts(m_query) : nullptr;
    if (m_watch) {
        m_connection = connect(m_watch.get(), &WatchBase::updated, this, &WatchedPostsModel::take);
        // Until the new query has answered the rows of the last one stay, so that a longer list
        // ("Show more") grows instead of emptying and filling again.
        if (m_watch->hasValue())
            take();
    } else {
        setPosts({});
    }
    // With a watch that has no value yet this turns loaded false while the old rows still show;
    // the first take turns it true again.
    setLoaded(m_watch && m_watch->hasValue());
}

void WatchedPostsModel::take()
{
    // Rows go in before the flag, so whoever reacts to loadedChanged finds them in place.
    setPosts(m_watch->value());
    setLoaded(true);
}

void WatchedPostsModel::setLoaded(bool loaded)
{
    if (m_loaded == loaded)
        return;
    m_loaded = loaded;
    Q_EMIT loadedChanged();
}

void WatchedPostsModel::setClientId(const QString &clientId)
{
    PostQuery q = m_query;
    // Empty text becomes no value, so clearing a client that was never set leaves the query equal
    // and setQuery stops there.
    q.clientId = clientId.isEmpty() ? std::nullopt : std::optional<QString>(clientId);
    setQuery(q);
}

void WatchedPostsModel::setStatuses(const QString &statuses)
{
    PostQuery q = m_query;
    q.statuses = statuses;
    setQuery(q);
}

QDateTime WatchedPostsModel::from() const
{
    return m_query.from ? m_query.from->toDateTime() : QDateTime();
}

void WatchedPostsModel::setFrom(const QDateTime &from)
{
    PostQuery q = m_query;
    q.from = from.isValid() ? std::optional<Timestamp>(Timestamp(from)) : std::nullopt;
    setQuery(q);
}

QDateTime WatchedPostsModel::to() const
{
    return m_query.to ? m_query.to->toDateTime() : QDateTime();
}

void WatchedPostsModel::setTo(const QDateTime &to)
{
    PostQuery q = m_query;
    q.to = to.isValid() ? std::optional<Timestamp>(Timestamp(to)) : std::nullopt;
    setQuery(q);
}

void WatchedPostsModel::setDescending(bool descending)
{
    PostQuery q = m_query;
    q.descending = descending;
    setQuery(q);
}

void WatchedPostsModel::setLimit(int limit)
{
    PostQuery q = m_query;
    q.limit = limit;
    setQuery(q);
}

} // namespace corvanel
