#pragma once

#include "server/http.h"

#include "data/models.h"

#include <QJsonArray>

namespace corvanel {
class Clock;
}

namespace corvanel::server {

class ActivityLog;
struct Actor;

// What X charges for publishing the target: one amount in US dollars per paid request (the caption
// and each non-blank part of its thread), more for a text with a link.
QList<double> xRequestCosts(const PostTarget &target, const QString &caption);

class EventHub;
class Router;
class Scheduler;
class Store;
class Tables;

// Posts: the lists the program synchronises from (time window, status lists, further pages), one
// post, and every change with its version check, plus the check of a post being written (preview).
class PostsApi
{
public:
    PostsApi(Store &store, Tables &tables, Clock &clock, EventHub &events, Scheduler &scheduler,
             ActivityLog &activity);

    void registerRoutes(Router &router);

    // The client's next posting time after `after` that no scheduled post holds yet; none when the
    // client has no posting times.
    std::optional<qint64> nextFreeSlot(const Client &client, qint64 after);
    // Stores an accepted change with its log entry (`action` by `actor`, in the words of `summary`) in
    // one transaction: the version goes up by one and devices hear of it.
    void storeChange(Post &post, const Actor &actor, const QString &action, const QString &summary);

private:
    Reply list(Request &r);
    Reply one(Request &r);
    Reply create(Request &r);
    Reply update(Request &r);
    Reply schedule(Request &r);
    Reply unschedule(Request &r);
    Reply publishNow(Request &r);
    Reply retry(Request &r);
    Reply remove(Request &r);
    Reply preview(Request &r);

    // The post named in the path; 404 when there is none (whether the caller may see it was decided at
    // routing).
    Post visiblePost(const Request &r);
    // The post named in the path, refused with 409 when `version` is not the stored one.
    Post currentPost(const Request &r, qint64 version);
    Client postClient(const QString &clientId);
    QList<PostTarget> readTargets(const QJsonArray &list, const QString &clientId,
                                  const QList<PostTarget> &before);
    QList<PostMedia> readMedia(const QJsonArray &list, const QString &clientId);
    // Sets the post to be published at `when`, or at the client's next free time when none is given.
    void scheduleAt(Post &post, const std::optional<qint64> &when);
    // Stores an accepted change by the caller (storeChange) and answers with the post as stored.
    Reply commit(const Request &r, Post &post, const QString &action, int status = 200);
    qint64 now() const;

    Store &m_store;
    Tables &m_tables;
    Clock &m_clock;
    EventHub &m_events;
    Scheduler &m_scheduler;
    ActivityLog &m_activity;
};

} // namespace corvanel::server
