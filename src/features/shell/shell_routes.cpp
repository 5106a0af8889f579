#include "features/shell/shell_routes.h"

#include "state/router.h"

using namespace Qt::StringLiterals;

namespace corvanel {

namespace {

struct SectionText
{
    Route::Page page;
    QString title;
    QString icon;
    QString summary;
};

const QList<SectionText> &sections()
{
    static const QList<SectionText> all{
        {Route::Page::Calendar, u"Calendar"_s, u"calendar"_s,
         u"Scheduled and published posts by month and week, in each client's time zone."_s},
        {Route::Page::Posts, u"Posts"_s, u"list_bullet"_s,
         u"Posts by status: scheduled, drafts, published and failed."_s},
        {Route::Page::Inbox, u"Inbox"_s, u"tray"_s, u"Comments and direct messages from every account."_s},
        {Route::Page::Activity, u"Activity"_s, u"waveform_path"_s,
         u"What happened in the workspace, and who is working now."_s},
        {Route::Page::Settings, u"Settings"_s, u"gear_alt"_s,
         u"Appearance, server, workspace, team and clients."_s},
        {Route::Page::Clients, u"Clients"_s, u"person_2"_s, u"The agency's clients and their accounts."_s},
        {Route::Page::ClientDetail, u"Client"_s, u"person_crop_circle"_s,
         u"The client's accounts, logins and share links."_s},
        {Route::Page::Costs, u"Costs"_s, u"money_dollar_circle"_s, u"What publishing and checks have cost."_s},
        {Route::Page::Sessions, u"Sessions"_s, u"device_laptop"_s, u"The devices signed in to the workspace."_s},
        {Route::Page::PostPage, u"Post"_s, u"doc_text"_s, u"The post with its accounts and status."_s},
    };
    return all;
}

const SectionText *sectionOf(const QString &path)
{
    const std::optional<Route> route = Route::match(path);
    if (!route)
        return nullptr;
    for (const SectionText &s : sections()) {
        if (s.page == route->page)
            return &s;
    }
    return nullptr;
}

} // namespace

ShellRoutes::Page ShellRoutes::pageOf(const QString &path)
{
    const std::optional<Route> route = Route::match(path);
    if (!route || route->page == Route::Page::SignIn)
        return Page::Unknown;
    switch (route->page) {
    case Route::Page::Posts:
        return Page::Posts;
    case Route::Page::PostPage:
        return Page::PostDetail;
    default:
        return Page::Section;
    }
}

QString ShellRoutes::idOf(const QString &path)
{
    const std::optional<Route> route = Route::match(path);
    return route ? route->id : QString();
}

QString ShellRoutes::titleOf(const QString &path)
{
    const SectionText *s = sectionOf(path);
    return s ? s->title : QString();
}

QString ShellRoutes::iconOf(const QString &path)
{
    const SectionText *s = sectionOf(path);
    return s ? s->icon : QString();
}

QString ShellRoutes::summaryOf(const QString &path)
{
    const SectionText *s = sectionOf(path);
    return s ? s->summary : QString();
}

int ShellRoutes::sharedDepth(const QStringList &shown, const QStringList &wanted)
{
    int depth = 0;
    while (depth < shown.size() && depth < wanted.size() && shown.at(depth) == wanted.at(depth))
        ++depth;
    return depth;
}

} // namespace corvanel
