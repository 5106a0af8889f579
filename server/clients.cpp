/*
 * Serves the HTTP routes for clients and their social accounts. Handlers that change data read
 * their input through small checkers that end the request with fail() on a bad value, then save
 * the row with its activity entry in one transaction, commit, and announce the change afterwards.
 * Connecting an account takes two steps: startConnect stores a short-lived grant and hands out a
 * link, and the public page behind that link checks the grant, takes a handle and passes it to
 * connectAccount. addTestAccount goes straight to connectAccount. Staff see a client's notes,
 * while client logins get the record without them.
 */
#include "server/clients.h"

#include "core/clock.h"
#include "server/activity.h"
#include "server/events.h"
#include "server/pages.h"
#include "server/router.h"
#include "server/secrets.h"
#include "server/store.h"
#include "server/tables.h"
#include "server/times.h"

#include <QJsonArray>
#include <QRegularExpression>
#include <QSqlQuery>

using namespace Qt::StringLiterals;

namespace corvanel::server {

namespace {

constexpr qint64 grantLifetimeMs = 30 * 60 * 1000;
// 60 days are 5,184,000,000 ms, more than a 32-bit int holds, so the multiplication has to start
// from a qint64.
constexpr qint64 accessLifetimeMs = qint64(60) * 24 * 3600 * 1000;

// Whatever is not "x" reads as Instagram, so the value should have passed requirePlatform before
// it gets here.
QString platformName(const QString &platform)
{
    return platform == u"x"_s ? u"X"_s : u"Instagram"_s;
}

// Returns its argument so that the check can sit inside a call. The code after fail() in these
// helpers relies on fail() not returning.
QString requirePlatform(const QString &platform)
{
    if (platform != u"instagram"_s && platform != u"x"_s)
        fail(400, u"invalid_platform"_s, u"Accounts can be connected for Instagram or X."_s);
    return platform;
}

QString clientName(const QJsonObject &body)
{
    // Trimming comes before both checks: a name of blanks counts as empty, and surrounding spaces
    // don't use up the 120. The limit counts UTF-16 units, so an emoji outside the basic plane
    // takes two.
    const QString name = requireString(body, u"name"_s).trimmed();
    if (name.isEmpty())
        fail(400, u"invalid_field"_s, u"Give the client a name."_s);
    if (name.size() > 120)
        fail(400, u"invalid_field"_s, u"Client names can be at most 120 characters long."_s);
    return name;
}

QString clientColor(const QJsonObject &body)
{
    // The short form "#F90" is refused, and the digits keep the case they were sent in.
    static const QRegularExpression hex(u"^#[0-9A-Fa-f]{6}$"_s);
    const QString color = requireString(body, u"color"_s);
    if (!hex.match(color).hasMatch())
        fail(400, u"invalid_field"_s, u"The colour must be a hash sign and six hexadecimal digits."_s);
    return color;
}

QString clientZone(const QJsonObject &body)
{
    const QString zone = requireString(body, u"timezone"_s);
    if (!isZoneName(zone))
        fail(400, u"invalid_timezone"_s, u"Choose a time zone from the list."_s);
    return zone;
}

// One bad entry rejects the whole list. An empty list is accepted and leaves the client without
// posting times; order and duplicates stay as sent.
QStringList postingTimes(const QJsonObject &body)
{
    // The hour needs two digits and ends at 23, so "9:30" and "24:00" are refused while "09:30"
    // and "23:59" pass.
    static const QRegularExpression hhmm(u"^([01][0-9]|2[0-3]):[0-5][0-9]$"_s);
    QStringList times;
    const QJsonArray list = requireArray(body, u"posting_times"_s);
    for (const QJsonValue &v : list) {
        if (!v.isString() || !hhmm.match(v.toString()).hasMatch())
            fail(400, u"invalid_field"_s, u"Posting times are written like 09:30, on the 24-hour clock."_s);
        times.append(v.toString());
    }
    return times;
}

// The agency's notes on a client are its own: a client's logins never read them, neither in the
// client's record nor in that client's activity log, which those logins read too.
QJsonObject sharedFields(const Client &c)
{
    QJsonObject fields = c.toJson();
    fields.remove(u"notes"_s);
    return fields;
}

// Replies that a client login can receive must build the record through here rather than with
// toJson(), or the notes would go out with it.
QJsonObject shownTo(const Caller &who, const Client &c)
{
    return who.isStaff() ? c.toJson() : sharedFields(c);
}

} // namespace

std::optional<QString> normalHandle(const QString &typed)
{
    static const QRegularExpression handle(u"^[A-Za-z0-9_.]{1,30}$"_s);
    QString h = typed.trimmed();
    // One leading "@" is dropped after trimming, so " @Name " gives "Name". "@@name" still has an
    // "@" and fails the pattern, and a lone "@" leaves an empty string, which fails too. The case
    // is kept; connectAccount ignores it when it looks for an existing account.
    if (h.startsWith(u'@'))
        h.remove(0, 1);
    if (!handle.match(h).hasMatch())
        return std::nullopt;
    return h;
}

// The references are kept for the object's whole life, so the store, tables, clock, hub and log
// must outlive it.
ClientsApi::ClientsApi(Store &store, Tables &tables, Clock &clock, EventHub &events, ActivityLog &activity)
    : m_store(store), m_tables(tables), m_clock(clock), m_events(events), m_activity(activity)
{}

// Milliseconds since the epoch from the injected clock, the unit that grant ages and expiry times
// are reckoned in.
qint64 ClientsApi::now() const
{
    return m_clock.now().toMSecsSinceEpoch();
}

void ClientsApi::registerRoutes(Router &router)
{
    using M = QHttpServerRequest::Method;
    // Turns a member function into a plain handler. The lambda holds this, so the ClientsApi must
    // stay alive for as long as the router can call its routes.
    auto bind = [this](Reply (ClientsApi::*fn)(Request &)) {
        return [this, fn](Request &r) {
            return (this->*fn)(r);
        };
    };
    router.add(M::Get, u"/api/clients"_s, Access::SignedIn, bind(&ClientsApi::list));
    router.add(M::Post, u"/api/clients"_s, Access::Staff, bind(&ClientsApi::create));
    // The dash takes the place that {id} has in the other paths: the reply spans the accounts of
    // all clients the query admits, not those of one named client.
    router.add(M::Get, u"/api/clients/-/accounts"_s, Access::SignedIn, bind(&ClientsApi::allAccounts));
    router.add(M::Patch, u"/api/clients/{id}"_s, Access::SignedIn, bind(&ClientsApi::update));
    router.add(M::Post, u"/api/clients/{id}/accounts/connect/{platform}"_s, Access::SignedIn,
               bind(&ClientsApi::startConnect));
    router.add(M::Post, u"/api/clients/{id}/accounts/dev"_s, Access::Staff,
               bind(&ClientsApi::addTestAccount));
    router.add(M::Delete, u"/api/clients/{id}/accounts/{account}"_s, Access::SignedIn,
               bind(&ClientsApi::disconnect));
    // The connect pages are public because the person arrives with nothing but the link;
    // openGrant's check of the token takes the place of a sign-in.
    router.add(M::Get, u"/connect/{token}"_s, Access::Public, bind(&ClientsApi::connectPage), true);
    router.add(M::Post, u"/connect/{token}"_s, Access::Public, bind(&ClientsApi::finishConnect), true);
}

Client ClientsApi::visibleClient(const Request &r)
{
    const auto client = m_tables.client(r.param(u"id"_s));
    if (!client)
        fail(404, u"not_found"_s, u"That client doesn't exist."_s);
    // Returned by value: update edits its copy, and nothing is stored until saveClient.
    return *client;
}

// Call it after tx.commit(). A device that reloads on the event before the commit would still read
// the old rows and get no further signal.
void ClientsApi::announce(const QString &clientId)
{
    // Devices resynchronise clients and accounts together on this event.
    m_events.publish(u"account.updated"_s, QJsonObject{{u"client_id"_s, clientId}}, clientId);
}

Reply ClientsApi::list(Request &r)
{
    // Only the exact text "true" includes archived clients; "1", "True" or a missing parameter
    // leaves them out.
    const bool archived = r.queryValue(u"include_archived"_s).value_or(QString()) == u"true"_s;
    QJsonArray out;
    // The caller's clientId goes into the query, and the loop below filters nothing more, so
    // narrowing the list to one client happens in Tables.
    const auto clients = m_tables.clients(archived, r.who().clientId);
    for (const Client &c : clients)
        out.append(shownTo(r.who(), c));
    return Reply::json(out);
}

Reply ClientsApi::create(Request &r)
{
    const QJsonObject body = jsonBody(r);
    Client c;
    c.id = randomHex();
    // The fields are checked before the transaction opens, so a 400 leaves no client and no log
    // entry behind.
    c.name = clientName(body);
    c.color = clientColor(body);
    c.timezone = clientZone(body);
    // Posting times may be left out when creating a client, but if the key is present its value
    // has to be a valid list.
    c.postingTimes = body.contains(u"posting_times"_s) ? postingTimes(body) : QStringList();
    c.notes = optionalString(body, u"notes"_s).value_or(QString());
    Store::Transaction tx(m_store);
    m_tables.saveClient(c, now());
    m_activity.record(Actor::of(r), u"client.created"_s, u"Added the client %1"_s.arg(c.name), c.id,
                      changeOf({}, sharedFields(c)));
    tx.commit();
    announce(c.id);
    // The full record with notes can be returned here because the route is for staff.
    return Reply::json(c.toJson(), 201);
}

// A partial edit: keys missing from the body keep their stored values. All changes go into a copy,
// so a bad field further down ends the request before anything has been saved, even if earlier
// fields were fine.
Reply ClientsApi::update(Request &r)
{
    Client c = visibleClient(r);
    const Client before = c;
    const QJsonObject body = jsonBody(r);
    // The mere presence of either key is refused for a client login, even when its value would
    // change nothing.
    if (!r.who().isStaff() && (body.contains(u"archived"_s) || body.contains(u"notes"_s)))
        fail(403, u"forbidden"_s, u"Only the agency's team can archive a client or change its notes."_s);
    if (body.contains(u"name"_s))
        c.name = clientName(body);
    if (body.contains(u"color"_s))
        c.color = clientColor(body);
    if (body.contains(u"timezone"_s))
        c.timezone = clientZone(body);
    if (body.contains(u"posting_times"_s))
        c.postingTimes = postingTimes(body);
    if (const auto notes = optionalString(body, u"notes"_s))
        c.notes = *notes;
    if (const auto archived = optionalBool(body, u"archived"_s))
        c.archived = *archived;
    Store::Transaction tx(m_store);
    m_tables.saveClient(c, now());
    // The action follows the change of the flag, not the presence of the key: sending "archived":
    // true for a client already archived is logged as client.updated. When a request renames and
    // archives at once, the entry is client.archived and the new name shows in the recorded
    // change.
    const QString action = c.archived == before.archived ? u"client.updated"_s
                           : c.archived                  ? u"client.archived"_s
                                                         : u"client.restored"_s;
    m_activity.record(Actor::of(r), action,
                      action == u"client.archived"_s   ? u"Archived the client %1"_s.arg(c.name)
                      : action == u"client.restored"_s ? u"Restored the client %1"_s.arg(c.name)
                                                       : u"Edited the client %1"_s.arg(c.name),
                      c.id, changeOf(sharedFields(before), sharedFields(c)));
    tx.commit();
    announce(c.id);
    return Reply::json(shownTo(r.who(), c));
}

Reply ClientsApi::allAccounts(Request &r)
{
    QJsonArray out;
    const auto accounts = m_tables.accounts(r.who().clientId);
    for (const Account &a : accounts)
        out.append(a.toJson());
    return Reply::json(out);
}

// Both ways of connecting end here. The lookup ignores case, so connecting "BloomBakery" when
// "bloombakery" exists renews that row under its old id, and posts aimed at the id keep their
// target. The handle is then stored as typed this time. The caller must already have checked the
// platform and handle.
Account ClientsApi::connectAccount(const Actor &actor, const QString &clientId, const QString &platform,
                                   const QString &handle, const QString &displayName)
{
    const QVariant existing = m_store.scalar(
        u"SELECT id FROM accounts WHERE client_id = ? AND platform = ? AND lower(handle) = lower(?)"_s,
        {clientId, platform, handle});
    Account a = existing.isValid() ? *m_tables.account(existing.toString()) : Account{};
    if (!existing.isValid()) {
        a.id = randomHex();
        a.clientId = clientId;
        a.platform = platform;
    }
    a.handle = handle;
    // Renewing also clears an earlier problem: an account at "reconnect_required" goes back to
    // "connected" and loses its explanation.
    a.status = u"connected"_s;
    a.statusDetail.clear();
    // The first name that isn't empty wins: the one just given, then the stored one, then the
    // handle. Renewing without a name keeps "Bloom Bakery"; a new account "harborfit" without one
    // is shown as "harborfit".
    a.displayName = displayName.isEmpty() ? (a.displayName.isEmpty() ? handle : a.displayName) : displayName;
    a.tokenExpiresAt = Timestamp::fromMSecsSinceEpoch(now() + accessLifetimeMs);
    Store::Transaction tx(m_store);
    m_tables.saveAccount(a, now());
    m_activity.record(actor, u"account.connected"_s, u"Connected @%1 on %2"_s.arg(a.handle, a.platformName()),
                      clientId);
    tx.commit();
    announce(clientId);
    return a;
}

Reply ClientsApi::startConnect(Request &r)
{
    const Client c = visibleClient(r);
    // requirePlatform runs while the arguments are evaluated, so an unknown platform ends the
    // request before a grant is written.
    const QString token = newConnectGrant(c.id, requirePlatform(r.param(u"platform"_s)));
    return Reply::json(QJsonObject{{u"authorize_url"_s, r.baseUrl() + u"/connect/"_s + token}});
}

QString ClientsApi::newConnectGrant(const QString &clientId, const QString &platform)
{
    // The plain token exists only in the return value and can't be read back from the table. The
    // insert leaves used_at null, which openGrant takes to mean unused.
    const QString token = randomToken();
    m_store.exec(
        u"INSERT INTO connect_grants (token_hash, client_id, platform, created_at) VALUES (?, ?, ?, ?)"_s,
        {sha256Hex(token.toLatin1()), clientId, platform, now()});
    return token;
}

namespace {

struct Grant
{
    QString clientId;
    QString platform;
};

// Looks the token up by its digest and gives none for an unknown, used or outdated grant alike. It
// doesn't mark the grant as used; finishConnect does that.
std::optional<Grant> openGrant(Store &store, const QString &token, qint64 now)
{
    QSqlQuery q = store.exec(
        u"SELECT client_id, platform, created_at, used_at FROM connect_grants WHERE token_hash = ?"_s,
        {sha256Hex(token.toUtf8())});
    // q.next() has to come first, as the values can be read only once the query stands on a row.
    // The age test is strict: a grant is still good at exactly 1,800,000 ms and expired one
    // millisecond later.
    if (!q.next() || !q.value(3).isNull() || now - q.value(2).toLongLong() > grantLifetimeMs)
        return std::nullopt;
    return Grant{q.value(0).toString(), q.value(1).toString()};
}

Reply expiredGrantPage()
{
    return Reply::html(htmlPage(u"Link expired"_s, u"This link has expired"_s,
                                u"<p>Start connecting the account again from Corvanel.</p>"_s),
                       410);
}

// Builds the page for the first visit and for a rejected handle, when error is set. The client's
// name and the error are escaped because they are placed into HTML; the form token field goes in
// as markup.
QString connectForm(const QString &token, const Grant &grant, const QString &clientName, const QString &error)
{
    QString body =
        u"<p>Corvanel wants to schedule and publish posts to your %1 account for <b>%2</b>.</p>"_s.arg(
            escaped(platformName(grant.platform)), escaped(clientName));
    if (!error.isEmpty())
        body += u"<p class=\"error\">%1</p>"_s.arg(escaped(error));
    // The form token is made for this path, and finishConnect checks it against "/connect/" +
    // token. Both must be built alike, or the submitted form is taken for a stale one.
    const QString page = u"/connect/"_s + token;
    body += uR"(<form method="post" action="%1">%3
<label for="handle">Account handle</label>
<input id="handle" name="handle" autocomplete="username" required>
<label for="display_name">Display name (optional)</label>
<input id="display_name" name="display_name">
<button type="submit">Allow access</button>
</form>
<p class="note">Dry run: the account is recorded here; %2 is never contacted.</p>)"_s.arg(
        escaped(page), escaped(platformName(grant.platform)), formTokenField(page));
    return htmlPage(u"Sign in to %1"_s.arg(platformName(grant.platform)),
                    u"Sign in to %1"_s.arg(platformName(grant.platform)), body);
}

} // namespace

