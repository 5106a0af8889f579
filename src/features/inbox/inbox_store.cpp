/*
 * Caches inbox threads and counts for the application state and shares the chosen filter and shown
 * order between screens. A read is answered from memory when possible, otherwise from the server,
 * and is kept only if the generation has not moved during the wait. refresh() and the last
 * unwatch() both advance the generation and empty the caches, but only refresh() signals it.
 */
#include "features/inbox/inbox_store.h"

#include "data/api/api_client.h"
#include "state/app_state.h"

#include <QJsonArray>
#include <QJsonObject>

using namespace Qt::StringLiterals;

namespace corvanel {

InboxStore &InboxStore::of(AppState &state)
{
    // The new store becomes a child of the state, which is how the next call finds it and who
    // deletes it.
    if (auto *held = state.findChild<InboxStore *>(QString(), Qt::FindDirectChildrenOnly))
        return *held;
    return *new InboxStore(state.api(), &state);
}

InboxStore::InboxStore(ApiClient &api, QObject *parent) : QObject(parent), m_api(api) {}

void InboxStore::setStatus(const QString &status)
{
    if (status == m_status)
        return;
    m_status = status;
    Q_EMIT choiceChanged();
}

void InboxStore::setLabel(const QString &label)
{
    if (label == m_label)
        return;
    m_label = label;
    Q_EMIT choiceChanged();
}

// The query is taken by value because the coroutine still uses it after the wait, when a caller's
// reference could be gone.
QCoro::Task<QList<InboxThread>> InboxStore::threads(InboxQuery query)
{
    if (const auto held = m_threads.constFind(query); held != m_threads.cend())
        co_return *held;
    const quint64 generation = m_generation;
    QPointer<InboxStore> self(this);
    ApiQuery params{{u"status"_s, query.status}, {u"label"_s, labelsOfQuery(query.label)}, {u"limit"_s, u"200"_s}};
    if (query.clientId)
        params.insert(u"client_id"_s, *query.clientId);
    const QJsonValue answer = co_await m_api.get(u"/api/inbox"_s, params);
    if (!answer.isObject() || !answer[u"items"].isArray())
        throw ApiException::unreadable(200);
    QList<InboxThread> threads;
    for (const QJsonValue &item : answer[u"items"].toArray()) {
        // One malformed item rejects the whole answer, so a partial list is never cached.
        if (!item.isObject())
            throw ApiException::unreadable(200);
        threads.append(InboxThread(item.toObject()));
    }
    // If the read began at generation 3 and a refresh made it 4, the caller still gets its answer
    // but the cache does not. self is tested first, since m_generation belongs to the store.
    if (self && generation == m_generation)
        m_threads.insert(query, threads);
    co_return threads;
}

QCoro::Task<InboxCounts> InboxStore::counts(std::optional<QString> clientId)
{
    const QString key = clientId.value_or(QString());
    if (const auto held = m_counts.constFind(key); held != m_counts.cend())
        co_return *held;
    const quint64 generation = m_generation;
    QPointer<InboxStore> self(this);
    ApiQuery params;
    if (clientId)
        params.insert(u"client_id"_s, *clientId);
    const QJsonValue answer = co_await m_api.get(u"/api/inbox/counts"_s, params);
    if (!answer.isObject())
        throw ApiException::unreadable(200);
    InboxCounts counts;
    const QJsonObject object = answer.toObject();
    // A value that is not a number counts as 0.
    for (auto it = object.begin(); it != object.end(); ++it)
        counts.insert(it.key(), int(it.value().toDouble()));
    if (self && generation == m_generation)
        m_counts.insert(key, counts);
    co_return counts;
}

void InboxStore::refresh()
{
    // Advanced and cleared before the signal, because listeners read again at once and would
    // otherwise be given the old entries.
    ++m_generation;
    m_threads.clear();
    m_counts.clear();
    Q_EMIT refreshed();
}

void InboxStore::unwatch()
{
    // With two screens the first to go leaves 1 and nothing is dropped. Status and label survive
    // the last one, so a reopened screen starts with the same choice.
    if (--m_watchers > 0)
        return;
    ++m_generation;
    m_threads.clear();
    m_counts.clear();
    m_shownIds.clear();
}

} // namespace corvanel
