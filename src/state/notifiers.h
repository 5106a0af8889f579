#pragma once

#include "core/latest_call.h"
#include "data/models.h"
#include "state/app_settings.h"

#include <QObject>
#include <QString>

#include <optional>

#include <qcoro/qcorotask.h>

namespace corvanel {

class AppState;

// Whether the user is signed in. It decides whether the event stream runs and where the router sends
// the user.
class AuthNotifier : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool signedIn READ signedIn NOTIFY statusChanged)

public:
    // Signed in when a refresh token was loaded and the settings read at start name a server; the
    // services then start right after the current step.
    explicit AuthNotifier(AppState &state);

    AuthStatus status() const { return m_status; }
    bool signedIn() const { return m_status == AuthStatus::SignedIn; }

    // Stores `server` (normalised) first, then signs in with the password, or creates the owner's
    // password when `setup` is true. Failures reach the caller and leave the state as it was; the
    // server address stays stored.
    QCoro::Task<> signIn(QString email, QString password, QString server, bool setup, QString timezone);
    // The browser sign-in has saved the tokens already.
    void signedInWithHandoff();
    // Stops the event stream, ends the session on the server (whatever it answers) and forgets this
    // user's cached data. Always ends signed out; a cache that could not be emptied is reported after.
    QCoro::Task<> signOut();
    // The server ended the session. Tokens and cache stay as they are.
    void signedOutRemotely();

Q_SIGNALS:
    void statusChanged();

private:
    void setStatus(AuthStatus status);
    void startServices();

    AppState &m_state;
    AuthStatus m_status = AuthStatus::SignedOut;
};

// The signed-in user. Signed out, it is a fixed owner with empty texts. Signed in, a copy kept in the
// cache is shown at once and refreshed from the server; without one the server is asked first.
class MeNotifier : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    // The message of a failed load; empty otherwise.
    Q_PROPERTY(QString error READ error NOTIFY changed)
    Q_PROPERTY(QString role READ role NOTIFY changed)
    Q_PROPERTY(QString name READ name NOTIFY changed)
    Q_PROPERTY(QString email READ email NOTIFY changed)
    Q_PROPERTY(QString workspaceName READ workspaceName NOTIFY changed)
    // Empty unless the user is a client login.
    Q_PROPERTY(QString clientId READ clientId NOTIFY changed)
    Q_PROPERTY(bool isPlatform READ isPlatform NOTIFY changed)
    // True only once the user is known to be a client login; false while loading or failed.
    Q_PROPERTY(bool isClient READ isClient NOTIFY changed)

public:
    explicit MeNotifier(AppState &state);

    // None while loading or after a failure.
    const std::optional<Me> &value() const { return m_value; }
    bool loading() const { return !m_value && m_error.isEmpty(); }
    const QString &error() const { return m_error; }
    QString role() const { return m_value ? m_value->role : QString(); }
    QString name() const { return m_value ? m_value->name : QString(); }
    QString email() const { return m_value ? m_value->email : QString(); }
    QString workspaceName() const { return m_value ? m_value->workspaceName : QString(); }
    QString clientId() const { return m_value ? m_value->clientId.value_or(QString()) : QString(); }
    bool isPlatform() const { return m_value && m_value->isPlatform; }
    bool isClient() const { return m_value && m_value->isClient(); }

    // Asks the server again after a change it holds (a renamed workspace); the user on show stays
    // until the answer replaces it.
    void reread();

Q_SIGNALS:
    void changed();

private:
    void rebuild();
    QCoro::Task<> load(LatestCall::Ticket ticket);
    QCoro::Task<> refresh(LatestCall::Ticket ticket);
    // GET the user and keep a copy in the cache, unless the sign-in state changed meanwhile.
    QCoro::Task<Me> fetch(LatestCall::Ticket ticket);
    void setValue(std::optional<Me> value, QString error);

    AppState &m_state;
    std::optional<Me> m_value;
    QString m_error;
    // Every rebuild starts a call; a load that is no longer the latest has been overtaken.
    LatestCall m_latest;
};

// The device's own settings: the server address and the theme, both kept in the cache.
class SettingsNotifier : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString serverUrl READ serverUrl NOTIFY changed)
    // "system", "light" or "dark".
    Q_PROPERTY(QString themeMode READ themeModeText NOTIFY changed)

public:
    SettingsNotifier(AppState &state, AppSettings initial);

    const AppSettings &value() const { return m_value; }
    QString serverUrl() const { return m_value.serverUrl; }
    ThemeMode themeMode() const { return m_value.themeMode; }
    QString themeModeText() const { return themeModeName(m_value.themeMode); }

    // Normalises the address, uses it for every later request and stores it.
    QCoro::Task<> setServer(QString server);
    QCoro::Task<> setTheme(ThemeMode mode);
    // The theme by its name; names of no mode are taken as "system".
    Q_INVOKABLE void chooseTheme(const QString &mode);

Q_SIGNALS:
    void changed();

private:
    AppState &m_state;
    AppSettings m_value;
};

// The client the user works with, or none for all clients. Survives restarts.
class SelectedClientNotifier : public QObject
{
    Q_OBJECT
    // Empty for all clients.
    Q_PROPERTY(QString clientId READ clientIdText NOTIFY changed)

public:
    // Starts with none and takes the stored choice once it has been read.
    explicit SelectedClientNotifier(AppState &state);

    const std::optional<QString> &id() const { return m_id; }
    QString clientIdText() const { return m_id.value_or(QString()); }

    // Stores the choice without waiting for the write; none is stored as the empty text.
    void select(const std::optional<QString> &id);
    // The empty text selects all clients.
    Q_INVOKABLE void selectId(const QString &id);

Q_SIGNALS:
    void changed();

private:
    QCoro::Task<> restore();

    AppState &m_state;
    std::optional<QString> m_id;
    // A choice made before the stored one was read wins over it.
    bool m_chosen = false;
};

// The post shown in the detail pane, or none. Not kept across restarts.
class SelectedPostNotifier : public QObject
{
    Q_OBJECT
    // Empty for none.
    Q_PROPERTY(QString postId READ postIdText WRITE setPostIdText NOTIFY changed)

public:
    using QObject::QObject;

    const std::optional<QString> &id() const { return m_id; }
    QString postIdText() const { return m_id.value_or(QString()); }
    void set(const std::optional<QString> &id);
    void setPostIdText(const QString &id);
    Q_INVOKABLE void clear() { set(std::nullopt); }

Q_SIGNALS:
    void changed();

private:
    std::optional<QString> m_id;
};

} // namespace corvanel
