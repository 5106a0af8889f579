#pragma once

#include "server/http.h"

#include "data/models.h"

namespace corvanel {
class Clock;
}

namespace corvanel::server {

class ActivityLog;
struct Actor;
class EventHub;
class Router;
class Store;
class Tables;

// Clients and their connected accounts, including the page that stands in for a social platform's
// own sign-in when an account is connected (dry run: nothing leaves this machine).
class ClientsApi
{
public:
    ClientsApi(Store &store, Tables &tables, Clock &clock, EventHub &events, ActivityLog &activity);

    void registerRoutes(Router &router);

    // Creates the account of that client, platform and handle, or renews it when it exists: connected,
    // with access for another 60 days.
    Account connectAccount(const Actor &actor, const QString &clientId, const QString &platform,
                           const QString &handle, const QString &displayName);

    // A one-time token for the page that stands in for the platform's sign-in (at "/connect/" + token),
    // good for 30 minutes. Only its digest is kept.
    QString newConnectGrant(const QString &clientId, const QString &platform);

private:
    Reply list(Request &r);
    Reply create(Request &r);
    Reply update(Request &r);
    Reply allAccounts(Request &r);
    Reply startConnect(Request &r);
    Reply connectPage(Request &r);
    Reply finishConnect(Request &r);
    Reply addTestAccount(Request &r);
    Reply disconnect(Request &r);

    // The client named in the path; 404 when there is none. Whether the caller may see it was decided
    // at routing.
    Client visibleClient(const Request &r);
    void announce(const QString &clientId);
    qint64 now() const;

    Store &m_store;
    Tables &m_tables;
    Clock &m_clock;
    EventHub &m_events;
    ActivityLog &m_activity;
};

// Accepts a handle as typed ("@Name" or "name"): letters, digits, "_" and "." up to 30 characters.
// Returns it without the "@", or none when it is not a handle.
std::optional<QString> normalHandle(const QString &typed);

} // namespace corvanel::server