// Showing the form leaves the grant open, so the page can be reloaded until the half hour is over.
Reply ClientsApi::connectPage(Request &r)
{
    const QString token = r.param(u"token"_s);
    const auto grant = openGrant(m_store, token, now());
    if (!grant)
        return expiredGrantPage();
    const auto client = m_tables.client(grant->clientId);
    return Reply::html(connectForm(token, *grant, client ? client->name : QString(), {}));
}

Reply ClientsApi::finishConnect(Request &r)
{
    const QString token = r.param(u"token"_s);
    // Checked again on submission, since the grant may have run out or been used while the form
    // stood open.
    const auto grant = openGrant(m_store, token, now());
    if (!grant)
        return expiredGrantPage();
    const auto client = m_tables.client(grant->clientId);
    if (!client)
        return expiredGrantPage();
    const QUrlQuery form = formFields(r.body);
    if (!formTokenValid(form, u"/connect/"_s + token))
        return staleFormPage();
    const auto handle = normalHandle(form.queryItemValue(u"handle"_s, QUrl::FullyDecoded));
    // A bad handle returns before the grant is marked, so the person can correct it with the same
    // link.
    if (!handle)
        return Reply::html(connectForm(token, *grant, client->name,
                                       u"A handle has up to 30 letters, digits, dots and underscores."_s),
                           400);
    // Blanks alone become an empty name, which makes connectAccount fall back to the stored name
    // or the handle.
    const QString displayName = form.queryItemValue(u"display_name"_s, QUrl::FullyDecoded).trimmed().left(80);
    // The grant is spent before the account is written, so sending the form again finds used_at
    // set and ends at the expired page.
    m_store.exec(u"UPDATE connect_grants SET used_at = ? WHERE token_hash = ?"_s,
                 {now(), sha256Hex(token.toUtf8())});
    // The platform's sign-in page has no caller of ours: the server records the connection itself.
    const Account a = connectAccount(Actor::system(), client->id, grant->platform, *handle, displayName);
    return Reply::html(htmlPage(u"Connected"_s, u"Connected @%1"_s.arg(a.handle),
                                u"<p>You can close this window and return to Corvanel.</p>"_s));
}

