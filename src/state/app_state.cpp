/*
 * Holds the program's shared objects and makes each one on first use, so asking for one also makes
 * those it depends on: the repository brings in the API client and the live events. Watches from
 * the repository feed the client lists, accounts and pending count, and their updates are passed
 * on as signals. The selected client's view is kept here and recomputed when either the selection
 * or the client list changes. One instance at a time is reachable through current().
 */
#include "state/app_state.h"

#include "core/debug_console.h"
#include "data/api/api_client.h"
#include "data/api/live_events.h"
#include "data/api/token_store.h"
#include "data/cache/app_db.h"
#include "data/repository.h"
#include "data/uploads.h"
#include "state/navigator.h"
#include "state/notifiers.h"
#include "state/router.h"

#include <QJsonObject>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace corvanel {

namespace {

AppState *currentState = nullptr;

// Shared watches are QObjects that may be handing out a result when their last holder lets go.
template <typename T> std::shared_ptr<T> shareLater(std::unique_ptr<T> object)
{
    // Deleting at once could destroy a watch inside its own signal; deleteLater waits until
    // control is back in the event loop.
    return std::shared_ptr<T>(object.release(), [](T *o) { o->deleteLater(); });
}

// The state text is taken by value, and path and body are locals, so they live in the coroutine's
// frame until the post finishes. The client is only referenced and has to outlive the request.
QCoro::Task<> postHeartbeat(ApiClient &api, QString state)
{
    const QString path = u"/api/presence/heartbeat"_s;
    const QJsonValue body = QJsonObject{{u"state"_s, state}};
    co_await api.post(path, body);
}

} // namespace

// The hooks hold the state by reference, so it must outlive the tracker that keeps them.
PresenceTracker::Hooks presenceHooks(AppState &state)
{
    // The hooks start coroutines but are not coroutines themselves: a coroutine lambda's captures
    // would be gone once the tracker lets go of the hook.
    PresenceTracker::Hooks hooks;
    hooks.signedIn = [&state] {
        return state.auth()->signedIn();
    };
    hooks.sendHeartbeat = [&state](QString beat) {
        return postHeartbeat(state.api(), std::move(beat));
    };
    hooks.startSync = [&state] {
        runDetached(state.repository()->syncAll());
    };
    return hooks;
}

PostsFilter filterFor(const PostQuery &query)
{
    PostsFilter filter;
    filter.clientId = query.clientId;
    filter.after = query.from;
    filter.to = query.to;
    filter.descending = query.descending;
    // Zero or less means the query sets no limit, and the filter keeps its own default.
    if (query.limit > 0)
        filter.limit = query.limit;
    // Splitting empty text would give a list with one empty status, not an empty list, so the
    // filter is left untouched then.
    if (!query.statuses.isEmpty())
        filter.statuses = query.statuses.split(u',');
    return filter;
}

AppState::AppState(AppDb &db, TokenStore &tokens, AppSettings initial, Clock &clock, QObject *parent)
    : QObject(parent), m_db(db), m_tokens(tokens), m_initial(std::move(initial)), m_clock(clock)
{
    currentState = this;
}

AppState::~AppState()
{
    // Clears the pointer only if it still names this object, so a state made later stays current.
    if (currentState == this)
        currentState = nullptr;
    // Both are disposed while the members they were built on still exist. The repository goes
    // first because it was given the live events.
    if (m_repository)
        m_repository->dispose();
    if (m_live)
        m_live->dispose();
}

AppState &AppState::current()
{
    // qFatal ends the program, so callers get a valid reference or don't return at all.
    if (!currentState)
        qFatal("The program's state is read before main made it, or after it has gone");
    return *currentState;
}

ApiClient &AppState::api()
{
    if (!m_api) {
        m_api = std::make_unique<ApiClient>(m_tokens, m_initial.serverUrl, m_clock, this);
        // The notifier is looked up when the sign-out arrives, so making the client doesn't make
        // the notifier as well.
        m_api->setOnSignedOut([this] { auth()->signedOutRemotely(); });
    }
    return *m_api;
}

LiveEvents &AppState::live()
{
    if (!m_live)
        m_live = std::make_unique<LiveEvents>(api(), m_clock, this);
    return *m_live;
}

Repository *AppState::repository()
{
    if (!m_repository)
        m_repository = std::make_unique<Repository>(m_db, api(), live(), m_clock, this);
    return m_repository.get();
}

UploadManager *AppState::uploads()
{
    if (!m_uploads)
        m_uploads = std::make_unique<UploadManager>(api(), m_clock, this);
    return m_uploads.get();
}

Navigator *AppState::navigator()
{
    if (!m_navigator)
        m_navigator = std::make_unique<Navigator>(*router(), *selectedPostId(), this);
    return m_navigator.get();
}

Router *AppState::router()
{
    if (!m_router) {
        // The router starts from the present sign-in status and then follows each change. The
        // router is the connection's context, so the connection ends with it.
        m_router = std::make_unique<Router>(auth()->signedIn(), this);
        connect(auth(), &AuthNotifier::statusChanged, m_router.get(),
                [this] { m_router->setSignedIn(auth()->signedIn()); });
    }
    return m_router.get();
}

