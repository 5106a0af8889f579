#pragma once

#include "core/presence_tracker.h"
#include "data/cache/app_db.h"
#include "data/models.h"
#include "state/app_settings.h"
#include "state/record_models.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>

namespace corvanel {

class AccountListModel;
class ApiClient;
class AppDb;
class AuthNotifier;
class ClientListModel;
class ClientsWatch;
class Clock;
class LiveEvents;
class MeNotifier;
class Navigator;
class Repository;
class Router;
class SelectedClientNotifier;
class SelectedPostNotifier;
class SettingsNotifier;
class TokenStore;
class UploadManager;
class WatchBase;
template <typename T> class Watch;

// Values shared by key: equal keys get the same value, which lives as long as someone holds it.
template <typename Key, typename Value> class Family
{
public:
    std::shared_ptr<Value> get(const Key &key, const std::function<std::shared_ptr<Value>()> &make)
    {
        if (auto held = m_entries.value(key).lock())
            return held;
        m_entries.removeIf([](const auto &entry) { return entry.value().expired(); });
        std::shared_ptr<Value> made = make();
        m_entries.insert(key, made);
        return made;
    }

    // How many values are held right now.
    qsizetype liveCount() const
    {
        return std::count_if(m_entries.cbegin(), m_entries.cend(),
                             [](const auto &w) { return !w.expired(); });
    }

private:
    QHash<Key, std::weak_ptr<Value>> m_entries;
};

// The application's shared state: the services (created on first use and kept until the program
// ends), the sign-in state, the signed-in user, the settings, the selected client and post, and the
// lists and lookups screens read. Screens watch it and own everything else themselves.
//
// Made once by main with the opened cache, the token store and the settings read at start.
class AppState : public QObject
{
    Q_OBJECT
    Q_MOC_INCLUDE("data/repository.h")
    Q_MOC_INCLUDE("data/uploads.h")
    Q_MOC_INCLUDE("state/notifiers.h")
    Q_MOC_INCLUDE("state/router.h")
    Q_MOC_INCLUDE("state/navigator.h")
    Q_PROPERTY(corvanel::AuthNotifier *auth READ auth CONSTANT)
    Q_PROPERTY(corvanel::MeNotifier *me READ me CONSTANT)
    Q_PROPERTY(corvanel::SettingsNotifier *settings READ settings CONSTANT)
    Q_PROPERTY(corvanel::SelectedClientNotifier *selectedClientId READ selectedClientId CONSTANT)
    Q_PROPERTY(corvanel::SelectedPostNotifier *selectedPostId READ selectedPostId CONSTANT)
    Q_PROPERTY(corvanel::Router *router READ router CONSTANT)
    Q_PROPERTY(corvanel::Navigator *navigator READ navigator CONSTANT)
    Q_PROPERTY(corvanel::Repository *repository READ repository CONSTANT)
    Q_PROPERTY(corvanel::UploadManager *uploads READ uploads CONSTANT)
    // All cached clients by name, archived ones too.
    Q_PROPERTY(corvanel::ClientListModel *clients READ clients CONSTANT)
    // The clients that are not archived, by name.
    Q_PROPERTY(corvanel::ClientListModel *activeClients READ activeClients CONSTANT)
    // The selected client; not valid when none is selected or it is not cached.
    Q_PROPERTY(corvanel::ClientView selectedClient READ selectedClient NOTIFY selectedClientChanged)
    // Changes waiting in the outbox.
    Q_PROPERTY(int pendingCount READ pendingCount NOTIFY pendingCountChanged)

public:
    AppState(AppDb &db, TokenStore &tokens, AppSettings initial, Clock &clock, QObject *parent = nullptr);
    ~AppState() override;

    // The one made by main (or by a test), which every view and view model reads its services from.
    // Ends the program with a message when there is none: a view made without the state it shows
    // is a fault of the program, never a state to carry on in.
    static AppState &current();

    AppDb &db() const { return m_db; }
    TokenStore &tokens() const { return m_tokens; }
    const AppSettings &initialSettings() const { return m_initial; }
    Clock &clock() const { return m_clock; }

    ApiClient &api();
    LiveEvents &live();
    Repository *repository();
    UploadManager *uploads();
    Router *router();
    // Opens sheets and pages for any screen; the shell answers it.
    Navigator *navigator();

    AuthNotifier *auth();
    MeNotifier *me();
    SettingsNotifier *settings();
    SelectedClientNotifier *selectedClientId();
    SelectedPostNotifier *selectedPostId();

    ClientListModel *clients();
    ClientListModel *activeClients();
    ClientView selectedClient();
    int pendingCount();

    // The cached accounts, in cache order.
    const QList<Account> &accounts();
    // Lookups in the cached lists; none when the id is unknown or the list has not loaded yet.
    std::optional<Client> clientById(const QString &id);
    std::optional<Account> accountById(const QString &id);
    Q_INVOKABLE corvanel::ClientView clientView(const QString &id);
    Q_INVOKABLE corvanel::AccountView accountView(const QString &id);

    // The watched posts of a query; equal queries share one watch, which ends with its last holder.
    std::shared_ptr<Watch<QList<Post>>> posts(const PostQuery &query);
    // The watched cached post with this id, shared the same way.
    std::shared_ptr<Watch<std::optional<Post>>> post(const QString &id);
    qsizetype watchedPostQueries() const { return m_postsFamily.liveCount(); }


Q_SIGNALS:
    void selectedClientChanged();
    void pendingCountChanged();
    // The cached accounts changed.
    void accountsChanged();

private:
    void watchClients();
    void watchAccounts();
    void refreshSelectedClient();

    AppDb &m_db;
    TokenStore &m_tokens;
    const AppSettings m_initial;
    Clock &m_clock;

    // Declared so that everything is destroyed before what it uses. Each QObject also has this state as
    // its parent, so that the views treat it as owned here.
    std::unique_ptr<ApiClient> m_api;
    std::unique_ptr<LiveEvents> m_live;
    std::unique_ptr<Repository> m_repository;
    std::unique_ptr<UploadManager> m_uploads;
    std::unique_ptr<AuthNotifier> m_auth;
    std::unique_ptr<Router> m_router;
    std::unique_ptr<Navigator> m_navigator;
    std::unique_ptr<MeNotifier> m_me;
    std::unique_ptr<SettingsNotifier> m_settings;
    std::unique_ptr<SelectedClientNotifier> m_selectedClient;
    std::unique_ptr<SelectedPostNotifier> m_selectedPost;

    std::unique_ptr<ClientsWatch> m_clientsWatch;
    std::unique_ptr<ClientListModel> m_clients;
    std::unique_ptr<ClientListModel> m_activeClients;
    ClientView m_selectedClientView;
    std::unique_ptr<Watch<QList<Account>>> m_accountsWatch;
    std::unique_ptr<Watch<int>> m_pendingWatch;

    Family<PostQuery, Watch<QList<Post>>> m_postsFamily;
    Family<QString, Watch<std::optional<Post>>> m_postFamily;
};

// Which posts a query lists, as the cache reads it.
PostsFilter filterFor(const PostQuery &query);

// The presence tracker on this state: it beats while signed in, through the API client, and refreshes
// through the repository.
PresenceTracker::Hooks presenceHooks(AppState &state);

} // namespace corvanel
