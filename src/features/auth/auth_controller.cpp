/*
 * Runs the sign-in screen through its three steps: choosing a server, signing in, and waiting for
 * the browser. checkServer, signIn and startBrowserSignIn launch detached coroutines, which write
 * the controller's fields and announce them with `changed`; the texts and visibility getters are
 * worked out from those fields when read. checkServerTask has to answer first, because it learns
 * which form the password step shows. A browser sign-in is a shared Handoff that poll watches on a
 * timer and claim tries to complete. After a co_await, a coroutine tests its QPointer before it
 * touches members, since the screen may have been destroyed meanwhile.
 */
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
    // From here on the step is Password. The order matters: the browser button already rules out
    // setup, and setup has to be tested before the address, or a new server at the built-in
    // address would be greeted with "Welcome back".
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
    // replace edits in place, so it works on a copy and m_timezone keeps the form that is sent.
    // "America/New_York" reads "My time zone: America/New York".
    return u"My time zone: "_s + QString(m_timezone).replace(u'_', u' ');
}

bool AuthController::showsClerkButton() const
{
    // Setup outranks the browser: a server that reports both clerk and setupRequired gets the
    // create-password form. showsEmailField and showsMainButton negate this test, so neither
    // appears beside the browser button.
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
    return m_handoff ? m_handoff->handoff.code : QString();
}

QString AuthController::handoffCodeAccessibleName() const
{
    // Spaces between the characters make a screen reader spell the code: "AB12" becomes "A B 1 2".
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

void AuthController::enterStep(Step step)
{
    const bool moved = m_step != step;
    m_step = step;
    // `changed` first: a page that reacts to the new step then reads everything else updated.
    Q_EMIT changed();
    if (moved)
        Q_EMIT stepChanged();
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
        // The three flags are set before enterStep, whose `changed` makes the page read them. A
        // server with clerk opens on the browser button, and an earlier choice of the password is
        // dropped.
        m_setupRequired = status.setupRequired;
        m_clerk = status.clerk;
        m_usePassword = !status.clerk;
        enterStep(Step::Password);
    } catch (const ApiException &e) {
        // Status 0 stands for no answer at all, so it gets a text of its own; otherwise the
        // exception's message is shown.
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
    // Tested before setBusy(true), so this early return leaves no busy state behind. Outside setup
    // the confirm field is hidden and its content doesn't count.
    if (m_setupRequired && m_password != m_confirm) {
        setMessage(u"The passwords don't match."_s);
        co_return;
    }
    QPointer<AuthController> self(this);
    setBusy(true);
    setMessage({});
    try {
        // Setup shows no email field, so text left in m_email is not sent. The values are copied
        // so that edits made during the await don't reach the running request.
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
        const SignInHandoff started = co_await api.startHandoff();
        auto current = std::make_shared<Handoff>();
        current->handoff = started;
        if (!self)
            co_return;
        // An earlier sign-in that is still being polled is marked ended first; its poll holds its
        // own pointer to it, sees the flag and stops at the next tick.
        endHandoff();
        m_handoff = current;
        enterStep(Step::Waiting);
        m_opener(current->handoff.url);
        // Set before poll starts, which compares with it. 600 seconds at one tick every 2 seconds
        // gives roughly 300 tries.
        current->deadline = m_state.clock().now().addSecs(handoffDeadline.count());
        runDetached(poll(current));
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
        m_opener(m_handoff->handoff.url);
}

void AuthController::cancelWaiting()
{
    goBack();
}

void AuthController::switchSignInWay()
{
    m_usePassword = !m_usePassword;
    // Cleared directly, not through setMessage, so that one `changed` covers both the message and
    // the new way.
    m_message.clear();
    Q_EMIT changed();
}

void AuthController::useDifferentServer()
{
    m_message.clear();
    enterStep(Step::Server);
}

void AuthController::endHandoff()
{
    // Dropping the pointer isn't enough: poll and claim hold the Handoff too, and the flag is what
    // tells them it is over.
    if (m_handoff)
        m_handoff->ended = true;
    m_handoff.reset();
}

void AuthController::goBack(const QString &message)
{
    endHandoff();
    // Written before enterStep, whose `changed` announces it. The default empty text, as from
    // cancelWaiting, removes an old message.
    m_message = message;
    enterStep(Step::Password);
}

QCoro::Task<> AuthController::poll(std::shared_ptr<Handoff> current)
{
    QPointer<AuthController> self(this);
    Clock &clock = m_state.clock();
    for (;;) {
        co_await clock.sleepFor(pollInterval);
        if (!self || current->ended)
            co_return;
        if (clock.now() > current->deadline) {
            goBack(u"That took too long. Start again."_s);
            co_return;
        }
        if (!current->claiming)
            runDetached(claim(current));
    }
}

QCoro::Task<> AuthController::claim(std::shared_ptr<Handoff> current)
{
    QPointer<AuthController> self(this);
    // Both last as long as the program: a claim that lands after the screen has gone still finishes
    // the sign-in the person asked for.
    AppState &state = m_state;
    Clock &clock = state.clock();
    // Tokens that arrive after Cancel or after the deadline are not wanted: keeping them would leave a
    // live session on a device that shows "signed out", and sign the next start in without asking.
    const auto wanted = [current, &clock] { return !current->ended && clock.now() <= current->deadline; };
    // Set before the await, so a tick that comes while the request is running skips its claim.
    current->claiming = true;
    try {
        const bool claimed = co_await state.api().claimHandoff(current->handoff, wanted);
        current->claiming = false;
        if (claimed) {
            // Ends the handoff so that poll returns at its next tick. The sign-in goes through the
            // local `state`, not a member, as the controller may be gone by now.
            current->ended = true;
            state.auth()->signedInWithHandoff();
        }
    } catch (const ApiException &e) {
        // Cleared on failure too, or no later tick would claim again. A refusal with a status goes
        // through goBack, which ends the handoff and with it the polling.
        current->claiming = false;
        // No answer: the next tick asks again.
        if (self && !current->ended && e.status() != 0)
            goBack(e.message());
    } catch (const std::exception &) {
        // The server could not be reached: the next tick asks again.
        current->claiming = false;
    }
}

} // namespace corvanel
