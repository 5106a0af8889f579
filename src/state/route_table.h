#pragma once

#include <QLatin1StringView>
#include <QString>
#include <QStringList>

#include <optional>
#include <span>

namespace corvanel {

// Every page the window can show, once: where it lives, which shell branch holds it, how the sidebar,
// the tab bar and the page bars name it, and which view shows it. The router, the shell's navigation
// and its page loaders all read this table; a new screen is one more row.
struct RouteRow
{
    enum class Page {
        SignIn,
        Calendar,
        Posts,
        Inbox,
        Activity,
        Settings,
        Clients,
        ClientDetail,
        Costs,
        Sessions,
        PostPage,
        Presence,
    };

    Page page;
    // The path, where ":id" stands for one segment that the page receives as its id.
    QLatin1StringView pattern;
    // Shell branch 0..4 (a branch's first page is the one-segment path), or -1 above the shell.
    int branch;
    QLatin1StringView title;
    QLatin1StringView icon;
    // The tab's icon while its branch is shown; branch roots only.
    QLatin1StringView selectedIcon;
    // One sentence on what the page holds, for its empty state and its section page.
    QLatin1StringView summary;
    // The resource address of the page's view; empty for the sign-in screen, which the window
    // shows instead of the shell.
    QLatin1StringView view;
    // The view's property that receives the path's id; empty for paths without one.
    QLatin1StringView idProperty;
};

// The view of sections whose own screen is not built yet: it shows the row's title and summary.
inline constexpr QLatin1StringView sectionPageView{"qrc:/Corvanel/Shell/SectionPage.qml"};

std::span<const RouteRow> routeTable();

// What a path shows: its row of the table and the id the path carries (empty when it has none).
struct Route
{
    using Page = RouteRow::Page;

    const RouteRow *row;
    QString id;

    Page page() const { return row->page; }
    int branch() const { return row->branch; }

    // The route of a path, or nothing for a path no page answers to.
    static std::optional<Route> match(const QString &path);
};

// The first page of a shell branch.
QString branchRoot(int branch);

// "/settings/clients/abc" → ["/settings", "/settings/clients", "/settings/clients/abc"]
QStringList chainOf(const QString &path);

} // namespace corvanel
