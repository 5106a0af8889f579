/*
 * Feeds the inbox screen by joining the shared InboxStore, the selected client and the live
 * events. A change of status, label or client goes through followQuery() to the list model, which
 * asks the store for the threads; the counts travel separately through readCounts() to the pills.
 * Refreshing runs the other way: checkNow(), refresh() and live events tell the store to forget
 * what it holds, and its refreshed signal makes this model read again. The ids on show are handed
 * back to the store whenever rows change. Network work runs in detached coroutines, so members are
 * touched after a wait only once a guard has been checked.
 */
#include "features/inbox/inbox_screen_model.h"

#include "core/debug_console.h"
#include "data/api/api_client.h"
#include "data/api/live_events.h"
#include "data/repository.h"
#include "features/clients/client_pages.h"
#include "state/app_state.h"
#include "state/navigator.h"
#include "state/notifiers.h"

#include <QJsonObject>

using namespace Qt::StringLiterals;

namespace corvanel {

InboxListModel::InboxListModel(InboxStore &store, QObject *parent) : ServerList(parent), m_store(&store) {}

void InboxListModel::setQuery(const InboxQuery &query)
{
    // m_query starts empty and an empty optional equals no query, so the first call always reads.
    // It must be set before reload(), because canRead() and fetchPage() both depend on it.
    if (m_query == query)
        return;
    m_query = query;
    reload();
}

QString InboxListModel::idAt(int row) const
{
    return row >= 0 && row < count() ? rows().at(row).id : QString();
}

QVariant InboxListModel::data(const QModelIndex &index, int role) const
{
    // rows().at() needs a valid row, so the index is checked first; an index that fails the check
    // goes on to the base class like any other role.
    if (role == ThreadRole && checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return QVariant::fromValue(rows().at(index.row()));
    return ServerList::data(index, role);
}

QHash<int, QByteArray> InboxListModel::roleNames() const
{
    QHash<int, QByteArray> names = ServerList::roleNames();
    names.insert(ThreadRole, "thread");
    return names;
}

QList<int> InboxListModel::changedRoles(const InboxThread &before, const InboxThread &after) const
{
    QList<int> roles = ServerList::changedRoles(before, after);
    // The thread role carries the whole row, so it is stale as soon as one property differs.
    // Without this, delegates bound to "thread" would keep the old values; an empty list stays
    // empty and signals no change.
    if (!roles.isEmpty())
        roles.append(ThreadRole);
    return roles;
}

// The cursor is ignored because the store answers with the whole list of a query, which becomes a
// single page.
QCoro::Task<InboxListModel::Page> InboxListModel::fetchPage(QString /*cursor*/)
{
    // The store outlives the model; what is asked is copied before the wait.
    QPointer<InboxStore> store = m_store;
    const InboxQuery query = *m_query;
    if (!store)
        throw ApiException::unreadable(0);
    Page page;
    page.rows = co_await store->threads(query);
    co_return page;
}

InboxScreenModel::InboxScreenModel(QObject *parent) : InboxScreenModel(AppState::current(), parent) {}

InboxScreenModel::InboxScreenModel(AppState &state, QObject *parent)
    : QObject(parent), m_state(&state), m_store(InboxStore::of(state)), m_list(m_store, this)
{
    // Must be balanced by unwatch() in the destructor, or the store would keep its lists after the
    // last screen has gone.
    m_store.watch();
    // One signal covers both status and label. The empty state depends on the status, and the
    // pills on both: the label marks the selected one, the status decides whether numbers are
    // shown.
    connect(&m_store, &InboxStore::choiceChanged, this, [this] {
        Q_EMIT choiceChanged();
        Q_EMIT emptyChanged();
        Q_EMIT pillsChanged();
        followQuery();
    });
    connect(&m_store, &InboxStore::refreshed, this, [this] {
        // The query is unchanged here, so followQuery() would do nothing: setQuery() ignores an
        // equal query.
        m_list.invalidate();
        readCounts();
    });
    connect(state.selectedClientId(), &SelectedClientNotifier::changed, this, [this] {
        // Updated before the signals, so that bindings re-evaluated by them already see the new
        // client.
        m_clientId = m_state->selectedClientId()->id();
        Q_EMIT clientChanged();
        Q_EMIT accountsChanged();
        Q_EMIT emptyChanged();
        followQuery();
        readCounts();
    });
    connect(&state, &AppState::accountsChanged, this, [this] {
        Q_EMIT accountsChanged();
        Q_EMIT emptyChanged();
    });
    // The order on show is what the conversation sheet steps through.
    const auto shareOrder = [this] {
        QStringList ids;
        for (const InboxThread &thread : m_list.rows())
            ids.append(thread.id);
        m_store.setShownIds(ids);
    };
    connect(&m_list, &QAbstractItemModel::rowsInserted, this, shareOrder);
    connect(&m_list, &QAbstractItemModel::rowsRemoved, this, shareOrder);
    connect(&m_list, &QAbstractItemModel::rowsMoved, this, shareOrder);
    connect(&m_list, &QAbstractItemModel::modelReset, this, shareOrder);
    connect(&state.live(), &LiveEvents::received, this, &InboxScreenModel::onLive);

    // Comes after the connections, so that the first rows to arrive are also passed to the store
    // as the shown order.
    m_clientId = state.selectedClientId()->id();
    followQuery();
    readCounts();
}

InboxScreenModel::~InboxScreenModel()
{
    // The store goes with the state, which may have begun to go first.
    if (m_state)
        m_store.unwatch();
}

void InboxScreenModel::followQuery()
{
    m_list.setQuery(InboxQuery{m_clientId, m_store.label(), m_store.status()});
}

void InboxScreenModel::readCounts()
{
    runDetached(readCountsTask());
}

QCoro::Task<> InboxScreenModel::readCountsTask()
{
    // Switching from client A to B starts a second read; if A's answer arrives last, its ticket no
    // longer holds and the answer is dropped.
    const LatestCall::Ticket ticket = m_countsCall.start(this);
    std::optional<InboxCounts> counts;
    try {
        counts = co_await m_store.counts(m_clientId);
    } catch (const ApiException &) {
        // Without counts the pills simply carry no numbers.
    }
    if (!ticket)
        co_return;
    // After a failed read this is empty, which removes the previous numbers rather than leaving
    // those of another client on the pills.
    m_counts = counts;
    Q_EMIT pillsChanged();
}

QVariantList InboxScreenModel::pills() const
{
    QVariantList pills;
    // The counts cover open threads only, so they would mislead under another status. With status
    // "open" and counts {all: 7}, the "all" pill gets 7 and the pills of absent labels get no
    // number.
    const bool counted = m_store.status() == u"open" && m_counts.has_value();
    for (const QString &key : QStringList{u"all"_s} + inboxLabels()) {
        std::optional<int> count;
        if (counted && m_counts->contains(key))
            count = m_counts->value(key);
        pills.append(QVariantMap{{u"key"_s, key},
                                 {u"text"_s, filterPillText(key, count)},
                                 {u"accessibleName"_s, filterPillAccessibleName(key, count)},
                                 {u"selected"_s, key == m_store.label()}});
    }
    return pills;
}

QList<Account> InboxScreenModel::ownAccounts() const
{
    return m_state ? inboxAccounts(m_state->accounts(), m_clientId) : QList<Account>();
}

QVariantList InboxScreenModel::banners() const
{
    QVariantList banners;
    for (const Account &account : ownAccounts()) {
        if (const auto text = bannerText(account))
            banners.append(QVariantMap{{u"text"_s, *text}, {u"accountId"_s, account.id}});
    }
    return banners;
}

InboxEmpty InboxScreenModel::empty() const
{
    return inboxEmpty(m_store.status(), !ownAccounts().isEmpty());
}

void InboxScreenModel::checkNow()
{
    runDetached(checkNowTask());
}

QCoro::Task<> InboxScreenModel::checkNowTask()
{
    // The flag is set before the first wait, so a second press during a running check returns
    // here.
    if (m_syncing || !m_state)
        co_return;
    m_syncing = true;
    Q_EMIT syncingChanged();
    // The screen may close while the server is checking. The two pointers are tested separately,
    // so the store is still refreshed and the synchronisation started when only the screen has
    // gone.
    QPointer<InboxScreenModel> self(this);
    QPointer<AppState> state = m_state;
    QJsonObject body;
    // With no client selected the body stays empty.
    if (m_clientId)
        body.insert(u"client_id"_s, *m_clientId);
    try {
        const QJsonValue answer = co_await state->api().post(u"/api/inbox/sync"_s, body);
        // A missing or non-numeric "new" reads as 0.
        const int fresh = int(answer[u"new"].toDouble());
        if (state) {
            InboxStore::of(*state).refresh();
            runDetached(state->repository()->syncAll());
        }
        if (self)
            Q_EMIT notice(checkNotice(fresh), false);
    } catch (const ApiException &e) {
        if (self)
            Q_EMIT notice(e.message(), true);
    }
    if (!self)
        co_return;
    // Reached after success and after an ApiException alike, so the button becomes usable again in
    // both cases.
    m_syncing = false;
    Q_EMIT syncingChanged();
}

void InboxScreenModel::refresh()
{
    m_store.refresh();
}

void InboxScreenModel::reconnect(const QString &accountId)
{
    if (!m_state)
        return;
    // An unknown account id does nothing. The client comes from the account itself, since a banner
    // can be shown with no client selected.
    if (const std::optional<Account> account = m_state->accountById(accountId))
        startAccountConnection(this, *m_state, account->clientId, account->platform);
}

void InboxScreenModel::openThread(const QString &threadId)
{
    if (m_state)
        m_state->navigator()->openThread(threadId);
}

QString InboxScreenModel::when(const QDateTime &at) const
{
    return inboxWhen(at, m_state ? m_state->clock().now() : QDateTime::currentDateTimeUtc());
}

QString InboxScreenModel::accessibleNameOf(const InboxThread &thread) const
{
    return threadAccessibleName(thread, when(thread.at()));
}

QString InboxScreenModel::metaOf(const InboxThread &thread) const
{
    QString clientName;
    // The client is named only when the list may mix clients; one that cannot be found leaves the
    // name empty.
    if (showClient() && m_state) {
        if (const auto client = m_state->clientById(thread.clientId()))
            clientName = client->name;
    }
    return threadMeta(thread, clientName);
}

void InboxScreenModel::onLive(const LiveEvent &event)
{
    // Goes through the store rather than this model alone, so every model listening to the store
    // reads again.
    if (event.type == u"inbox.updated" || event.type == u"resync")
        m_store.refresh();
}

} // namespace corvanel
