/*
 * Lets staff invite, re-invite and turn off the people who sign in for a client, and serves the
 * public page where an invited person picks a password. An invitation creates the user without a
 * usable password and returns a link whose token is stored only as a digest. Opening the link
 * shows a form, and submitting it uses up the invitation and stores the password, after which the
 * person signs in through Auth. Renewing or turning off a login voids its open links, so at most
 * the newest link works.
 */
#include "server/client_users.h"

#include "core/clock.h"
#include "server/activity.h"
#include "server/auth.h"
#include "server/pages.h"
#include "server/router.h"
#include "server/secrets.h"
#include "server/store.h"
#include "server/tables.h"

#include <QJsonArray>
#include <QRegularExpression>
#include <QSqlQuery>

using namespace Qt::StringLiterals;

namespace corvanel::server {

namespace {

// 604,800,000 ms, or seven days, added to the time the link is made.
constexpr qint64 inviteLifetimeMs = qint64(7) * 24 * 3600 * 1000;
constexpr int maxName = 120;

// The minlength in the form only spares a round trip; choosePassword checks the length again. The
// hidden e-mail field is there so password managers save the password under the right name, and
// the server doesn't read it back.
QString passwordForm(const QString &page, const QString &email, const QString &error)
{
    QString body = u"<p>Choose a password for <b>%1</b>. Then sign in to the Corvanel app with this e-mail "
                   "and password.</p>"_s.arg(escaped(email));
    if (!error.isEmpty())
        body += u"<p class=\"error\">%1</p>"_s.arg(escaped(error));
    // Passing all three values in one arg call replaces the markers in a single pass. An e-mail
    // may contain text like %1, and chained calls could fill that in by mistake.
    body += uR"(<form method="post" action="%1">%2
<input type="email" name="email" value="%3" autocomplete="username" hidden readonly>
<label for="password">Password (at least 12 characters)</label>
<input id="password" name="password" type="password" autocomplete="new-password" minlength="12" required>
<label for="confirm">Confirm password</label>
<input id="confirm" name="confirm" type="password" autocomplete="new-password" minlength="12" required>
<button type="submit">Set password</button>
</form>)"_s.arg(escaped(page), formTokenField(page), escaped(email));
    return htmlPage(u"Choose your password"_s, u"Choose your password"_s, body);
}

} // namespace

ClientUsersApi::ClientUsersApi(Store &store, Tables &tables, Clock &clock, Auth &auth, ActivityLog &activity)
    : m_store(store), m_tables(tables), m_clock(clock), m_auth(auth), m_activity(activity)
{}

qint64 ClientUsersApi::now() const
{
    return m_clock.now().toMSecsSinceEpoch();
}

void ClientUsersApi::registerRoutes(Router &router)
{
    using M = QHttpServerRequest::Method;
    auto bind = [this](Reply (ClientUsersApi::*fn)(Request &)) {
        return [this, fn](Request &r) {
            return (this->*fn)(r);
        };
    };
    router.add(M::Get, u"/api/clients/{id}/users"_s, Access::Staff, bind(&ClientUsersApi::list));
    router.add(M::Post, u"/api/clients/{id}/users"_s, Access::Staff, bind(&ClientUsersApi::invite));
    router.add(M::Post, u"/api/users/{id}/invite"_s, Access::Staff, bind(&ClientUsersApi::reinvite));
    router.add(M::Delete, u"/api/users/{id}"_s, Access::Staff, bind(&ClientUsersApi::turnOff));
    router.add(M::Get, u"/invite/{token}"_s, Access::Public, bind(&ClientUsersApi::invitePage), true);
    router.add(M::Post, u"/invite/{token}"_s, Access::Public, bind(&ClientUsersApi::choosePassword), true);
}

// An unknown client is a 404, while a client without logins gives an empty list.
Reply ClientUsersApi::list(Request &r)
{
    const QString clientId = r.param(u"id"_s);
    if (!m_tables.client(clientId))
        fail(404, u"not_found"_s, u"That client doesn't exist."_s);
    QSqlQuery q =
        m_store.exec(u"SELECT id, email, name, password_hash = '', disabled_at IS NOT NULL FROM users "
                     "WHERE role = 'client' AND client_id = ? ORDER BY created_at, email"_s,
                     {clientId});
    QJsonArray out;
    while (q.next()) {
        // Disabled wins over the other states, so a person turned off before choosing a password
        // shows as "disabled". Someone with a password who was sent a new link stays "active",
        // because the old password remains stored.
        const QString status = q.value(4).toBool()   ? u"disabled"_s
                               : q.value(3).toBool() ? u"invited"_s
                                                     : u"active"_s;
        out.append(QJsonObject{{u"id"_s, q.value(0).toString()},
                               {u"email"_s, q.value(1).toString()},
                               {u"name"_s, q.value(2).toString()},
                               {u"status"_s, status}});
    }
    return Reply::json(out);
}

