#pragma once

#include "server/http.h"

#include <QHttpServerRequest>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace corvanel::server {

enum class Access
{
    Public,   // anyone
    SignedIn, // a valid access token
    Staff,    // a valid access token of the owner or a team member (not a client login)
};

using Handler = std::function<Reply(Request &)>;
// The client that owns the record a request addresses; empty when there is no such record.
using ClientOf = std::function<QString(const Request &)>;

// Maps a method and a path to a handler. Patterns are written like "/api/posts/{id}/schedule";
// a last part "{name*}" takes the rest of the path, slashes included.
class Router
{
public:
    struct Route
    {
        QHttpServerRequest::Method method;
        QStringList pattern;
        QString text;
        Access access;
        Handler handler;
        // The path holds a secret (a one-time page address): the log shows the pattern instead.
        bool secretPath;
    };

    struct Match
    {
        const Route *route = nullptr;
        bool pathKnown = false; // some route has this path, under another method
    };

    // Routes of the staff-only families (see router.cpp) are for staff whatever `access` says.
    void add(QHttpServerRequest::Method method, const QString &pattern, Access access, Handler handler,
             bool secretPath = false);
    // Every route under `prefix` (written like a pattern, "/api/posts/{id}") addresses a record of one
    // client, the one `clientOf` names; a client login reaches only its own client's records.
    void ownedBy(const QString &prefix, ClientOf clientOf);
    // Finds the route for the request and fills its named parts into request.params.
    Match match(Request &request) const;
    // Refuses a signed-in caller the route is not for: 403 for a client login on a staff route, 404
    // when the addressed record belongs to another client (so it learns nothing of other clients).
    void admit(const Route &route, const Request &request) const;

private:
    static bool matches(const Route &route, const QStringList &segments, QHash<QString, QString> *params);

    struct Scope
    {
        QStringList prefix;
        ClientOf clientOf;
    };

    QList<Route> m_routes;
    QList<Scope> m_scopes;
};

} // namespace corvanel::server
