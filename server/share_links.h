#pragma once

#include "server/http.h"

#include "data/models.h"

#include <QUrlQuery>

#include <variant>

namespace corvanel {
class Clock;
}

namespace corvanel::server {

class ActivityLog;
class ClientsApi;
class PostsApi;
class Router;
class Store;
class Tables;

// Share links: private, expiring pages for a client's own people that need no login. A connect link
// lets them connect the client's Instagram and X accounts; an approval link lets them approve the
// client's upcoming posts or ask for changes. The address holds a random token shown only once; the
// server keeps its digest.
class ShareLinksApi
{
public:
    ShareLinksApi(Store &store, Tables &tables, Clock &clock, ClientsApi &clients, PostsApi &posts,
                  ActivityLog &activity);

    void registerRoutes(Router &router);

    struct Kind;

private:
    Reply list(const Kind &kind, Request &r);
    Reply create(const Kind &kind, Request &r);
    Reply revoke(const Kind &kind, Request &r);
    Reply connectPage(Request &r);
    Reply startConnect(Request &r);
    Reply approvalPage(Request &r);
    Reply decide(Request &r);

    // The client of the live link behind the page's token, or the page that explains why there is none
    // (404 unknown, 410 revoked or expired).
    std::variant<Client, Reply> open(const Kind &kind, const Request &r);
    // The page's own address, which its forms post to and their form token is tied to.
    static QString pagePath(const Kind &kind, const Request &r);
    // What the approval page says after a decision was sent: shown in the card of the post it was
    // about (or above the list when that post is no longer listed), with the comment kept when refused.
    struct Answer
    {
        QString postId;
        QString text;
        bool refused = false;
        QString comment;
    };
    static QString answerLine(const Answer &answer);
    QString approvalBody(const Client &client, const QString &page, const Answer &answer);
    QString postCard(const Post &post, const Client &client, const QString &page, const Answer &answer);
    qint64 now() const;

    Store &m_store;
    Tables &m_tables;
    Clock &m_clock;
    ClientsApi &m_clients;
    PostsApi &m_posts;
    ActivityLog &m_activity;
};

} // namespace corvanel::server
