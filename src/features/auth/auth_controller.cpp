#include "features/auth/auth_controller.h"

#include "build_config.h"
#include "core/clock.h"
#include "core/debug_console.h"
#include "core/sign_in_window.h"
#include "state/app_state.h"
#include "state/notifiers.h"

#include <QPointer>
#include <QUrl>

using namespace Qt::StringLiterals;

namespace corvanel {

namespace {

QString fromBuild(const char16_t *text)
{
    return QString::fromUtf16(text);
}

} // namespace

AuthController::AuthController(QObject *parent) : AuthController(AppState::current(), &SignInWindow::open, parent)
{}

AuthController::AuthController(AppState &state, Opener opener, QObject *parent)
    : QObject(parent), m_state(state), m_opener(std::move(opener))
{
    m_server = m_state.settings()->serverUrl();
    if (m_server.isEmpty())
        m_server = fromBuild(build::defaultServer);
}

AuthController::~AuthController() = default;

QString AuthController::title() const
{
    switch (m_step) {
    case Step::Server:
        return u"Welcome to Corvanel"_s;
    case Step::Password:
        return m_setupRequired ? u"Create your password"_s : u"Sign in"_s;
    case Step::Waiting:
        break;
    }
    return u"Almost there"_s;
}

QString AuthController::subtitle() const
{
    if (m_step == Step::Server)
        return u"Enter the address of your Corvanel server."_s;
    if (m_step == Step::Waiting)
        return u"One more step in your browser."_s;
    if (showsClerkButton())
        return u"New here? The same button creates your account."_s;
    if (m_setupRequired)
        return u"This server is new. Choose a password only you know, at least 12 characters."_s;
    if (m_server == fromBuild(build::defaultServer))
        return u"Welcome back. Your day is ready."_s;
    return m_server;
}

void AuthController::setServer(const QString &server)
{
    if (m_server == server)
        return;
    m_server = server;
    Q_EMIT serverChanged();
    // The subtitle of the password step shows the address.
    Q_EMIT changed();
}

void AuthController::setEmail(const QString &email)
{
    if (m_email == email)
        return;
    m_email = email;
    Q_EMIT fieldsChanged();
}

void AuthController::setPassword(const QString &password)
{
    if (m_password == password)
        return;
    m_password = password;
    Q_EMIT fieldsChanged();
}

void AuthController::setConfirmPassword(const QString &confirm)
{
    if (m_confirm == confirm)
        return;
    m_confirm = confirm;
    Q_EMIT fieldsChanged();
}

void AuthController::setTimezone(const QString &zone)
{
    if (zone.isEmpty() || m_timezone == zone)
        return;
    m_timezone = zone;
    Q_EMIT changed();
}

QString AuthController::timezoneText() const
{
    return u"My time zone: "_s + QString(m_timezone).replace(u'_', u' ');
}

bool AuthController::showsClerkButton() const
{
    return m_step == Step::Password && m_clerk && !m_setupRequired && !m_usePassword;
}

bool AuthController::showsEmailField() const
{
    return m_step == Step::Password && !showsClerkButton() && !m_setupRequired;
}

bool AuthController::showsSetupFields() const
{
    return m_step == Step::Password && m_setupRequired;
}

bool AuthController::showsMainButton() const
{
    return m_step != Step::Waiting && !showsClerkButton();
}

QString AuthController::mainButtonText() const
{
    if (m_step == Step::Server)
        return u"Continue"_s;
    return m_setupRequired ? u"Create password"_s : u"Sign in"_s;
}

QString AuthController::switchButtonText() const
{
    if (m_step != Step::Password || !m_clerk || m_setupRequired)
        return {};
    return m_usePassword ? u"Continue with email or Google instead"_s : u"Sign in with a password"_s;
}

QString AuthController::handoffCode() const
{
    return m_handoff ? m_handoff->code : QString();
}

QString AuthController::handoffCodeAccessibleName() const
{
    QStringList characters;
    for (const QChar c : handoffCode())
        characters.append(QString(c));
    return u"Your code: "_s + characters.join(u' ');
}

QString AuthController::exampleServer()
{
    return fromBuild(build::exampleServer);
}

QString AuthController::websiteHost()
{
    return QUrl(websiteUrl()).host();
}

QString AuthController::websiteUrl()
{
    return fromBuild(build::website);
}

QString AuthController::privacyUrl()
{
    return QUrl(websiteUrl()).resolved(QUrl(u"/privacy/"_s)).toString();
}

QString AuthController::termsUrl()
{
    return QUrl(websiteUrl()).resolved(QUrl(u"/terms/"_s)).toString();
}

void AuthController::setBusy(bool busy)
{
    if (m_busy == busy)
        return;
    m_busy = busy;
    Q_EMIT changed();
}

void AuthController::setMessage(const QString &message)
{
    if (m_message == message)
        return;
    m_message = message;
    Q_EMIT changed();
}

void AuthController::setStep(Step step)
{
    if (m_step == step)
        return;
    m_step = step;
    Q_EMIT changed();
}

void AuthController::shown()
{
    if (m_shown)
        return;
    m_shown = true;
    if (m_server.startsWith(u"http"_s) && m_server.size() > 8)
        checkServer();
}

void AuthController::submit()
{
    if (m_step == Step::Server)
        checkServer();
    else if (m_step == Step::Password)
        signIn();
}

void AuthController::checkServer()
{
    runDetached(checkServerTask());
}

void AuthController::signIn()
{
    runDetached(signInTask());
}

void AuthController::startBrowserSignIn()
{
    runDetached(browserSignInTask());
}

QCoro::Task<> AuthController::checkServerTask()
{
    QPointer<AuthController> self(this);
    setBusy(true);
    setMessage({});
    ApiClient &api = m_state.api();
    try {
        const QString typed = m_server;
        co_await m_state.settings()->setServer(typed);
        if (!self)
            co_return;
        setServer(m_state.settings()->serverUrl());
        const ServerAuthStatus status = co_await api.authStatus();
        if (!self)
            co_return;
        m_setupRequired = status.setupRequired;
        m_clerk = status.clerk;
        m_usePassword = !status.clerk;
        m_step = Step::Password;
        Q_EMIT changed();
    } catch (const ApiException &e) {
        if (self)
            setMessage(e.status() != 0
                           ? e.message()
                           : u"Can't reach that server. Check the address and that it's running."_s);
    } catch (...) {
        if (self)
            setMessage(u"That doesn't look like a server address. Example: "_s + exampleServer());
    }
    if (self)
        setBusy(false);
}

QCoro::Task<> AuthController::signInTask()
{
    if (m_setupRequired && m_password != m_confirm) {
        setMessage(u"The passwords don't match."_s);
        co_return;
    }
    QPointer<AuthController> self(this);
    setBusy(true);
    setMessage({});
    try {
        const QString email = m_setupRequired ? QString() : m_email;
        const QString password = m_password;
        const QString server = m_server;
        const bool setup = m_setupRequired;
        const QString zone = m_timezone;
        co_await m_state.auth()->signIn(email, password, server, setup, zone);
    } catch (const ApiException &e) {
        if (self)
            setMessage(e.message());
    } catch (...) {
        if (self)
            setMessage(u"Something went wrong on this device while signing in. Please try again."_s);
    }
    if (self)
        setBusy(false);
}

QCoro::Task<> AuthController::browserSignInTask()
{
    QPointer<AuthController> self(this);
    setBusy(true);
    setMessage({});
    ApiClient &api = m_state.api();
    try {
        const SignInHandoff handoff = co_await api.startHandoff();
        if (!self)
            co_return;
        m_handoff = handoff;
        m_step = Step::Waiting;
        Q_EMIT changed();
        m_opener(handoff.url);
        m_deadline = m_state.clock().now().addSecs(handoffDeadline.count());
        cancelPoll();
        runDetached(poll(m_pollId, handoff));
    } catch (const ApiException &e) {
        if (self)
            setMessage(e.message());
    } catch (...) {
        if (self)
            setBusy(false);
        throw;
    }
    if (self)
        setBusy(false);
}

void AuthController::openSignInPageAgain()
{
    if (m_handoff)
        m_opener(m_handoff->url);
}

void AuthController::cancelWaiting()
{
    goBack();
}

void AuthController::switchSignInWay()
{
    m_usePassword = !m_usePassword;
    m_message.clear();
    Q_EMIT changed();
}

void AuthController::useDifferentServer()
{
    m_step = Step::Server;
    m_message.clear();
    Q_EMIT changed();
}

void AuthController::cancelPoll()
{
    ++m_pollId;
    m_claiming = false;
}

void AuthController::goBack(const QString &message)
{
    cancelPoll();
    m_handoff.reset();
    m_step = Step::Password;
    m_message = message;
    Q_EMIT changed();
}

QCoro::Task<> AuthController::poll(quint64 pollId, SignInHandoff handoff)
{
    QPointer<AuthController> self(this);
    Clock &clock = m_state.clock();
    for (;;) {
        co_await clock.sleepFor(pollInterval);
        if (!self || !polling(pollId) || m_handoff->id != handoff.id)
            co_return;
        if (clock.now() > m_deadline) {
            goBack(u"That took too long. Start again."_s);
            co_return;
        }
        // A claim can take longer than a tick; the next one waits for it rather than overlapping it.
        if (!m_claiming)
            runDetached(claim(pollId, handoff));
    }
}

QCoro::Task<> AuthController::claim(quint64 pollId, SignInHandoff handoff)
{
    QPointer<AuthController> self(this);
    ApiClient &api = m_state.api();
    m_claiming = true;
    try {
        const bool claimed = co_await api.claimHandoff(handoff);
        if (!self || !polling(pollId))
            co_return;
        m_claiming = false;
        if (claimed) {
            cancelPoll();
            m_state.auth()->signedInWithHandoff();
        }
    } catch (const ApiException &e) {
        if (!self || !polling(pollId))
            co_return;
        m_claiming = false;
        // No answer: the next tick asks again.
        if (e.status() != 0)
            goBack(e.message());
    } catch (const std::exception &) {
        // The server could not be reached: the next tick asks again.
        if (self && polling(pollId))
            m_claiming = false;
    }
}

} // namespace corvanel
