/*
 * Picks the handler for a request and decides whether a client login may use it. match() finds the
 * route and fills the request's params; admit() judges a route first by its access, then by the
 * client that owns the addressed record. Both walk their lists in the order of registration and
 * stop at the first that fits, so that order matters.
 */
#include "server/router.h"

using namespace Qt::StringLiterals;

namespace corvanel::server {

namespace {

// Families only the agency's team may use: a client's own login is refused them all, whichever
// handler answers them now or later.
const QStringList staffOnly{u"/api/workspace"_s, u"/api/users"_s, u"/api/settings"_s, u"/api/backup"_s,
                            u"/api/reports/costs"_s};
const QStringList staffOnlyUnderClient{u"users"_s};

// A slash or dot must follow the prefix, so "/api/usersettings" isn't taken for "/api/users".
// Under a client the fourth part counts, as in "/api/clients/{id}/users".
bool isStaffOnly(const QStringList &pattern, const QString &text)
{
    for (const QString &prefix : staffOnly) {
        // "/api/reports/costs.csv" belongs to "/api/reports/costs" as much as a path below it does.
        if (text == prefix || text.startsWith(prefix + u'/') || text.startsWith(prefix + u'.'))
            return true;
    }
    return pattern.size() >= 4 && pattern[1] == u"clients"_s && staffOnlyUnderClient.contains(pattern[3]);
}

} // namespace

void Router::add(QHttpServerRequest::Method method, const QString &pattern, Access access, Handler handler,
                 bool secretPath)
{
    const QStringList parts = pattern.split(u'/', Qt::SkipEmptyParts);
    if (access == Access::SignedIn && isStaffOnly(parts, pattern))
        access = Access::Staff;
    m_routes.append(Route{method, parts, pattern, access, std::move(handler), secretPath});
}

void Router::ownedBy(const QString &prefix, ClientOf clientOf)
{
    m_scopes.append(Scope{prefix.split(u'/', Qt::SkipEmptyParts), std::move(clientOf)});
}

void Router::admit(const Route &route, const Request &request) const
{
    const Caller &caller = request.who();
    if (caller.isStaff())
        return;
    if (route.access == Access::Staff)
        fail(403, u"forbidden"_s, u"Only the agency's team can do that."_s);
    // The first scope that fits decides, so a longer prefix has to be registered before a shorter
    // one it extends. Parts are compared as written, "{id}" included. A route under no scope
    // passes here and leaves the narrowing to its handler.
    for (const Scope &scope : m_scopes) {
        if (route.pattern.mid(0, scope.prefix.size()) != scope.prefix)
            continue;
        if (scope.clientOf(request) != caller.clientId)
            fail(404, u"not_found"_s, u"There's nothing at this address."_s);
        return;
    }
}

bool Router::matches(const Route &route, const QStringList &segments, QHash<QString, QString> *params)
{
    params->clear();
    const QStringList &p = route.pattern;
    for (qsizetype i = 0; i < p.size(); ++i) {
        const QString &part = p[i];
        const bool named = part.startsWith(u'{') && part.endsWith(u'}');
        // The name is cut free of "{" and "*}", three characters: "/files/{path*}" on /files/a/b
        // sets path to "a/b". At least one part must be left.
        if (named && part.endsWith(u"*}"_s)) {
            if (i >= segments.size())
                return false;
            params->insert(part.mid(1, part.size() - 3), segments.mid(i).join(u'/'));
            return true;
        }
        if (i >= segments.size())
            return false;
        if (named) {
            if (segments[i].isEmpty())
                return false;
            params->insert(part.mid(1, part.size() - 2), segments[i]);
        } else if (part != segments[i]) {
            return false;
        }
    }
    return p.size() == segments.size();
}

Router::Match Router::match(Request &request) const
{
    Match result;
    QHash<QString, QString> params;
    // Literal routes are listed before the ones with named parts that could shadow them
    // ("/api/posts/preview" before "/api/posts/{id}"), so the first match wins.
    for (const Route &route : m_routes) {
        if (!matches(route, request.segments, &params))
            continue;
        // The search goes on after a wrong method, as a later route may have the same path; the
        // flag tells that case from an unknown path.
        result.pathKnown = true;
        if (route.method == request.method) {
            result.route = &route;
            request.params = params;
            return result;
        }
    }
    return result;
}

} // namespace corvanel::server
