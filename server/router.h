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

    void add(QHttpServerRequest::Method method, const QString &pattern, Access access, Handler handler,
             bool secretPath = false);
    // Finds the route for the request and fills its named parts into request.params.
    Match match(Request &request) const;

private:
    static bool matches(const Route &route, const QStringList &segments, QHash<QString, QString> *params);

    QList<Route> m_routes;
};

} // namespace corvanel::server