// Returns the address trimmed and in lower case, the form checkCredentials searches for. The
// pattern needs text before the @ and a dot in the part after it, so an empty address, which
// belongs to the owner, can't get through.
QString ClientUsersApi::unusedEmail(const QJsonObject &body)
{
    static const QRegularExpression address(u"^[^@\\s]+@[^@\\s]+\\.[^@\\s]+$"_s);
    const QString email = requireString(body, u"email"_s).trimmed().toLower();
    if (email.size() > 254 || !address.match(email).hasMatch())
        fail(400, u"invalid_email"_s, u"Enter an e-mail address like name@example.com."_s);
    // Disabled logins count as taken as well. Such a person comes back through reinvite, not
    // through a second invitation.
    if (m_store.scalar(u"SELECT 1 FROM users WHERE email = ?"_s, {email}).isValid())
        fail(409, u"email_taken"_s, u"Someone with that e-mail can already sign in to this workspace."_s);
    return email;
}

// The link can't be shown again later, because only the token's digest is stored; a lost link
// means making a new one. Callers wrap this in a transaction so the old link isn't voided without
// a new one replacing it.
QString ClientUsersApi::newInvite(const QString &userId, const Request &r)
{
    const QString token = randomToken();
    // Runs before the insert, since afterwards it would void the new invitation too.
    m_store.exec(u"UPDATE invites SET used_at = ? WHERE user_id = ? AND used_at IS NULL"_s, {now(), userId});
    m_store.exec(u"INSERT INTO invites (token_hash, user_id, created_at, expires_at) VALUES (?, ?, ?, ?)"_s,
                 {sha256Hex(token.toLatin1()), userId, now(), now() + inviteLifetimeMs});
    return r.baseUrl() + u"/invite/"_s + token;
}

// Validation comes first and the writes share one transaction, so the user, the invitation and the
// history entry appear together or not at all. The login starts with the client's time zone.
Reply ClientUsersApi::invite(Request &r)
{
    const auto client = m_tables.client(r.param(u"id"_s));
    if (!client)
        fail(404, u"not_found"_s, u"That client doesn't exist."_s);
    const QJsonObject body = jsonBody(r);
    const QString name = optionalString(body, u"name"_s).value_or(QString()).trimmed();
    if (name.size() > maxName)
        fail(400, u"invalid_field"_s, u"Names can be at most 120 characters long."_s);
    const QString email = unusedEmail(body);

    Store::Transaction tx(m_store);
    const QString userId = randomHex();
    // No password until the person chooses one on the invitation page; an empty digest matches none.
    m_store.exec(u"INSERT INTO users (id, role, email, name, client_id, password_hash, timezone, created_at) "
                 "VALUES (?, 'client', ?, ?, ?, '', ?, ?)"_s,
                 {userId, email, name, client->id, client->timezone, now()});
    const QString url = newInvite(userId, r);
    m_activity.record(Actor::of(r), u"login.invited"_s,
                      u"Invited %1 to sign in for %2"_s.arg(email, client->name), client->id);
    tx.commit();
    return Reply::json(QJsonObject{{u"id"_s, userId},
                                   {u"email"_s, email},
                                   {u"name"_s, name},
                                   {u"status"_s, u"invited"_s},
                                   {u"invite_url"_s, url}},
                       201);
}

// Looks only among users with the client role. The owner's id therefore gives a 404, which keeps
// reinvite and turnOff from touching the owner's account.
ClientUsersApi::Login ClientUsersApi::clientLogin(const Request &r)
{
    const QString id = r.param(u"id"_s);
    QSqlQuery q =
        m_store.exec(u"SELECT email, client_id FROM users WHERE id = ? AND role = 'client'"_s, {id});
    if (!q.next())
        fail(404, u"not_found"_s, u"That login doesn't exist."_s);
    return Login{id, q.value(0).toString(), q.value(1).toString()};
}

// Also turns a disabled login back on. The password hash is not cleared, so someone who already
// had a password can sign in with it without opening the new link.
Reply ClientUsersApi::reinvite(Request &r)
{
    const Login login = clientLogin(r);
    Store::Transaction tx(m_store);
    m_store.exec(u"UPDATE users SET disabled_at = NULL WHERE id = ?"_s, {login.id});
    const QString url = newInvite(login.id, r);
    m_activity.record(Actor::of(r), u"login.invite_renewed"_s,
                      u"Sent %1 a new sign-in link"_s.arg(login.email), login.clientId);
    tx.commit();
    return Reply::json(QJsonObject{{u"invite_url"_s, url}});
}