AuthNotifier *AppState::auth()
{
    if (!m_auth) {
        m_auth = std::make_unique<AuthNotifier>(*this);
        // Both the pointer and the Qt parent own the notifier. That doesn't delete it twice:
        // members are destroyed before the QObject base deletes its children, and a deleted child
        // leaves its parent's list. The other notifiers rely on the same order.
        m_auth->setParent(this);
    }
    return m_auth.get();
}

MeNotifier *AppState::me()
{
    if (!m_me) {
        m_me = std::make_unique<MeNotifier>(*this);
        m_me->setParent(this);
    }
    return m_me.get();
}

SettingsNotifier *AppState::settings()
{
    if (!m_settings) {
        m_settings = std::make_unique<SettingsNotifier>(*this, m_initial);
        m_settings->setParent(this);
    }
    return m_settings.get();
}

SelectedClientNotifier *AppState::selectedClientId()
{
    if (!m_selectedClient) {
        m_selectedClient = std::make_unique<SelectedClientNotifier>(*this);
        m_selectedClient->setParent(this);
        connect(m_selectedClient.get(), &SelectedClientNotifier::changed, this,
                &AppState::refreshSelectedClient);
    }
    return m_selectedClient.get();
}

SelectedPostNotifier *AppState::selectedPostId()
{
    if (!m_selectedPost)
        m_selectedPost = std::make_unique<SelectedPostNotifier>(this);
    return m_selectedPost.get();
}

// Runs once, with m_clientsWatch as the mark. Both lists are made before the watch, so they exist
// by the time an update arrives, and they get their clients from the updates, not here.
void AppState::watchClients()
{
    if (m_clientsWatch)
        return;
    m_clients = std::make_unique<ClientListModel>(this);
    m_activeClients = std::make_unique<ClientListModel>(this);
    m_clientsWatch = repository()->watchClients();
    connect(m_clientsWatch.get(), &ClientsWatch::updated, this, [this] {
        const QList<Client> &all = m_clientsWatch->value();
        // The lists must be filled before the selected client is refreshed, because clientById
        // searches m_clients; the other way round the view would lag one update behind.
        m_clients->setClients(all);
        m_activeClients->setClients(activeOnly(all));
        refreshSelectedClient();
    });
}

ClientListModel *AppState::clients()
{
    watchClients();
    return m_clients.get();
}

ClientListModel *AppState::activeClients()
{
    watchClients();
    return m_activeClients.get();
}

// Called for a new selection and for a new client list. No selection, or an id not in the list,
// gives a view made from no client.
void AppState::refreshSelectedClient()
{
    const std::optional<QString> &id = selectedClientId()->id();
    ClientView view = ClientView::of(id ? clientById(*id) : std::nullopt);
    // Updates that leave the selected client as it was stop here, so listeners aren't woken for
    // changes to other clients.
    if (view == m_selectedClientView)
        return;
    // Stored before the signal, so a slot that reads selectedClient() gets the new view.
    m_selectedClientView = std::move(view);
    Q_EMIT selectedClientChanged();
}

ClientView AppState::selectedClient()
{
    // Both calls are for their side effects: they set up the connections that keep the stored view
    // current. Without them a first reader would get a view that nothing updates.
    watchClients();
    selectedClientId();
    return m_selectedClientView;
}

// Searches all clients, not just active ones, and returns a copy. Before the first update arrives
// the list has nothing to find.
std::optional<Client> AppState::clientById(const QString &id)
{
    const QList<Client> &all = clients()->clients();
    const auto found = std::find_if(all.cbegin(), all.cend(), [&id](const Client &c) { return c.id == id; });
    return found == all.cend() ? std::nullopt : std::optional<Client>(*found);
}

ClientView AppState::clientView(const QString &id)
{
    return ClientView::of(clientById(id));
}

// Starts the watch on first use and connects it once; a second connection would emit
// accountsChanged twice for each update.
void AppState::watchAccounts()
{
    if (m_accountsWatch)
        return;
    m_accountsWatch = repository()->watchAccounts();
    connect(m_accountsWatch.get(), &WatchBase::updated, this, &AppState::accountsChanged);
}

const QList<Account> &AppState::accounts()
{
    watchAccounts();
    return m_accountsWatch->value();
}

std::optional<Account> AppState::accountById(const QString &id)
{
    const QList<Account> &all = accounts();
    const auto found = std::find_if(all.cbegin(), all.cend(), [&id](const Account &a) { return a.id == id; });
    return found == all.cend() ? std::nullopt : std::optional<Account>(*found);
}

AccountView AppState::accountView(const QString &id)
{
    return AccountView::of(accountById(id));
}

// The first read starts the watch, so pendingCountChanged is not emitted from it until someone has
// asked for the count.
int AppState::pendingCount()
{
    if (!m_pendingWatch) {
        m_pendingWatch = repository()->watchPendingCount();
        connect(m_pendingWatch.get(), &WatchBase::updated, this, &AppState::pendingCountChanged);
    }
    return m_pendingWatch->value();
}

std::shared_ptr<Watch<QList<Post>>> AppState::posts(const PostQuery &query)
{
    // The factory captures the query by reference, so it has to run before get returns and must
    // not be kept. The same holds for the id in post().
    return m_postsFamily.get(
        query, [this, &query] { return shareLater(repository()->watchPosts(filterFor(query))); });
}

std::shared_ptr<Watch<std::optional<Post>>> AppState::post(const QString &id)
{
    return m_postFamily.get(id, [this, &id] { return shareLater(repository()->watchPost(id)); });
}

} // namespace corvanel
