#include "server/router.h"

using namespace Qt::StringLiterals;

namespace corvanel::server {

void Router::add(QHttpServerRequest::Method method, const QString &pattern, Access access, Handler handler,
                 bool secretPath)
{
    m_routes.append(Route{method, pattern.split(u'/', Qt::SkipEmptyParts), pattern, access,
                          std::move(handler), secretPath});
}

bool Router::matches(const Route &route, const QStringList &segments, QHash<QString, QString> *params)
{
    params->clear();
    const QStringList &p = route.pattern;
    for (qsizetype i = 0; i < p.size(); ++i) {
        const QString &part = p[i];
        const bool named = part.startsWith(u'{') && part.endsWith(u'}');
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