// Disabling stops new password sign-ins, voiding the invitations stops a pending link, and ending
// the sessions signs out devices in use. All three are needed to shut the person out.
Reply ClientUsersApi::turnOff(Request &r)
{
    const Login login = clientLogin(r);
    Store::Transaction tx(m_store);
    // The condition keeps the first time of disabling if this is called again.
    m_store.exec(u"UPDATE users SET disabled_at = ? WHERE id = ? AND disabled_at IS NULL"_s,
                 {now(), login.id});
    m_store.exec(u"UPDATE invites SET used_at = ? WHERE user_id = ? AND used_at IS NULL"_s,
                 {now(), login.id});
    // Runs after the user is disabled, so a password sign-in can't open a new session once the old
    // ones have ended.
    m_auth.endSessionsOf(login.id, u"Login turned off"_s);
    m_activity.record(Actor::of(r), u"login.disabled"_s, u"Turned off the login of %1"_s.arg(login.email),
                      login.clientId);
    tx.commit();
    return Reply::ok();
}

// Gives either the user id and e-mail of a usable invitation or a finished page that says why
// there is none. Both the form and its submission go through here, so they apply the same rules.
std::variant<std::pair<QString, QString>, Reply> ClientUsersApi::openInvite(const Request &r)
{
    QSqlQuery q =
        m_store.exec(u"SELECT i.user_id, u.email, i.expires_at, i.used_at, u.disabled_at FROM invites i "
                     "JOIN users u ON u.id = i.user_id WHERE i.token_hash = ?"_s,
                     {sha256Hex(r.param(u"token"_s).toUtf8())});
    if (!q.next())
        return explanationPage(
            404, u"Link not found"_s,
            u"There is no page at this address. Check that the whole link was copied, or ask "
            "the agency for a new one."_s);
    // Checked before expiry, so someone who chose a password weeks ago is told to sign in and not
    // that the link ran out.
    if (!q.value(3).isNull())
        return explanationPage(410, u"This link was already used"_s,
                               u"Each link works once. Sign in to the Corvanel app with your e-mail and the "
                               "password you chose, or ask the agency for a new link."_s);
    if (q.value(2).toLongLong() <= now() || !q.value(4).isNull())
        return explanationPage(410, u"This link has expired"_s, u"Ask the agency for a new link."_s);
    return std::pair{q.value(0).toString(), q.value(1).toString()};
}

// Only reads, so opening or reloading the link doesn't use it up.
Reply ClientUsersApi::invitePage(Request &r)
{
    auto found = openInvite(r);
    if (auto *page = std::get_if<Reply>(&found))
        return *page;
    return Reply::html(passwordForm(r.path, std::get<0>(found).second, {}));
}

// Checks the invitation again, since it may have expired or been replaced while the form was open.
// Input errors show the form once more and leave the invitation unused, so the person can try
// again.
Reply ClientUsersApi::choosePassword(Request &r)
{
    auto found = openInvite(r);
    if (auto *page = std::get_if<Reply>(&found))
        return *page;
    const auto [userId, email] = std::get<0>(found);
    const QUrlQuery form = formFields(r.body);
    // The token is tied to this page's path, the same text passwordForm made it for.
    if (!formTokenValid(form, r.path))
        return staleFormPage();
    const QString password = form.queryItemValue(u"password"_s, QUrl::FullyDecoded);
    if (password.size() < minimumPasswordLength)
        return Reply::html(passwordForm(r.path, email, u"Choose a password of at least 12 characters."_s),
                           400);
    if (password != form.queryItemValue(u"confirm"_s, QUrl::FullyDecoded))
        return Reply::html(passwordForm(r.path, email, u"The two passwords don't match."_s), 400);

    Store::Transaction tx(m_store);
    // This update decides who gets the link. If two submissions both passed openInvite, the first
    // changes one row and the second changes none, so only one password is stored.
    QSqlQuery used =
        m_store.exec(u"UPDATE invites SET used_at = ? WHERE token_hash = ? AND used_at IS NULL"_s,
                     {now(), sha256Hex(r.param(u"token"_s).toUtf8())});
    // Leaves before the commit and before the password is written.
    if (used.numRowsAffected() != 1)
        return explanationPage(410, u"This link was already used"_s, u"Ask the agency for a new link."_s);
    m_store.exec(u"UPDATE users SET password_hash = ? WHERE id = ?"_s, {hashPassword(password), userId});
    // A new password through a new link signs out wherever the old one was used.
    m_auth.endSessionsOf(userId, u"Password changed"_s);
    // Nobody is signed in on this page, so the history entry is built from the invited user, with
    // no device or platform.
    const Actor actor = m_activity.userActor(userId, {}, {});
    m_activity.record(actor, u"auth.password_changed"_s,
                      u"%1 chose a password on the sign-in link"_s.arg(email), actor.clientId);
    tx.commit();
    // No session is opened here; the person proves the new password by signing in from the app.
    return Reply::html(
        htmlPage(u"Password set"_s, u"You're all set"_s,
                 u"<p>Open the Corvanel app and sign in with <b>%1</b> and your new password.</p>"_s.arg(
                     escaped(email))));
}

} // namespace corvanel::server
