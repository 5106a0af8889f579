/*
 * Handles owner set-up, password sign-in, token renewal, session ending, password changes and
 * browser hand-offs over HTTP. Password sign-in, set-up and a claimed hand-off all meet in
 * openSession, which writes the session row and its history entry and then has issueTokens add an
 * access and a refresh token tied to that row. The database keeps SHA-256 digests of the tokens,
 * so the plain texts exist only in the reply. Later requests go through authenticate, which reads
 * the session and user rows afresh, so ending a session or disabling a user takes effect on the
 * next request. A hand-off must be started, confirmed in the browser and then claimed, in that
 * order.
 */
#include "server/auth.h"

#include "core/clock.h"
#include "data/models.h"
#include "server/activity.h"
#include "server/activity_demo.h"
#include "server/events.h"
#include "server/pages.h"
#include "server/router.h"
#include "server/secrets.h"
#include "server/store.h"
#include "server/times.h"
#include "server/workspace.h"

#include <QJsonArray>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSqlQuery>

using namespace Qt::StringLiterals;

namespace corvanel::server {

namespace {

// Counted from the start of the hand-off, not from its confirmation: one confirmed after 9 minutes
// leaves about a minute to claim it.
constexpr qint64 handoffLifetimeMs = 10 * 60 * 1000;
// The qint64 on the first factor keeps the whole product in 64 bits. The result, 5,184,000,000 ms,
// would overflow a 32-bit int.
constexpr qint64 refreshLifetimeMs = qint64(60) * 24 * 3600 * 1000;
// How long an expired access token's row is kept. While it exists authenticate can answer
// "token_expired"; once it is deleted the same token gets the general "unauthorized".
constexpr qint64 staleAccessMs = qint64(24) * 3600 * 1000;

// Cuts caller-supplied device and platform names to 100 UTF-16 units before they reach the session
// list and the history.
QString clip(const QByteArray &header)
{
    return QString::fromUtf8(header).left(100);
}

// An IPv4 client on a dual-stack socket appears as an IPv4-mapped IPv6 address. Converting it back
// gives the familiar dotted form, and other addresses keep their own notation.
QString addressText(const QHostAddress &address)
{
    bool isV4 = false;
    const quint32 v4 = address.toIPv4Address(&isV4);
    return isV4 ? QHostAddress(v4).toString() : address.toString();
}

// Makes the code people compare by eye between the app and the browser, such as K7QM-2XRD.
QString handoffCode()
{
    // These 32 characters leave out I, O, 0 and 1, which are easily confused when read aloud or
    // compared. Eight picks give 32^8, or 2^40, possible codes.
    static const QString alphabet = u"ABCDEFGHJKLMNPQRSTUVWXYZ23456789"_s;
    QString code;
    for (int i = 0; i < 8; ++i) {
        if (i == 4)
            code += u'-';
        // The system generator draws from the operating system's randomness instead of a seeded
        // sequence, so codes can't be predicted from earlier ones.
        code += alphabet[int(QRandomGenerator::system()->bounded(alphabet.size()))];
    }
    return code;
}

// One answer for every failed password sign-in, so the reply doesn't tell whether the e-mail or
// the password was wrong.
[[noreturn]] void refuseSignIn()
{
    fail(401, u"invalid_credentials"_s, u"That e-mail and password don't match."_s);
}

} // namespace

Auth::Auth(Store &store, Clock &clock, const ServerOptions &options, EventHub &events, ActivityLog &activity)
    : m_store(store), m_clock(clock), m_options(options), m_events(events), m_activity(activity)
{}

qint64 Auth::now() const
{
    return m_clock.now().toMSecsSinceEpoch();
}

// The handlers capture this object by pointer, so it must outlive the router's use of them.
// Refresh is public because it is called when the access token may already have expired; its proof
// is the refresh token in the body. The hand-off routes are public because their caller has no
// session yet.
void Auth::registerRoutes(Router &router)
{
    using M = QHttpServerRequest::Method;
    auto bind = [this](Reply (Auth::*fn)(Request &)) {
        return [this, fn](Request &r) {
            return (this->*fn)(r);
        };
    };
    router.add(M::Get, u"/api/auth/status"_s, Access::Public, bind(&Auth::status));
    router.add(M::Post, u"/api/auth/setup"_s, Access::Public, bind(&Auth::setup));
    router.add(M::Post, u"/api/auth/login"_s, Access::Public, bind(&Auth::login));
    router.add(M::Post, u"/api/auth/refresh"_s, Access::Public, bind(&Auth::refresh));
    router.add(M::Post, u"/api/auth/logout"_s, Access::SignedIn, bind(&Auth::logout));
    router.add(M::Get, u"/api/auth/me"_s, Access::SignedIn, bind(&Auth::me));
    router.add(M::Post, u"/api/auth/password"_s, Access::SignedIn, bind(&Auth::changePassword));
    router.add(M::Get, u"/api/auth/sessions"_s, Access::SignedIn, bind(&Auth::sessions));
    router.add(M::Delete, u"/api/auth/sessions/{id}"_s, Access::SignedIn, bind(&Auth::endSessionOf));
    router.add(M::Post, u"/api/auth/handoff"_s, Access::Public, bind(&Auth::startHandoff));
    router.add(M::Post, u"/api/auth/handoff/{id}/claim"_s, Access::Public, bind(&Auth::claimHandoff));
    router.add(M::Get, u"/handoff/{id}"_s, Access::Public, bind(&Auth::handoffPage), true);
    router.add(M::Post, u"/handoff/{id}"_s, Access::Public, bind(&Auth::confirmHandoff), true);
}

// Decides between set-up and sign-in: setup refuses when this is true and login refuses when it is
// false.
bool Auth::ownerExists()
{
    return m_store.scalar(u"SELECT COUNT(*) FROM users WHERE role = 'owner'"_s).toInt() > 0;
}


// Refusals are checked from the general to the specific, and the order decides which code the app
// sees. A token that is both expired and from an ended session gets "signed_out", because
// refreshing it could not help.
Caller Auth::authenticate(const Request &request)
{
    const QByteArray header = request.header("authorization");
    // "Bearer " is 7 characters long, so a header of that size or less carries no token. The
    // prefix is matched with exact case.
    if (!header.startsWith("Bearer ") || header.size() <= 7)
        fail(401, u"unauthorized"_s, u"Please sign in."_s);
    const QString hash = sha256Hex(header.mid(7).trimmed());
    // The LEFT JOIN keeps the row when the session's user is gone. The user id then comes back
    // NULL and the caller is told "signed_out" instead of "unauthorized".
    QSqlQuery q = m_store.exec(
        u"SELECT t.expires_at, s.id, s.ended_at, u.id, u.role, u.client_id, u.email, u.name, u.disabled_at "
        "FROM tokens t JOIN sessions s ON s.id = t.session_id LEFT JOIN users u ON u.id = s.user_id "
        "WHERE t.hash = ? AND t.kind = 'access'"_s,
        {hash});
    if (!q.next())
        fail(401, u"unauthorized"_s, u"Your sign-in is no longer valid. Please sign in again."_s);
    // Columns 2, 3 and 8 are the session's end, the user id and the user's disabling. Any of the
    // three conditions ends access, even if the token has time left.
    if (!q.value(2).isNull() || q.value(3).isNull() || !q.value(8).isNull())
        fail(401, u"signed_out"_s, u"You were signed out on this device. Please sign in again."_s);
    // A token is already refused in the very millisecond it expires.
    if (q.value(0).toLongLong() <= now())
        fail(401, u"token_expired"_s, u"Your sign-in needs refreshing. Please try again."_s);
    // A NULL client_id becomes an empty string here, which is what me tests to leave the client
    // out of its answer.
    return Caller{q.value(3).toString(), q.value(1).toString(), q.value(4).toString(),
                  q.value(5).toString(), q.value(6).toString(), q.value(7).toString()};
}

Reply Auth::status(Request &)
{
    return Reply::json(
        QJsonObject{{u"setup_required"_s, !ownerExists()}, {u"clerk"_s, m_options.browserSignIn}});
}

// All input is checked before the transaction opens, so a refused set-up writes nothing. The owner
// gets an empty e-mail, which is why a sign-in without an e-mail finds the owner.
Reply Auth::setup(Request &r)
{
    const QJsonObject body = jsonBody(r);
    const QString password = requireString(body, u"password"_s);
    const QString zone = optionalString(body, u"timezone"_s).value_or(u"UTC"_s);
    if (ownerExists())
        fail(409, u"setup_done"_s, u"This server already has an owner. Sign in instead."_s);
    if (password.size() < minimumPasswordLength)
        fail(400, u"weak_password"_s, u"Choose a password of at least 12 characters."_s);
    if (!isZoneName(zone))
        fail(400, u"invalid_timezone"_s, u"Choose a time zone from the list."_s);

    // Owner, time zone, demo history and first session belong to one transaction. Without it a
    // failure halfway could leave an owner in place, and every later set-up would be refused with
    // "setup_done".
    Store::Transaction tx(m_store);
    const QString userId = randomHex();
    m_store.exec(u"INSERT INTO users (id, role, email, name, client_id, password_hash, timezone, created_at) "
                 "VALUES (?, 'owner', '', 'Owner', NULL, ?, ?, ?)"_s,
                 {userId, hashPassword(password), zone, now()});
    // IGNORE keeps a time zone that is already stored for the workspace. The user row above still
    // gets the zone from this request.
    m_store.exec(u"INSERT OR IGNORE INTO workspace (key, value) VALUES ('timezone', ?)"_s, {zone});
    if (m_options.demo)
        seedDemoHistory(m_store, m_activity, userId, now());
    // The user row must exist by now, because openSession looks the user up for the history entry.
    // Its own transaction runs inside this one.
    const QJsonObject tokens = openSession(userId, clip(r.header("x-tamvo-device")),
                                           clip(r.header("x-tamvo-platform")), addressText(r.remote));
    tx.commit();
    return Reply::json(tokens);
}

// An unknown e-mail, a disabled user and a wrong password all give the same empty result, so
// callers can't tell them apart.
QString Auth::checkCredentials(const QString &email, const QString &password)
{
    // Trimming and lower-casing match the form in which client e-mails are stored, so stray spaces
    // or capitals don't block a sign-in.
    QSqlQuery q =
        m_store.exec(u"SELECT id, password_hash FROM users WHERE email = ? AND disabled_at IS NULL"_s,
                     {email.trimmed().toLower()});
    if (!q.next())
        return {};
    return verifyPassword(password, q.value(1).toString()) ? q.value(0).toString() : QString();
}

Reply Auth::login(Request &r)
{
    const QJsonObject body = jsonBody(r);
    const QString password = requireString(body, u"password"_s);
    // A missing e-mail becomes an empty string and so selects the owner.
    const QString email = optionalString(body, u"email"_s).value_or(QString());
    // Checked before the credentials, so that the app can offer set-up on a new server instead of
    // reporting a wrong password.
    if (!ownerExists())
        fail(409, u"setup_required"_s, u"This server is new. Create the owner's password first."_s);
    const QString userId = checkCredentials(email, password);
    if (userId.isEmpty())
        refuseSignIn();
    return Reply::json(openSession(userId, clip(r.header("x-tamvo-device")),
                                   clip(r.header("x-tamvo-platform")), addressText(r.remote)));
}

// The session row goes in first because the tokens refer to its id. The transaction keeps all of
// it together: no session without tokens, and no history entry for a sign-in that failed.
QJsonObject Auth::openSession(const QString &userId, const QString &device, const QString &platform,
                              const QString &ip)
{
    const QString sessionId = randomHex();
    Store::Transaction tx(m_store);
    m_store.exec(
        u"INSERT INTO sessions (id, user_id, device, platform, ip, started_at) VALUES (?, ?, ?, ?, ?, ?)"_s,
        {sessionId, userId, device, platform, ip, now()});
    const Actor actor = m_activity.userActor(userId, device, platform);
    m_activity.record(actor, u"auth.signed_in"_s,
                      device.isEmpty() ? u"%1 signed in"_s.arg(actor.name)
                                       : u"%1 signed in on %2"_s.arg(actor.name, device),
                      actor.clientId);
    const QJsonObject tokens = issueTokens(sessionId);
    tx.commit();
    return tokens;
}

// Runs for new sessions and for renewals, and needs the session row to exist. Access tokens that
// are still valid are not removed, so after a renewal the previous one works until its own expiry.
// Callers open a transaction around it, so the clean-up and both inserts stand or fall together.
QJsonObject Auth::issueTokens(const QString &sessionId)
{
    const qint64 t = now();
    // Used refresh tokens and long-expired access tokens of this session are of no further use.
    m_store.exec(u"DELETE FROM tokens WHERE session_id = ? AND ((kind = 'refresh' AND used_at IS NOT NULL) "
                 "OR (kind = 'access' AND expires_at < ?))"_s,
                 {sessionId, t - staleAccessMs});
    const QString access = randomToken();
    const QString refresh = randomToken();
    // With 900 seconds, for example, the token expires 900,000 ms after t. Widening before the
    // multiplication avoids int overflow, which would begin above 2,147,483 seconds.
    const qint64 accessExpires = t + qint64(m_options.accessTtlSeconds) * 1000;
    // Stored as a digest, so reading the table doesn't yield usable tokens. The text is hashed as
    // Latin-1 here and as UTF-8 in refresh; the digests agree as long as tokens are plain ASCII.
    m_store.exec(u"INSERT INTO tokens (hash, session_id, kind, expires_at) VALUES (?, ?, 'access', ?)"_s,
                 {sha256Hex(access.toLatin1()), sessionId, accessExpires});
    m_store.exec(u"INSERT INTO tokens (hash, session_id, kind, expires_at) VALUES (?, ?, 'refresh', ?)"_s,
                 {sha256Hex(refresh.toLatin1()), sessionId, t + refreshLifetimeMs});
    return QJsonObject{{u"access_token"_s, access},
                       {u"access_expires_at"_s, isoText(accessExpires)},
                       {u"refresh_token"_s, refresh},
                       {u"session_id"_s, sessionId}};
}

// Trades a refresh token for a new pair within the same session. Each refresh token works once,
// and its successor gets a full 60 days, so a session in regular use doesn't run out.
Reply Auth::refresh(Request &r)
{
    const QJsonObject body = jsonBody(r);
    const QString token = requireString(body, u"refresh_token"_s);
    Store::Transaction tx(m_store);
    QSqlQuery q =
        m_store.exec(u"SELECT t.session_id, t.used_at, t.expires_at, s.ended_at FROM tokens t "
                     "JOIN sessions s ON s.id = t.session_id WHERE t.hash = ? AND t.kind = 'refresh'"_s,
                     {sha256Hex(token.toUtf8())});
    // An unknown, a used and an expired token share one answer. A token that was already traded in
    // is usually just unknown, because issueTokens deletes used rows.
    if (!q.next() || !q.value(1).isNull() || q.value(2).toLongLong() <= now())
        fail(401, u"invalid_refresh"_s, u"Your sign-in has expired. Please sign in again."_s);
    if (!q.value(3).isNull())
        fail(401, u"signed_out"_s, u"You were signed out on this device. Please sign in again."_s);
    const QString sessionId = q.value(0).toString();
    // Must come before issueTokens, whose clean-up removes refresh tokens marked as used. In the
    // other order the old row would stay until the next renewal.
    m_store.exec(u"UPDATE tokens SET used_at = ? WHERE hash = ?"_s, {now(), sha256Hex(token.toUtf8())});
    const QJsonObject tokens = issueTokens(sessionId);
    tx.commit();
    return Reply::json(tokens);
}

// Token rows are left alone; setting ended_at is enough, since authenticate and refresh both read
// it. Calling this again for an ended session is harmless: the first time and reason stay and no
// second history entry appears.
void Auth::endSession(const QString &sessionId, const QString &reason)
{
    Store::Transaction tx(m_store);
    // The row count tells whether this call was the one that ended the session, and only then is
    // the sign-out recorded.
    const bool ended =
        m_store.exec(u"UPDATE sessions SET ended_at = ?, end_reason = ? WHERE id = ? AND ended_at IS NULL"_s,
                     {now(), reason, sessionId})
            .numRowsAffected() > 0;
    if (ended) {
        QSqlQuery s = m_store.exec(u"SELECT user_id, device, platform FROM sessions WHERE id = ?"_s, {sessionId});
        s.next();
        const Actor actor = m_activity.userActor(s.value(0).toString(), s.value(1).toString(), s.value(2).toString());
        // With the name Owner, the device Laptop and the reason "Password changed" this reads
        // "Owner signed out on Laptop (Password changed)". Without a device the " on Laptop" part
        // drops out.
        m_activity.record(actor, u"auth.signed_out"_s,
                          u"%1 signed out%2 (%3)"_s.arg(actor.name,
                                                        actor.device.isEmpty() ? QString() : u" on "_s + actor.device,
                                                        reason),
                          actor.clientId);
    }
    tx.commit();
    // Comes after the commit and for already ended sessions too, so a stream that is still open is
    // closed in either case.
    m_events.closeSession(sessionId);
}

void Auth::endSessionsOf(const QString &userId, const QString &reason)
{
    QSqlQuery open =
        m_store.exec(u"SELECT id FROM sessions WHERE user_id = ? AND ended_at IS NULL"_s, {userId});
    // The ids are collected first because endSession updates the very rows this query selects
    // from. The loop then no longer depends on a half-read result.
    QStringList ids;
    while (open.next())
        ids.append(open.value(0).toString());
    for (const QString &session : std::as_const(ids))
        endSession(session, reason);
}

Reply Auth::logout(Request &r)
{
    endSession(r.who().sessionId, u"Signed out"_s);
    return Reply::ok();
}

Reply Auth::me(Request &r)
{
    const Caller &c = r.who();
    Me me;
    me.role = c.role;
    if (!c.clientId.isEmpty())
        me.clientId = c.clientId;
    me.name = c.name;
    me.email = c.email;
    me.workspaceName = workspaceName(m_store);
    // Only the owner runs the server itself (backups, log verification).
    me.isPlatform = c.role == u"owner"_s;
    return Reply::json(me.toJson());
}

// Asks for the current password although the caller is signed in, so an unattended session is not
// enough to take over the account. The session making the change stays signed in while the user's
// others end.
Reply Auth::changePassword(Request &r)
{
    const QJsonObject body = jsonBody(r);
    const QString current = requireString(body, u"current_password"_s);
    const QString next = requireString(body, u"new_password"_s);
    const QString stored =
        m_store.scalar(u"SELECT password_hash FROM users WHERE id = ?"_s, {r.who().userId}).toString();
    // Answers 403 and not 401, because the caller's sign-in itself is still good.
    if (!verifyPassword(current, stored))
        fail(403, u"wrong_password"_s, u"Your current password isn't right."_s);
    if (next.size() < minimumPasswordLength)
        fail(400, u"weak_password"_s, u"Use at least 12 characters."_s);

    Store::Transaction tx(m_store);
    m_store.exec(u"UPDATE users SET password_hash = ? WHERE id = ?"_s, {hashPassword(next), r.who().userId});
    // The caller's own session is excluded by its id. As in endSessionsOf, the list is complete
    // before the first session ends.
    QSqlQuery others =
        m_store.exec(u"SELECT id FROM sessions WHERE user_id = ? AND id <> ? AND ended_at IS NULL"_s,
                     {r.who().userId, r.who().sessionId});
    QStringList ended;
    while (others.next())
        ended.append(others.value(0).toString());
    for (const QString &id : std::as_const(ended))
        endSession(id, u"Password changed"_s);
    const Actor actor = Actor::of(r);
    m_activity.record(actor, u"auth.password_changed"_s, u"%1 changed their password"_s.arg(actor.name),
                      actor.clientId);
    tx.commit();
    return Reply::ok();
}

// The first sort key is 0 for open and 1 for ended sessions; the second is the end time or, if
// there is none, the start time. Open sessions started at 100 and 300 and one ended at 500 come
// out as 300, 100, 500. The limit of 100 therefore drops the longest-ended ones first.
Reply Auth::sessions(Request &r)
{
    // Open sessions first (newest first), then the most recent ended ones.
    QSqlQuery q = m_store.exec(
        u"SELECT id, device, platform, started_at, ip, ended_at, end_reason FROM sessions WHERE user_id = ? "
        "ORDER BY ended_at IS NOT NULL, COALESCE(ended_at, started_at) DESC LIMIT 100"_s,
        {r.who().userId});
    QJsonArray list;
    while (q.next()) {
        list.append(QJsonObject{
            {u"id"_s, q.value(0).toString()},
            {u"device"_s, q.value(1).toString()},
            {u"platform"_s, q.value(2).toString()},
            {u"started_at"_s, isoText(q.value(3).toLongLong())},
            {u"ip"_s, q.value(4).toString()},
            {u"ended_at"_s,
             q.value(5).isNull() ? QJsonValue(QJsonValue::Null) : isoText(q.value(5).toLongLong())},
            {u"end_reason"_s, q.value(6).isNull() ? QJsonValue(QJsonValue::Null) : q.value(6).toString()},
            {u"current"_s, q.value(0).toString() == r.who().sessionId},
        });
    }
    return Reply::json(list);
}

// Someone else's session gets the same 404 as an unknown id, so the answer doesn't reveal that it
// exists. Ending one's own current session is allowed and works like logout.
Reply Auth::endSessionOf(Request &r)
{
    const QString id = r.param(u"id"_s);
    const QVariant owner = m_store.scalar(u"SELECT user_id FROM sessions WHERE id = ?"_s, {id});
    if (!owner.isValid() || owner.toString() != r.who().userId)
        fail(404, u"not_found"_s, u"That session doesn't exist."_s);
    endSession(id, id == r.who().sessionId ? u"Signed out"_s : u"Signed out from another device"_s);
    return Reply::ok();
}

// The app keeps a secret verifier and sends only its digest as the challenge. The id goes into a
// link that others may see, so knowing it must not be enough to claim the tokens.
Reply Auth::startHandoff(Request &r)
{
    if (!m_options.browserSignIn)
        fail(404, u"handoff_off"_s,
             u"Browser sign-in is not turned on for this server. Sign in with a password."_s);
    const QJsonObject body = jsonBody(r);
    const QString challenge = requireString(body, u"challenge"_s);
    const QString device = optionalString(body, u"device"_s).value_or(QString()).left(100);
    static const QRegularExpression hex64(u"^[0-9a-f]{64}$"_s);
    // Upper-case digits are refused because claimHandoff compares the digest as text, not as
    // bytes.
    if (!hex64.match(challenge).hasMatch())
        fail(400, u"invalid_field"_s, u"The field \"challenge\" must be a SHA-256 digest in hexadecimal."_s);
    const QString id = randomHex();
    const QString code = handoffCode();
    m_store.exec(u"INSERT INTO handoffs (id, challenge, code, device, created_at) VALUES (?, ?, ?, ?, ?)"_s,
                 {id, challenge, code, device, now()});
    return Reply::json(
        QJsonObject{{u"id"_s, id}, {u"code"_s, code}, {u"url"_s, r.baseUrl() + u"/handoff/"_s + id}});
}

// The app can call this repeatedly: it gets 202 "pending" until the browser page is confirmed,
// then tokens once.
Reply Auth::claimHandoff(Request &r)
{
    const QJsonObject body = jsonBody(r);
    const QString verifier = requireString(body, u"verifier"_s);
    const QString id = r.param(u"id"_s);
    QSqlQuery q = m_store.exec(
        u"SELECT challenge, created_at, user_id, confirmed_at, claimed_at, device FROM handoffs WHERE id = ?"_s,
        {id});
    if (!q.next())
        fail(404, u"handoff_not_found"_s, u"Sign-in expired. Try again."_s);
    // Comes before the checks on state, so a caller without the verifier learns nothing about
    // whether the hand-off is pending, used or expired. The comparison takes constant time so that
    // its duration doesn't hint at matching characters.
    if (!constantTimeEquals(sha256Hex(verifier.toUtf8()).toLatin1(), q.value(0).toString().toLatin1()))
        fail(403, u"handoff_mismatch"_s, u"This sign-in was started on another device. Start again."_s);
    if (!q.value(4).isNull())
        fail(410, u"handoff_used"_s, u"This sign-in was already used. Start again."_s);
    // At exactly 600,000 ms the hand-off is still accepted; one millisecond later it is not. This
    // applies to confirmed ones too.
    if (now() - q.value(1).toLongLong() > handoffLifetimeMs)
        fail(410, u"handoff_expired"_s, u"Sign-in expired. Try again."_s);
    if (q.value(3).isNull())
        return Reply::json(QJsonObject{{u"status"_s, u"pending"_s}}, 202);

    const QString userId = q.value(2).toString();
    const QString device = q.value(5).toString();
    // Marking the claim and opening the session share a transaction, so a failure while opening
    // the session doesn't use up the hand-off.
    Store::Transaction tx(m_store);
    m_store.exec(u"UPDATE handoffs SET claimed_at = ? WHERE id = ?"_s, {now(), id});
    const QString platform = clip(r.header("x-tamvo-platform"));
    // The device name given at the start wins, and the request header only fills in when that was
    // empty.
    const QJsonObject tokens =
        openSession(userId, device.isEmpty() ? clip(r.header("x-tamvo-device")) : device, platform,
                    addressText(r.remote));
    tx.commit();
    return Reply::json(tokens);
}

// Shows the code again with each error, so the person can still compare it. The page path serves
// both as the form's target and as the text its token is made for, and confirmHandoff must check
// against the same path.
QString Auth::handoffForm(const QString &id, const QString &code, const QString &error)
{
    QString body =
        u"<p>Check that your Corvanel window shows this same code:</p><div class=\"code\">%1</div>"_s.arg(
            escaped(code));
    if (!error.isEmpty())
        body += u"<p class=\"error\">%1</p>"_s.arg(escaped(error));
    const QString page = u"/handoff/"_s + id;
    body += uR"(<form method="post" action="%1">%2
<label for="email">Email (leave empty if you are the account owner)</label>
<input id="email" name="email" type="email" autocomplete="username">
<label for="password">Password</label>
<input id="password" name="password" type="password" autocomplete="current-password" required>
<button type="submit">Confirm and sign in</button>
</form>)"_s.arg(escaped(page), formTokenField(page));
    return htmlPage(u"Sign in to Corvanel"_s, u"Sign in to Corvanel"_s, body);
}

