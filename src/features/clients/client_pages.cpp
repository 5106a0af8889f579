/*
 * Backs the clients page, the page of one client and the editor. The models read from the shared
 * `AppState` and follow its signals; they do not alter its clients or accounts themselves. A
 * change or a save is sent to the server, then a full sync is awaited, and the result comes back
 * through those signals. The coroutines hold screen and state weakly, because either may be gone
 * when an await ends. An `ApiException` becomes a notice while the screen exists; other standard
 * exceptions are only logged.
 */
#include "features/clients/client_pages.h"

#include "core/format.h"
#include "core/sign_in_window.h"
#include "core/widgets/feedback.h"
#include "data/api/api_client.h"
#include "data/repository.h"
#include "state/app_state.h"
#include "state/notifiers.h"

#include <QDebug>
#include <QTime>

using namespace Qt::StringLiterals;

namespace corvanel {

namespace {

// Runs `onChange` whenever the rows of the list change in any way.
void onRowsChanged(QAbstractItemModel *list, QObject *context, const std::function<void()> &onChange)
{
    // The connections end with `context`, so `onChange` may capture that object by plain pointer,
    // as both callers do with `this`. One sync can fire several of these signals, so `onChange`
    // has to bear being run repeatedly.
    QObject::connect(list, &QAbstractItemModel::rowsInserted, context, onChange);
    QObject::connect(list, &QAbstractItemModel::rowsRemoved, context, onChange);
    QObject::connect(list, &QAbstractItemModel::rowsMoved, context, onChange);
    QObject::connect(list, &QAbstractItemModel::dataChanged, context, onChange);
    QObject::connect(list, &QAbstractItemModel::modelReset, context, onChange);
}

// One change to the server. Each call stands on its own line: a conditional expression around an
// awaited call is miscompiled by some compilers (its temporaries destroyed twice).
QCoro::Task<> send(ApiClient &api, QByteArray method, QString path, QJsonObject body)
{
    // A method other than these two is sent as a POST. DELETE ignores the body, which is why
    // `runDisconnect` can pass an empty one.
    if (method == "PATCH") {
        co_await api.patch(path, body);
    } else if (method == "DELETE") {
        co_await api.deleteResource(path);
    } else {
        // For a POST, an empty object means no body: it is passed on as undefined, not as `{}`.
        QJsonValue payload(QJsonValue::Undefined);
        if (!body.isEmpty())
            payload = body;
        co_await api.post(path, payload);
    }
}

QString clientPath(const QString &clientId)
{
    return u"/api/clients/"_s + clientId;
}

void reportUncaught(const std::exception &error)
{
    qWarning().noquote() << "Uncaught: " << error.what();
}

} // namespace

// ---- ClientsScreenModel

ClientsScreenModel::ClientsScreenModel(QObject *parent)
    : QObject(parent), m_state(AppState::current()), m_archived(this)
{
    onRowsChanged(m_state.clients(), this, [this] { refreshArchived(); });
    connect(&m_state, &AppState::accountsChanged, this, &ClientsScreenModel::accountsChanged);
    connect(m_state.me(), &MeNotifier::changed, this, &ClientsScreenModel::roleChanged);
    // The connections report only later changes, so the clients already loaded are picked up here.
    refreshArchived();
}

void ClientsScreenModel::refreshArchived()
{
    QList<Client> archived;
    for (const Client &c : m_state.clients()->clients()) {
        if (c.archived)
            archived.append(c);
    }
    // The archived list is replaced as a whole, in the order of the full list, so a client that
    // was archived or brought back needs no handling of its own.
    m_archived.setClients(archived);
}

QVariantMap ClientsScreenModel::accountCounts() const
{
    QVariantMap counts;
    // A client seen for the first time has no entry, which reads as 0. Accounts of clients a, a
    // and b give a: 2 and b: 1. A client without accounts does not appear in the map at all, so
    // readers must allow for a missing key.
    for (const Account &a : m_state.accounts())
        counts[a.clientId] = counts.value(a.clientId).toInt() + 1;
    return counts;
}

bool ClientsScreenModel::canAdd() const
{
    return !m_state.me()->isClient();
}

QString ClientsScreenModel::subtitle(int accountCount, const QString &zone)
{
    return clientListSubtitle(accountCount, zone);
}

// ---- ClientDetailModel

ClientDetailModel::ClientDetailModel(QObject *parent) : QObject(parent), m_state(AppState::current())
{
    onRowsChanged(m_state.clients(), this, [this] { refreshClient(); });
    connect(&m_state, &AppState::accountsChanged, this, &ClientDetailModel::accountsChanged);
    connect(m_state.me(), &MeNotifier::changed, this, &ClientDetailModel::partsChanged);
    ServerInfo &info = ServerInfo::of(m_state);
    // Connected before the fetch, so that a change it brings is not missed. The visible parts
    // depend on the server's dry-run setting as well as on the user's role.
    connect(&info, &ServerInfo::changed, this, &ClientDetailModel::partsChanged);
    info.fetch();
}

void ClientDetailModel::setClientId(const QString &id)
{
    if (id == m_clientId)
        return;
    // Stored first, because `refreshClient` looks the client up by this id.
    m_clientId = id;
    refreshClient();
    // The account rows are filtered by `m_clientId`, and `refreshClient` announces only the client
    // and the parts, so the accounts are announced here.
    Q_EMIT accountsChanged();
}

void ClientDetailModel::refreshClient()
{
    const ClientView now = m_state.clientView(m_clientId);
    // This runs on a change to any client in the list. Comparing the whole view keeps changes to
    // other clients from signalling on this page.
    if (now == m_client)
        return;
    m_client = now;
    Q_EMIT clientChanged();
    // The footer names the client.
    Q_EMIT partsChanged();
}

QString ClientDetailModel::zone() const
{
    return shortZone(m_client.timezone);
}

QString ClientDetailModel::queue() const
{
    return queueSummary(m_client.postingTimes);
}

QList<Account> ClientDetailModel::clientAccounts() const
{
    return accountsOf(m_state.accounts(), m_clientId);
}

QVariantList ClientDetailModel::accounts() const
{
    QVariantList rows;
    for (const Account &a : clientAccounts()) {
        const AccountState state = accountStateOf(a.status);
        // The maps are built anew on each read. A missing avatar becomes an empty string, so QML
        // finds the same type under that key for each account.
        rows.append(QVariantMap{
            {u"id"_s, a.id},
            {u"handle"_s, a.handle},
            {u"avatarUrl"_s, a.avatarUrl.value_or(QString())},
            {u"platform"_s, a.platform},
            {u"subtitle"_s, accountSubtitle(a)},
            {u"stateLabel"_s, state.label},
            {u"stateColor"_s, state.colorToken},
            {u"stateIcon"_s, state.icon},
            {u"offersOptions"_s, state.offersOptions},
        });
    }
    return rows;
}

ClientPageParts ClientDetailModel::parts() const
{
    return clientPagePartsFor(m_state.me()->isClient(), ServerInfo::of(m_state).dryRun());
}

QString ClientDetailModel::footer() const
{
    return accountsFooter(m_state.me()->isClient(), m_client.name);
}

bool ClientDetailModel::showsTestAccounts() const
{
    return parts().testAccounts;
}

bool ClientDetailModel::showsLogins() const
{
    return parts().logins;
}

bool ClientDetailModel::showsArchive() const
{
    return parts().archive;
}

bool ClientDetailModel::showsNotes() const
{
    // Depends on the role and on the client's own text, so it can change through `partsChanged`
    // from either side: `refreshClient` emits it as well as the role's signal.
    return parts().notes && !m_client.notes.isEmpty();
}

void ClientDetailModel::connectAccount(const QString &platform)
{
    // The returned task is dropped on purpose of the design: a QCoro task starts at once and runs
    // on without its handle. Nobody is then left to receive an exception, so the coroutine catches
    // them itself.
    startAccountConnection(this, m_state, m_clientId, platform);
}

void ClientDetailModel::addTestAccount(const QString &platform)
{
    const QJsonObject body{
        {u"platform"_s, platform},
        {u"handle"_s, testAccountHandle(m_client.name, platform, int(clientAccounts().size()))},
    };
    const QString path = clientPath(m_clientId) + u"/accounts/dev"_s;
    runChange(this, "POST", path, body);
}

void ClientDetailModel::disconnect(const QString &accountId)
{
    const auto account = m_state.accountById(accountId);
    if (!account)
        return;
    // The client id and the account are copied into the callback. If the page is switched to
    // another client while the question is open, the answer still applies to the account that was
    // named in it.
    Feedback::instance()->confirmDestructive(
        u"Disconnect"_s, u"Scheduled posts to this account will fail until you connect it again."_s,
        disconnectTitle(account->handle),
        [self = QPointer<ClientDetailModel>(this), clientId = m_clientId, account = *account](bool yes) {
            if (yes && self)
                runDisconnect(self, clientId, account);
        });
}

void ClientDetailModel::toggleArchived()
{
    // Without a valid client there is no archived state to turn round.
    if (!m_client.valid)
        return;
    // Sends the opposite of what the page shows: false becomes `{"archived": true}`. The local
    // value is not touched; it follows with the sync, so a refused change leaves the page as it
    // was.
    const QJsonObject body{{u"archived"_s, !m_client.archived}};
    runChange(this, "PATCH", clientPath(m_clientId), body);
}

QCoro::Task<> startAccountConnection(QPointer<QObject> screen, AppState &appState, QString clientId,
                                     QString platform)
{
    QPointer<AppState> state(&appState);
    try {
        const QString path = clientPath(clientId) + u"/accounts/connect/"_s + platform;
        const QJsonValue answer = co_await state->api().post(path);
        const QString address = answer[u"authorize_url"_s].toString();
        // The address is opened even if the screen has gone by now; only the notices depend on
        // `screen`.
        const bool opened = SignInWindow::open(address);
        if (!screen)
            co_return;
        if (opened)
            Feedback::instance()->showNotice(connectNotice(platform));
        else
            Feedback::instance()->showNotice(u"The sign-in page could not be opened."_s, true);
    } catch (const ApiException &e) {
        if (screen)
            Feedback::instance()->showNotice(e.message(), true);
    } catch (const std::exception &e) {
        reportUncaught(e);
    }
}

QCoro::Task<> ClientDetailModel::runChange(QPointer<ClientDetailModel> self, QByteArray method, QString path,
                                           QJsonObject body)
{
    // `self` is read here without a test. That holds because the coroutine runs inside its caller
    // up to the first await, and callers pass a living page. After an await it has to be tested.
    QPointer<AppState> state(&self->m_state);
    try {
        co_await send(state->api(), method, path, body);
        // The sync is inside the same `try`, so an `ApiException` thrown by it is also shown as a
        // notice, although the change itself has already been accepted.
        if (state)
            co_await state->repository()->syncAll();
    } catch (const ApiException &e) {
        if (self)
            Feedback::instance()->showNotice(e.message(), true);
    } catch (const std::exception &e) {
        reportUncaught(e);
    }
}

QCoro::Task<> ClientDetailModel::runDisconnect(QPointer<ClientDetailModel> self, QString clientId, Account account)
{
    // The parameters are values because the coroutine outlives the dialog's callback; references
    // to what that captured would dangle after the first await.
    const QString path = clientPath(clientId) + u"/accounts/"_s + account.id;
    co_await runChange(std::move(self), "DELETE", path, QJsonObject());
}

// ---- ClientEditorModel

ClientEditorModel::ClientEditorModel(QObject *parent) : QObject(parent), m_state(AppState::current())
{
    // `showsNotes` depends on the role. The editor has one signal for all its changing properties,
    // so a change of role is announced like an edit.
    connect(m_state.me(), &MeNotifier::changed, this, &ClientEditorModel::changed);
    start({});
}

void ClientEditorModel::start(const QString &clientId)
{
    const std::optional<Client> client = m_state.clientById(clientId);
    // The id is taken from the client found, not from the argument. An unknown id thus leaves it
    // empty, `isNew()` is true, and saving creates a client instead of patching one that is not
    // there.
    m_clientId = client ? client->id : QString();
    m_draft = client ? ClientDraft{client->name, client->color, client->timezone, client->postingTimes, client->notes}
                     : ClientDraft{{}, newClientColor.toString(), u"UTC"_s, {}, {}};
    m_saving = false;
    Q_EMIT changed();
}

void ClientEditorModel::setName(const QString &name)
{
    // Writing the same value back is silent, here and in the other setters, so a field bound both
    // ways to the property does not keep triggering itself.
    if (name == m_draft.name)
        return;
    m_draft.name = name;
    Q_EMIT changed();
}

void ClientEditorModel::setColor(const QString &color)
{
    if (color == m_draft.color)
        return;
    m_draft.color = color;
    Q_EMIT changed();
}

void ClientEditorModel::setZone(const QString &zone)
{
    if (zone == m_draft.zone)
        return;
    m_draft.zone = zone;
    Q_EMIT changed();
}

QString ClientEditorModel::zoneShort() const
{
    return shortZone(m_draft.zone);
}

void ClientEditorModel::setNotes(const QString &notes)
{
    if (notes == m_draft.notes)
        return;
    m_draft.notes = notes;
    Q_EMIT changed();
}

bool ClientEditorModel::showsNotes() const
{
    return !m_state.me()->isClient();
}

void ClientEditorModel::addTime(int hour, int minute)
{
    // Times are kept as zero-padded text, so 9 and 5 become "09:05". If the result equals the
    // present list, nothing is stored or signalled.
    const QStringList times = withPostingTime(m_draft.times, QTime(hour, minute).toString(u"HH:mm"_s));
    if (times == m_draft.times)
        return;
    m_draft.times = times;
    Q_EMIT changed();
}

void ClientEditorModel::removeTime(const QString &time)
{
    // Compares text and removes each match: "09:05" is removed by "09:05" but not by "9:05".
    if (m_draft.times.removeAll(time) > 0)
        Q_EMIT changed();
}

void ClientEditorModel::setSaving(bool saving)
{
    if (saving == m_saving)
        return;
    m_saving = saving;
    Q_EMIT changed();
}

void ClientEditorModel::save()
{
    // A second press during a save would send the draft again, and for a new client that would be
    // a second creation.
    if (m_saving)
        return;
    // Checked before `saving` is set, so a refused draft leaves nothing to undo and the editor
    // stays usable.
    if (const QString refusal = clientDraftRefusal(m_draft); !refusal.isEmpty()) {
        Feedback::instance()->showNotice(refusal, true);
        return;
    }
    // Set before `runSave`, which starts at once and clears the flag at its end; in the other
    // order a quick end could leave it set.
    setSaving(true);
    const QJsonObject body = clientSaveBody(m_draft, m_state.me()->isClient());
    // The body is a snapshot, so edits made while the save is under way do not reach the server
    // with it.
    runSave(this, m_clientId, body);
}

QCoro::Task<> ClientEditorModel::runSave(QPointer<ClientEditorModel> self, QString clientId, QJsonObject body)
{
    QPointer<AppState> state(&self->m_state);
    try {
        QJsonValue answer;
        if (clientId.isEmpty()) {
            answer = co_await state->api().post(u"/api/clients"_s, body);
        } else {
            const QString path = clientPath(clientId);
            answer = co_await state->api().patch(path, body);
        }
        // Awaited before the selection and before `saved`, so that the new client can already be
        // in the cache when others look for it.
        if (state)
            co_await state->repository()->syncAll();
        // Only a newly created client becomes the selected one, by the id the server gave it.
        // Editing an existing client leaves the selection alone.
        if (state && clientId.isEmpty())
            state->selectedClientId()->select(answer[u"id"_s].toString());
        if (self) {
            // The flag is cleared before `saved`, so a listener that closes or restarts the editor
            // finds it idle.
            self->setSaving(false);
            Q_EMIT self->saved();
        }
        co_return;
    } catch (const ApiException &e) {
        if (self)
            Feedback::instance()->showNotice(e.message(), true);
    } catch (const std::exception &e) {
        reportUncaught(e);
    }
    // Reached only after a caught exception, since success returns above. The draft is kept and
    // `saved` is not emitted, so the user can try again.
    if (self)
        self->setSaving(false);
}

} // namespace corvanel
