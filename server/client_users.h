#pragma once

#include "server/http.h"

#include <utility>
#include <variant>

namespace corvanel {
class Clock;
}

namespace corvanel::server {

class ActivityLog;
class Auth;
class Router;
class Store;
class Tables;

// Client logins: people at a client who sign in to the program and see only that client. The agency
// invites them; the one-time invitation page lets the person choose a password, after which they sign
// in with their e-mail like anyone else. A login turned off is signed out everywhere at once.
class ClientUsersApi
{
public:
    ClientUsersApi(Store &store, Tables &tables, Clock &clock, Auth &auth, ActivityLog &activity);

    void registerRoutes(Router &router);

    // The body's "email", trimmed and in lower case: 400 unless it is an address, 409 "email_taken"
    // when someone on this server already signs in with it.
    QString unusedEmail(const QJsonObject &body);
    // A new invitation link (7 days, once) for the person to choose a password; earlier unused ones
    // stop working.
    QString newInvite(const QString &userId, const Request &r);

private:
    Reply list(Request &r);
    Reply invite(Request &r);
    Reply reinvite(Request &r);
    Reply turnOff(Request &r);
    Reply invitePage(Request &r);
    Reply choosePassword(Request &r);

    struct Login
    {
        QString id;
        QString email;
        QString clientId;
    };
    // The client login named in the path; 404 for anyone else.
    Login clientLogin(const Request &r);
    // The invitation behind the page's token: the login's id and e-mail, or the page that explains why
    // there is none (404 unknown, 410 used, expired or turned off).
    std::variant<std::pair<QString, QString>, Reply> openInvite(const Request &r);
    qint64 now() const;

    Store &m_store;
    Tables &m_tables;
    Clock &m_clock;
    Auth &m_auth;
    ActivityLog &m_activity;
};

} // namespace corvanel::server
