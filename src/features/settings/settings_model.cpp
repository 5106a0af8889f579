/*
 * Backs the settings, team and sessions pages with data from the application state and the server.
 * Requests run as detached coroutines, so a model can be destroyed while one is waiting. Reads of
 * the defaults and the team therefore carry a LatestCall ticket, tested before the answer is
 * stored, while changes hold a QPointer and test it before they use the model again. After a
 * successful change the defaults or the team are read again rather than edited in place.
 */
#include "features/settings/settings_model.h"

#include "core/clock.h"
#include "core/debug_console.h"
#include "core/platform_info.h"
#include "core/widgets/feedback.h"
#include "data/api/api_client.h"
#include "data/api/token_store.h"
#include "data/repository.h"
#include "state/app_state.h"
#include "state/notifiers.h"
#include "state/router.h"
#include "state/server_info.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QJsonArray>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace corvanel {

namespace {

void showError(const QString &message)
{
    Feedback::instance()->showNotice(message, true);
}

} // namespace

// ---- SettingsModel

SettingsModel::SettingsModel(QObject *parent)
    : QObject(parent), m_state(AppState::current()), m_backup(m_state.api())
{
    // Connected before the fetch, so that a change signalled at once is not missed.
    ServerInfo &info = ServerInfo::of(m_state);
    connect(&info, &ServerInfo::changed, this, &SettingsModel::serverInfoChanged);
    info.fetch();
    // The signed-in user decides which sections exist, and through them whether the dry-run
    // warning shows and whether defaults are read, so all three are refreshed together.
    connect(m_state.me(), &MeNotifier::changed, this, [this] {
        Q_EMIT sectionsChanged();
        Q_EMIT serverInfoChanged();
        readDefaults();
    });
    connect(m_state.repository(), &Repository::onlineChanged, this, &SettingsModel::onlineChanged);
    connect(&m_state, &AppState::pendingCountChanged, this, &SettingsModel::pendingChanged);
    connect(&m_backup, &FileDownload::failed, this, &showError);
    // A user who is already known need not cause another change signal, so the first read starts
    // here.
    readDefaults();
}

settings::Sections SettingsModel::sections() const
{
    const MeNotifier &me = *m_state.me();
    return settings::sectionsFor(me.value().has_value(), me.role(), me.isPlatform());
}

bool SettingsModel::showsDryRun() const
{
    return sections().dryRunWarning && ServerInfo::of(m_state).dryRun();
}

QString SettingsModel::versionLine() const
{
    const PlatformInfo &platform = PlatformInfo::current();
    return settings::versionLine(platform.version, platform.device, ServerInfo::of(m_state).version());
}

QString SettingsModel::userTitle() const
{
    const MeNotifier &me = *m_state.me();
    // The email stands in for a missing name; userSubtitle is then empty, so the email does not
    // appear twice.
    return me.name().isEmpty() ? me.email() : me.name();
}

QString SettingsModel::userSubtitle() const
{
    const MeNotifier &me = *m_state.me();
    return me.name().isEmpty() ? QString() : me.email();
}

QString SettingsModel::zoneText() const
{
    // Empty until a read of the defaults has succeeded, and again once readDefaults has dropped
    // them.
    return m_defaults ? settings::zoneText(*m_defaults) : QString();
}

QString SettingsModel::digestText() const
{
    return m_defaults ? settings::digestText(m_defaults->value(u"digest_hour"_s)) : QString();
}

QString SettingsModel::retentionText() const
{
    return m_defaults ? settings::retentionText(m_defaults->value(u"retention_days"_s)) : QString();
}

bool SettingsModel::locationTracking() const
{
    return m_defaults && m_defaults->value(u"location_tracking"_s).toBool();
}

bool SettingsModel::online() const
{
    return m_state.repository()->isOnline();
}

QString SettingsModel::pendingText() const
{
    return settings::pendingText(m_state.pendingCount());
}