// Connects without a grant or page. The log names the signed-in staff member instead of the
// system, and the empty display name leaves the choice to connectAccount.
Reply ClientsApi::addTestAccount(Request &r)
{
    const Client c = visibleClient(r);
    const QJsonObject body = jsonBody(r);
    const QString platform = requirePlatform(requireString(body, u"platform"_s));
    const auto handle = normalHandle(requireString(body, u"handle"_s));
    if (!handle)
        fail(400, u"invalid_field"_s, u"A handle has up to 30 letters, digits, dots and underscores."_s);
    return Reply::json(connectAccount(Actor::of(r), c.id, platform, *handle, {}).toJson(), 201);
}

// Keeps the row and changes its status, so posts can still refer to the account and connectAccount
// can later revive it under the same id.
Reply ClientsApi::disconnect(Request &r)
{
    const Client c = visibleClient(r);
    auto account = m_tables.account(r.param(u"account"_s));
    // Routing decided about the client in the path, not about the account, so the account's owner
    // is compared here. Another client's account gets the same 404 as an unknown one.
    if (!account || account->clientId != c.id)
        fail(404, u"not_found"_s, u"That account isn't connected to this client."_s);
    account->status = u"disconnected"_s;
    account->statusDetail.clear();
    account->tokenExpiresAt.reset();
    Store::Transaction tx(m_store);
    m_tables.saveAccount(*account, now());
    m_activity.record(Actor::of(r), u"account.disconnected"_s,
                      u"Disconnected @%1 from %2"_s.arg(account->handle, account->platformName()), c.id);
    tx.commit();
    announce(c.id);
    return Reply::ok();
}

} // namespace corvanel::server