// Opening the page only reads, so reloading it changes nothing. An unknown id and an expired one
// get the same page.
Reply Auth::handoffPage(Request &r)
{
    const QString id = r.param(u"id"_s);
    QSqlQuery q = m_store.exec(u"SELECT code, created_at, confirmed_at FROM handoffs WHERE id = ?"_s, {id});
    if (!q.next() || now() - q.value(1).toLongLong() > handoffLifetimeMs)
        return Reply::html(htmlPage(u"Sign-in expired"_s, u"Sign-in expired"_s,
                                    u"<p>Start again from the Corvanel window.</p>"_s),
                           410);
    if (!q.value(2).isNull())
        return Reply::html(htmlPage(u"Signed in"_s, u"You're signed in"_s,
                                    u"<p>You can close this page and return to Corvanel.</p>"_s));
    return Reply::html(handoffForm(id, q.value(0).toString(), {}));
}

Reply Auth::confirmHandoff(Request &r)
{
    const QString id = r.param(u"id"_s);
    QSqlQuery q = m_store.exec(u"SELECT code, created_at, confirmed_at FROM handoffs WHERE id = ?"_s, {id});
    if (!q.next() || now() - q.value(1).toLongLong() > handoffLifetimeMs)
        return Reply::html(htmlPage(u"Sign-in expired"_s, u"Sign-in expired"_s,
                                    u"<p>Start again from the Corvanel window.</p>"_s),
                           410);
    // Read out now because the form is built again with the same code if the credentials fail.
    const QString code = q.value(0).toString();
    if (q.value(2).isNull()) {
        // The page stands in for the outside sign-in service, so it asks who is signing in: a code
        // confirmed without credentials would let anyone who starts a hand-off become the owner.
        const QUrlQuery form = formFields(r.body);
        // Checked before the password, so a post that didn't come from this page's form never
        // reaches the credential check.
        if (!formTokenValid(form, u"/handoff/"_s + id))
            return staleFormPage();
        const QString userId = checkCredentials(form.queryItemValue(u"email"_s, QUrl::FullyDecoded),
                                                form.queryItemValue(u"password"_s, QUrl::FullyDecoded));
        if (userId.isEmpty())
            return Reply::html(handoffForm(id, code, u"That e-mail and password don't match."_s), 401);
        // The user stored here is the one claimHandoff signs in. The condition on confirmed_at
        // lets the first confirmation stand if two arrive together.
        m_store.exec(
            u"UPDATE handoffs SET user_id = ?, confirmed_at = ? WHERE id = ? AND confirmed_at IS NULL"_s,
            {userId, now(), id});
    }
    // Also reached when the hand-off was confirmed earlier. Sending the form twice then shows
    // success without checking or changing anything.
    return Reply::html(htmlPage(u"Signed in"_s, u"You're signed in"_s,
                                u"<p>You can close this page and return to Corvanel.</p>"_s));
}

} // namespace corvanel::server