QString SettingsModel::signOutMessage() const
{
    return settings::signOutMessage(m_state.pendingCount());
}

void SettingsModel::readDefaults()
{
    // A client login has no server-side defaults; they are never asked for.
    if (!sections().defaults) {
        // Takes a new ticket without sending a request: a read still waiting becomes outdated and
        // cannot bring back the defaults dropped below.
        m_defaultsCall.start(this);
        if (m_defaults) {
            m_defaults.reset();
            Q_EMIT defaultsChanged();
        }
        return;
    }
    // Defaults already held stay visible while the new read runs.
    runDetached(loadDefaults(m_defaultsCall.start(this)));
}

QCoro::Task<> SettingsModel::loadDefaults(LatestCall::Ticket ticket)
{
    std::optional<QJsonObject> read;
    try {
        const QJsonValue answer = co_await m_state.api().get(u"/api/settings"_s);
        // An answer that is no object becomes an empty object, which still counts as read.
        read = answer.toObject();
    } catch (const ApiException &) {
        // The section keeps its skeleton; there is nothing to say.
    }
    // Tested before any member is touched. A failed read also ends here and leaves earlier
    // defaults as they were.
    if (!ticket || !read)
        co_return;
    m_defaults = read;
    Q_EMIT defaultsChanged();
}

void SettingsModel::patch(const QString &key, const QVariant &value)
{
    // Sends only the changed key: "retention_days" with 30 becomes {"retention_days": 30}.
    runDetached(sendPatch(QJsonObject{{key, QJsonValue::fromVariant(value)}}));
}

QCoro::Task<> SettingsModel::sendPatch(QJsonObject body)
{
    // Taken before the wait, because `this` may be gone when the coroutine resumes. The body is a
    // parameter by value for the same reason: the caller has returned by then.
    QPointer<SettingsModel> self(this);
    try {
        co_await m_state.api().patch(u"/api/settings"_s, body);
    } catch (const ApiException &e) {
        if (self)
            showError(e.message());
        co_return;
    }
    // Shows what the server now holds, which need not be the value sent.
    if (self)
        readDefaults();
}

void SettingsModel::backup()
{
    // A second request while a download runs does nothing, not even show the notice.
    if (m_backup.busy())
        return;
    Feedback::instance()->showNotice(u"Preparing backup…"_s);
    m_backup.start(u"/api/backup"_s, {}, settings::backupFileName(m_state.clock().now().toLocalTime()));
}

void SettingsModel::verify()
{
    runDetached(runVerify());
}

QCoro::Task<> SettingsModel::runVerify()
{
    QPointer<SettingsModel> self(this);
    QJsonObject answer;
    try {
        const QJsonValue reply = co_await m_state.api().post(u"/api/activity/verify"_s);
        answer = reply.toObject();
    } catch (const ApiException &e) {
        if (self)
            showError(e.message());
        co_return;
    }
    if (!self)
        co_return;
    // A log with a problem is still a successful reply, so it is told apart here and not in the
    // catch. A missing "ok" reads as false.
    if (answer.value(u"ok"_s).toBool()) {
        Feedback::instance()->showNotice(u"Activity log intact — %1 entries verified"_s.arg(
            answer.value(u"checked"_s).toInteger()));
    } else {
        // The id may come as a number or as text; toString() on a JSON number would give an empty
        // string.
        const QJsonValue bad = answer.value(u"first_bad_id"_s);
        showError(u"Problem found at entry %1: %2"_s.arg(
            bad.isDouble() ? QString::number(bad.toInteger()) : bad.toString(),
            answer.value(u"problem"_s).toString()));
    }
}

// The result says only whether the new password passed the local check and a request was started.
// The server's verdict comes later as a notice from sendPassword.
bool SettingsModel::changePassword(const QString &current, const QString &next)
{
    const QString problem = settings::passwordProblem(next);
    if (!problem.isEmpty()) {
        showError(problem);
        return false;
    }
    runDetached(sendPassword(current, next));
    return true;
}

