#pragma once

#include "server/http.h"
#include "server/options.h"

#include <QJsonObject>

namespace corvanel {
class Clock;
}

namespace corvanel::server {

class ActivityLog;
class EventHub;
class Router;
class Store;

// Sign-in and sessions: the owner's set-up, password sign-in, access and refresh tokens, sessions
// that can be ended, password change and the browser hand-off with its confirmation page.
class Auth
{
public:
    Auth(Store &store, Clock &clock, const ServerOptions &options, EventHub &events, ActivityLog &activity);

    void registerRoutes(Router &router);

    // The caller behind the request's bearer token; refuses with 401 otherwise (code "signed_out"
    // when the token's session was ended).
    Caller authenticate(const Request &request);

    // Ends the session at once: its tokens are refused with "signed_out" and its event streams close.
    void endSession(const QString &sessionId, const QString &reason);
    // Ends every open session of the user the same way.
    void endSessionsOf(const QString &userId, const QString &reason);

private:
    Reply status(Request &r);
    Reply setup(Request &r);
    Reply login(Request &r);
    Reply refresh(Request &r);
    Reply logout(Request &r);
    Reply me(Request &r);
    Reply changePassword(Request &r);
    Reply sessions(Request &r);
    Reply endSessionOf(Request &r);
    Reply startHandoff(Request &r);
    Reply claimHandoff(Request &r);
    Reply handoffPage(Request &r);
    Reply confirmHandoff(Request &r);

    bool ownerExists();
    // Opens a session for the user and answers with a fresh pair of tokens.
    QJsonObject openSession(const QString &userId, const QString &device, const QString &platform,
                            const QString &ip);
    QJsonObject issueTokens(const QString &sessionId);
    // The user id for an e-mail (empty for the owner) and password, or empty when they don't match.
    QString checkCredentials(const QString &email, const QString &password);
    QString handoffForm(const QString &id, const QString &code, const QString &error);
    qint64 now() const;

    Store &m_store;
    Clock &m_clock;
    const ServerOptions &m_options;
    EventHub &m_events;
    ActivityLog &m_activity;
};

} // namespace corvanel::server
