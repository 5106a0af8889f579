/*
 * Answers the shell views' questions about a path by matching it against the route table and
 * reading the row found. The path lookups go through shellRoute, so an unknown path and one
 * without a view both give an empty result. The tabs come from the router's branches, and the
 * stack helpers compare or read chains of paths. Nothing is stored between calls.
 */
#include "features/shell/shell_routes.h"

#include "state/route_table.h"
#include "state/router.h"

#include <QFile>
#include <QUrl>

using namespace Qt::StringLiterals;

namespace corvanel {

namespace {

// The route of a page the shell shows; sign-in is shown by the window instead.
std::optional<Route> shellRoute(const QString &path)
{
    std::optional<Route> route = Route::match(path);
    if (!route || route->row->view.isEmpty())
        return std::nullopt;
    return route;
}

} // namespace

// Each branch root has to match a row of the table, as the match is dereferenced without a test.
QVariantList ShellRoutes::tabs()
{
    QVariantList tabs;
    for (int branch = 0; branch < Router::branchCount; ++branch) {
        const RouteRow &row = *Route::match(branchRoot(branch))->row;
        tabs.append(QVariantMap{{u"label"_s, QString(row.title)},
                                {u"icon"_s, QString(row.icon)},
                                {u"selectedIcon"_s, QString(row.selectedIcon)}});
    }
    return tabs;
}

QString ShellRoutes::viewOf(const QString &path)
{
    const std::optional<Route> route = shellRoute(path);
    return route ? QString(route->row->view) : QString();
}

QVariantMap ShellRoutes::viewPropertiesOf(const QString &path)
{
    const std::optional<Route> route = shellRoute(path);
    if (!route)
        return {};
    // The keys must be property names of the view. The id goes under the name the row gives, and
    // rows without such a name pass no id.
    QVariantMap properties;
    if (!route->row->idProperty.isEmpty())
        properties.insert(route->row->idProperty, route->id);
    if (route->row->view == sectionPageView)
        properties.insert(u"path"_s, path);
    return properties;
}

QString ShellRoutes::titleOf(const QString &path)
{
    const std::optional<Route> route = shellRoute(path);
    return route ? QString(route->row->title) : QString();
}

QString ShellRoutes::iconOf(const QString &path)
{
    const std::optional<Route> route = shellRoute(path);
    return route ? QString(route->row->icon) : QString();
}

QString ShellRoutes::summaryOf(const QString &path)
{
    const std::optional<Route> route = shellRoute(path);
    return route ? QString(route->row->summary) : QString();
}

QString ShellRoutes::backLabelOf(const QString &path)
{
    const QStringList chain = chainOf(path);
    // The chain ends with the path itself, so the entry before the last is the page that going
    // back shows.
    return chain.size() > 1 ? titleOf(chain.at(chain.size() - 2)) : QString();
}

// Stops at the first difference, so equal pages above it don't count: a, b, c against a, x, c
// gives 1.
int ShellRoutes::sharedDepth(const QStringList &shown, const QStringList &wanted)
{
    int depth = 0;
    while (depth < shown.size() && depth < wanted.size() && shown.at(depth) == wanted.at(depth))
        ++depth;
    return depth;
}

QStringList ShellRoutes::missingViews()
{
    QStringList missing;
    for (const RouteRow &row : routeTable()) {
        // Qt opens resources as files under ":" plus the path, so "qrc:/a/B.qml" is looked up as
        // ":/a/B.qml". Rows without a view are skipped, since the shell doesn't show them.
        if (!row.view.isEmpty() && !QFile::exists(u':' + QUrl(QString(row.view)).path()))
            missing.append(row.view);
    }
    return missing;
}

} // namespace corvanel