QCoro::Task<> SettingsModel::sendPassword(QString current, QString next)
{
    // A reply that arrives after the model has gone is dropped without a notice.
    QPointer<SettingsModel> self(this);
    const QJsonObject body{{u"current_password"_s, current}, {u"new_password"_s, next}};
    QString error;
    try {
        co_await m_state.api().post(u"/api/auth/password"_s, body);
    } catch (const ApiException &e) {
        error = e.message();
    }
    if (!self)
        co_return;
    if (error.isEmpty())
        Feedback::instance()->showNotice(u"Password changed. Your other devices were signed out."_s);
    else
        showError(error);
}

void SettingsModel::syncNow()
{
    runDetached(m_state.repository()->syncAll());
}

void SettingsModel::signOut()
{
    runDetached(m_state.auth()->signOut());
}

void SettingsModel::openMyClient()
{
    m_state.router()->push(u"/settings/clients/"_s + m_state.me()->clientId());
}

// ---- TeamModel

TeamModel::TeamModel(QObject *parent) : QObject(parent), m_state(AppState::current())
{
    reload();
}

QString TeamModel::name() const
{
    return m_workspace ? m_workspace->value(u"name"_s).toString() : QString();
}

bool TeamModel::isOwner() const
{
    // False until the workspace has been read, so owner rights are not assumed while loading.
    return m_workspace && m_workspace->value(u"your_role"_s).toString() == u"owner"_s;
}

QVariantList TeamModel::members() const
{
    QVariantList list;
    if (!m_workspace)
        return list;
    for (const QJsonValue &value : m_workspace->value(u"members"_s).toArray()) {
        const settings::Member m = settings::memberFrom(value.toObject());
        list.append(QVariantMap{{u"id"_s, m.id}, {u"title"_s, m.title}, {u"subtitle"_s, m.subtitle},
                                {u"email"_s, m.email}});
    }
    return list;
}

void TeamModel::reload()
{
    // The new ticket outdates a load still waiting, so of two overlapping reloads only the later
    // one sets the team.
    runDetached(load(m_latest.start(this)));
}

QCoro::Task<> TeamModel::load(LatestCall::Ticket ticket)
{
    std::optional<QJsonObject> read;
    QString error;
    try {
        const QJsonValue answer = co_await m_state.api().get(u"/api/workspace"_s);
        read = answer.toObject();
    } catch (const ApiException &e) {
        error = e.message();
    }
    if (!ticket)
        co_return;
    // A failed re-read after a change keeps the team on show.
    if (read || !m_workspace) {
        // `read` is empty here only when no team was ever loaded; the failure and its message are
        // then kept. A later success clears both, as its error text is empty.
        m_workspace = read;
        m_failed = !read;
        m_error = error;
        Q_EMIT changed();
    }
}

void TeamModel::rename(const QString &answer)
{
    const QString name = settings::askAnswer(answer);
    // An empty answer sends nothing.
    if (!name.isEmpty())
        runDetached(actWithNotice("PATCH", u"/api/workspace"_s, {{u"name"_s, name}}, u"Renamed"_s));
}

void TeamModel::invite(const QString &answer)
{
    const QString email = settings::askAnswer(answer);
    if (!email.isEmpty())
        runDetached(inviteMember(email));
}

void TeamModel::remove(const QString &memberId, const QString &email)
{
    // The question may be answered after the model has gone, so the callback holds a guarded
    // pointer and its own copy of the id.
    QPointer<TeamModel> self(this);
    Feedback::instance()->confirmDestructive(
        u"Remove"_s, u"They are signed out everywhere and lose access to this workspace."_s,
        u"Remove "_s + email + u"?"_s, [self, memberId](bool confirmed) {
            if (confirmed && self)
                runDetached(self->actWithNotice("DELETE", u"/api/workspace/members/"_s + memberId, {}, u"Removed"_s));
        });
}

