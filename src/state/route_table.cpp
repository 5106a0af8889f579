/*
 * Holds the fixed table of pages and answers questions about paths from it. `Route::match`
 * compares a path with the rows segment by segment, `branchRoot` finds the one-segment row of a
 * branch, and `chainOf` works on the text alone without looking at the table. Nothing here changes
 * at run time.
 */
#include "state/route_table.h"

#include <array>

namespace corvanel {

namespace {

using P = RouteRow::Page;
using L = QLatin1StringView;

constexpr L section = sectionPageView;
constexpr L noIcon{};

// Fields are positional, in the order `RouteRow` declares them. The first matching row wins, so a
// fixed path would have to stand before an ":id" row that also fits it; no two patterns overlap
// now.
constexpr std::array rows{
    RouteRow{P::SignIn, L("/signin"), -1, L("Sign in"), noIcon, noIcon, L(), L(), L()},
    RouteRow{P::Calendar, L("/calendar"), 0, L("Calendar"), L("calendar"), L("calendar_today"),
             L("Scheduled and published posts by month and week, in each client's time zone."),
             L("qrc:/Corvanel/Calendar/CalendarScreen.qml"), L()},
    RouteRow{P::Posts, L("/posts"), 1, L("Posts"), L("square_list"), L("square_list_fill"),
             L("Posts by status: scheduled, drafts, published and failed."),
             L("qrc:/Corvanel/Posts/PostsScreen.qml"), L()},
    RouteRow{P::Inbox, L("/inbox"), 2, L("Inbox"), L("tray"), L("tray_fill"),
             L("Comments and direct messages from every account."), L("qrc:/Corvanel/Inbox/InboxScreen.qml"), L()},
    RouteRow{P::Activity, L("/activity"), 3, L("Activity"), L("waveform_path_ecg"), L("waveform_path_ecg"),
             L("What happened in the workspace, and who is working now."),
             L("qrc:/Corvanel/Activity/ActivityScreen.qml"), L()},
    RouteRow{P::Presence, L("/activity/presence"), 3, L("Presence"), L("person_crop_circle"), noIcon,
             L("Your sessions and active time over the last two weeks."),
             L("qrc:/Corvanel/Activity/PresenceScreen.qml"), L()},
    RouteRow{P::Settings, L("/settings"), 4, L("Settings"), L("gear_alt"), L("gear_alt_fill"),
             L("Appearance, server, workspace, team and clients."),
             L("qrc:/Corvanel/Settings/SettingsScreen.qml"), L()},
    RouteRow{P::Clients, L("/settings/clients"), 4, L("Clients"), L("person_2"), noIcon,
             L("The agency's clients and their accounts."), L("qrc:/Corvanel/Clients/ClientsScreen.qml"), L()},
    RouteRow{P::ClientDetail, L("/settings/clients/:id"), 4, L("Client"), L("person_crop_circle"), noIcon,
             L("The client's accounts, logins and share links."),
             L("qrc:/Corvanel/Clients/ClientDetailScreen.qml"), L("clientId")},
    RouteRow{P::Costs, L("/settings/costs"), 4, L("Costs"), L("money_dollar_circle"), noIcon,
             L("What publishing and checks have cost."), L("qrc:/Corvanel/Costs/CostsScreen.qml"), L()},
    RouteRow{P::Sessions, L("/settings/sessions"), 4, L("Sessions"), L("device_laptop"), noIcon,
             L("The devices signed in to the workspace."),
             L("qrc:/Corvanel/Settings/SessionsScreen.qml"), L()},
    RouteRow{P::PostPage, L("/post/:id"), -1, L("Post"), L("doc_text"), noIcon,
             L("The post with its accounts and status."), L("qrc:/Corvanel/Posts/PostDetail.qml"), L("postId")},
};

} // namespace

std::span<const RouteRow> routeTable()
{
    return rows;
}

std::optional<Route> Route::match(const QString &path)
{
    const QStringList segments = path.split(u'/');
    // A leading slash makes the first segment empty. "calendar" gives one segment and is refused
    // here, as is the empty path.
    if (segments.size() < 2 || !segments.first().isEmpty())
        return std::nullopt;
    for (const RouteRow &row : rows) {
        const QStringList wanted = QString(row.pattern).split(u'/');
        // Segment counts must agree, so "/calendar/" (three segments, the last empty) does not
        // match "/calendar" (two).
        if (wanted.size() != segments.size())
            continue;
        QString id;
        bool matches = true;
        for (qsizetype i = 1; i < wanted.size() && matches; ++i) {
            if (wanted.at(i) == u":id") {
                id = segments.at(i);
                // An id must have text: "/settings/clients/" has the four segments of the client
                // page but is refused for its empty last one.
                matches = !id.isEmpty();
            } else {
                matches = wanted.at(i) == segments.at(i);
            }
        }
        if (matches)
            return Route{&row, id};
    }
    return std::nullopt;
}

QString branchRoot(int branch)
{
    for (const RouteRow &row : rows) {
        // Dropping the leading slash leaves a slash only in deeper paths: for branch 3, "activity"
        // qualifies and "activity/presence" does not.
        if (row.branch == branch && !row.pattern.sliced(1).contains(u'/'))
            return row.pattern;
    }
    return {};
}

QStringList chainOf(const QString &path)
{
    QStringList chain;
    // Starts past the leading slash, which would otherwise add an empty first entry. For
    // "/settings/clients/abc" slashes are then found at 9 and 17, giving the prefixes of those
    // lengths.
    qsizetype from = 1;
    while (true) {
        const qsizetype slash = path.indexOf(u'/', from);
        if (slash < 0)
            break;
        chain.append(path.left(slash));
        from = slash + 1;
    }
    // The full path always closes the chain, so the result is never empty.
    chain.append(path);
    return chain;
}

} // namespace corvanel
