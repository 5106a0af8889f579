/*
 * Holds the sign-in state, the user, the settings and the selections, and signals their changes.
 * The sign-in state leads: signing in starts live events and a full sync, and its signal makes the
 * user load again, from the cache first and then from the server. The user, the settings and the
 * selected client are also written to the cache, while the selected post stays in memory. Code
 * after a co_await may resume when its object has gone or its call is outdated, hence the QPointer
 * and ticket checks.
 */
#include "state/notifiers.h"

#include "core/debug_console.h"
#include "data/api/api_client.h"
#include "data/api/live_events.h"
#include "data/api/server_url.h"
#include "data/api/token_store.h"
#include "data/cache/app_db.h"
#include "data/repository.h"
#include "state/app_state.h"

#include <QJsonDocument>
#include <QPointer>
#include <QTimer>

#include <exception>

using namespace Qt::StringLiterals;

namespace corvanel {

namespace {

const QString meKey = u"me"_s;
const QString selectedClientKey = u"selected_client"_s;

// Runs `fn` on the event loop after the current step, unless `context` has gone by then.
template <typename Fn> void afterThisStep(QObject *context, Fn fn)
{
    QTimer::singleShot(0, context, std::move(fn));
}

} // namespace

// ---- AuthNotifier

AuthNotifier::AuthNotifier(AppState &state) : m_state(state)
{
    if (m_state.tokens().refreshToken() && !m_state.initialSettings().serverUrl.isEmpty()) {
        m_status = AuthStatus::SignedIn;
        // The state is still making this object here, so the services, which are reached through
        // that state, start one step later.
        afterThisStep(this, [this] { startServices(); });
    }
}

void AuthNotifier::setStatus(AuthStatus status)
{
    if (m_status == status)
        return;
    m_status = status;
    Q_EMIT statusChanged();
}

void AuthNotifier::startServices()
{
    // The session may have ended between the constructor and the delayed call.
    if (!signedIn())
        return;
    m_state.live().start();
    runDetached(m_state.repository()->syncAll());
}

QCoro::Task<> AuthNotifier::signIn(QString email, QString password, QString server, bool setup,
                                   QString timezone)
{
    QPointer<AuthNotifier> self(this);
    ApiClient &api = m_state.api();
    // The server comes first because it sets the base URL that the sign-in request uses. If either
    // step throws, the status stays as it was and the caller gets the exception.
    co_await m_state.settings()->setServer(server);
    co_await api.signIn(email, password, setup, timezone);
    if (!self)
        co_return;
    // The status must change first, as startServices does nothing while signed out.
    setStatus(AuthStatus::SignedIn);
    startServices();
}

void AuthNotifier::signedInWithHandoff()
{
    setStatus(AuthStatus::SignedIn);
    startServices();
}

QCoro::Task<> AuthNotifier::signOut()
{
    QPointer<AuthNotifier> self(this);
    // Taken before the waits, so that the wipe goes ahead without reading a member of an object
    // that may have gone.
    AppDb &db = m_state.db();
    m_state.live().stop();
    co_await m_state.api().signOut();
    std::exception_ptr wipeFailure;
    try {
        co_await db.wipe();
    } catch (...) {
        // Kept and thrown again only after the status has changed, so a failed wipe does not leave
        // the views signed in.
        wipeFailure = std::current_exception();
    }
    if (self)
        setStatus(AuthStatus::SignedOut);
    if (wipeFailure)
        std::rethrow_exception(wipeFailure);
}

void AuthNotifier::signedOutRemotely()
{
    if (m_status == AuthStatus::SignedOut)
        return;
    // Unlike signOut, this makes no server call and leaves the cache as it is.
    m_state.live().stop();
    setStatus(AuthStatus::SignedOut);
}

// ---- MeNotifier

MeNotifier::MeNotifier(AppState &state) : m_state(state)
{
    connect(m_state.auth(), &AuthNotifier::statusChanged, this, &MeNotifier::rebuild);
    rebuild();
}

void MeNotifier::setValue(std::optional<Me> value, QString error)
{
    if (m_value == value && m_error == error)
        return;
    m_value = std::move(value);
    m_error = std::move(error);
    Q_EMIT changed();
}

void MeNotifier::rebuild()
{
    // A new ticket outdates a load or refresh still running for the previous status, so its answer
    // is dropped.
    const LatestCall::Ticket ticket = m_latest.start(this);
    if (!m_state.auth()->signedIn()) {
        // Signed out is a known answer, an empty user. No value means the user is still loading,
        // or could not be loaded when there is an error text.
        setValue(Me{}, QString());
        return;
    }
    setValue(std::nullopt, QString());
    runDetached(load(ticket));
}

void MeNotifier::reread()
{
    if (!m_state.auth()->signedIn())
        return;
    runDetached(refresh(m_latest.start(this)));
}

QCoro::Task<> MeNotifier::load(LatestCall::Ticket ticket)
{
    std::optional<Me> cached;
    try {
        const std::optional<QString> stored = co_await m_state.db().getKv(meKey);
        if (stored) {
            const QJsonDocument doc = QJsonDocument::fromJson(stored->toUtf8());
            if (doc.isObject())
                cached = Me::fromJson(doc.object());
        }
    } catch (const std::exception &) {
        // An unreadable copy is as good as none: ask the server.
    }
    if (!ticket)
        co_return;
    if (cached) {
        setValue(cached, QString());
        // The refresh reuses this ticket, so a status change before it runs or answers outdates it
        // too.
        afterThisStep(this, [this, ticket] { runDetached(refresh(ticket)); });
        co_return;
    }
    try {
        const Me me = co_await fetch(ticket);
        if (ticket)
            setValue(me, QString());
    } catch (const ApiException &e) {
        if (ticket)
            setValue(std::nullopt, e.message());
    } catch (...) {
        if (ticket)
            setValue(std::nullopt, describeError(std::current_exception()));
    }
}

QCoro::Task<> MeNotifier::refresh(LatestCall::Ticket ticket)
{
    try {
        const Me me = co_await fetch(ticket);
        if (ticket)
            setValue(me, QString());
    } catch (const std::exception &) {
        // The cached user stays until the server can be asked again.
    }
}

QCoro::Task<Me> MeNotifier::fetch(LatestCall::Ticket ticket)
{
    AppDb &db = m_state.db();
    const QString path = u"/api/auth/me"_s;
    const QJsonValue answer = co_await m_state.api().get(path);
    const Me me = Me::fromJson(answer.toObject());
    // A user fetched for a session that has ended since must not be kept for the next one.
    if (ticket) {
        const QString json = QString::fromUtf8(QJsonDocument(me.toJson()).toJson(QJsonDocument::Compact));
        co_await db.setKv(meKey, json);
    }
    // Returned even when the ticket no longer holds; callers test it again, since the session can
    // also end during the write above.
    co_return me;
}

// ---- SettingsNotifier

SettingsNotifier::SettingsNotifier(AppState &state, AppSettings initial)
    : m_state(state), m_value(std::move(initial))
{}

QCoro::Task<> SettingsNotifier::setServer(QString server)
{
    AppDb &db = m_state.db();
    const QString url = normalizeServerUrl(server);
    if (m_value.serverUrl != url) {
        // The new address is in force before it is stored, so a failed write reaches the caller
        // but does not undo it for this run.
        m_value.serverUrl = url;
        Q_EMIT changed();
    }
    m_state.api().setBaseUrl(url);
    const QString key = u"server_url"_s;
    co_await db.setKv(key, url);
}

QCoro::Task<> SettingsNotifier::setTheme(ThemeMode mode)
{
    AppDb &db = m_state.db();
    if (m_value.themeMode != mode) {
        m_value.themeMode = mode;
        Q_EMIT changed();
    }
    const QString key = u"theme"_s;
    const QString name = themeModeName(mode);
    co_await db.setKv(key, name);
}

void SettingsNotifier::chooseTheme(const QString &mode)
{
    runDetached(setTheme(themeModeFromName(mode)));
}

// ---- SelectedClientNotifier

SelectedClientNotifier::SelectedClientNotifier(AppState &state) : m_state(state)
{
    runDetached(restore());
}

QCoro::Task<> SelectedClientNotifier::restore()
{
    QPointer<SelectedClientNotifier> self(this);
    const std::optional<QString> stored = co_await m_state.db().getKv(selectedClientKey);
    // A choice made during the read wins: with "a" stored and "b" selected meanwhile, "b" stays.
    if (!self || m_chosen || !stored || stored->isEmpty())
        co_return;
    m_id = stored;
    Q_EMIT changed();
}

void SelectedClientNotifier::select(const std::optional<QString> &id)
{
    // Set even when the id is unchanged, so that choosing no client before restore has finished is
    // not undone by the stored id.
    m_chosen = true;
    if (m_id != id) {
        m_id = id;
        Q_EMIT changed();
    }
    // No selection is stored as empty text, which restore takes as nothing to restore.
    runDetached(m_state.db().setKv(selectedClientKey, id.value_or(QString())));
}

void SelectedClientNotifier::selectId(const QString &id)
{
    select(id.isEmpty() ? std::nullopt : std::optional<QString>(id));
}

// ---- SelectedPostNotifier

void SelectedPostNotifier::set(const std::optional<QString> &id)
{
    if (m_id == id)
        return;
    m_id = id;
    Q_EMIT changed();
}

void SelectedPostNotifier::setPostIdText(const QString &id)
{
    set(id.isEmpty() ? std::nullopt : std::optional<QString>(id));
}

} // namespace corvanel