// Sends one change and gives the server's answer, or nothing when the request failed or the model
// has gone. Callers show their success notice only on an answer.
QCoro::Task<std::optional<QJsonObject>> TeamModel::act(QByteArray verb, QString path, QJsonObject body)
{
    QPointer<TeamModel> self(this);
    // Held apart from the model, because it is used after the wait and before `self` is tested.
    AppState &state = m_state;
    QJsonValue answer;
    try {
        // A verb other than "PATCH" or "POST" is sent as a deletion, and the body is then ignored.
        if (verb == "PATCH")
            answer = co_await state.api().patch(path, body);
        else if (verb == "POST")
            answer = co_await state.api().post(path, body);
        else
            answer = co_await state.api().deleteResource(path);
    } catch (const ApiException &e) {
        if (self)
            showError(e.message());
        co_return std::nullopt;
    }
    // The signed-in user carries the workspace's name, so it is read again with the team.
    state.me()->reread();
    if (!self)
        co_return std::nullopt;
    reload();
    // A reply without an object gives an empty object, not nullopt, so a deletion with no content
    // still counts as done.
    co_return answer.toObject();
}

QCoro::Task<> TeamModel::actWithNotice(QByteArray verb, QString path, QJsonObject body, QString success)
{
    // No member is used after this wait, so the model may go in the meantime.
    const std::optional<QJsonObject> answer = co_await act(verb, path, body);
    if (answer)
        Feedback::instance()->showNotice(success);
}

QCoro::Task<> TeamModel::inviteMember(QString email)
{
    const QJsonObject body{{u"email"_s, email}, {u"role"_s, u"member"_s}};
    const std::optional<QJsonObject> answer = co_await act("POST", u"/api/workspace/members"_s, body);
    if (!answer)
        co_return;
    const QString message = u"Invited. Ask them to sign in with "_s + email + u"."_s;
    // The server may hand out a one-time invitation page rather than mail it; the owner passes it on.
    const QString link = answer->value(u"invite_url"_s).toString();
    // A missing link reads as empty and gives the plain notice. Otherwise the action keeps its own
    // copy of the link, since it may be pressed long after this coroutine has ended.
    if (link.isEmpty())
        Feedback::instance()->showNotice(message);
    else
        Feedback::instance()->showNotice(message, u"Copy link"_s,
                                         [link] { QGuiApplication::clipboard()->setText(link); });
}

// ---- SessionsModel

SessionsModel::SessionsModel(QObject *parent) : ServerList(parent), m_state(AppState::current())
{
    reload();
}

bool SessionsModel::hasEnded() const
{
    // False for an empty list.
    return std::any_of(rows().cbegin(), rows().cend(), [](const settings::SessionRow &row) { return !row.open; });
}

QCoro::Task<SessionsModel::Page> SessionsModel::fetchPage(QString)
{
    // The state is bound before the wait, so that nothing after it goes through `this`.
    AppState &state = m_state;
    const QString current = state.tokens().sessionId().value_or(QString());
    const QJsonValue answer = co_await state.api().get(u"/api/auth/sessions"_s);
    // The argument is ignored: one request brings the sessions, and the second field of the page
    // stays empty.
    co_return Page{settings::sessionRows(answer.toArray(), current, state.clock().now()), {}};
}

void SessionsModel::signOut(const QString &sessionId)
{
    runDetached(endSession(sessionId));
}

QCoro::Task<> SessionsModel::endSession(QString sessionId)
{
    QPointer<SessionsModel> self(this);
    // A failure is not this page's to report: it reaches the program's handler and the list stays.
    co_await m_state.api().deleteResource(u"/api/auth/sessions/"_s + sessionId);
    // Reached only when the deletion succeeded, since an exception leaves the coroutine at the
    // wait above.
    if (self)
        invalidate();
}

} // namespace corvanel
