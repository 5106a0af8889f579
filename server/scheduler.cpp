/*
 * Moves scheduled posts through publishing to published or failed, in passes run by a one-second
 * timer or by kick(). beginDue() marks due posts as publishing, and finishPublishing() settles
 * them in a later pass once publishingMs has gone by. That state is kept in the tables, not in
 * this object, so a post left in publishing is taken up again after a restart. Changes go through
 * store(), which saves the post with its log entries and then tells the listeners.
 */
#include "server/scheduler.h"

#include "core/clock.h"
#include "data/models.h"
#include "server/activity.h"
#include "server/costs.h"
#include "server/posts.h"
#include "server/store.h"
#include "server/events.h"
#include "server/secrets.h"
#include "server/tables.h"

#include <QRandomGenerator>

using namespace Qt::StringLiterals;

namespace corvanel::server {

namespace {

bool canPublish(const Account &a)
{
    return a.status == u"connected"_s || a.status == u"expiring"_s;
}

} // namespace

// Written for an account canPublish() has refused: "disconnected" gets its own wording, other
// statuses the request to reconnect.
QString publishProblem(const Account &a)
{
    if (a.status == u"disconnected"_s)
        return u"@%1 is disconnected from %2. Connect it again under Clients, then retry."_s.arg(
            a.handle, a.platformName());
    return u"@%1 needs to be reconnected to %2. Reconnect it under Clients, then retry."_s.arg(
        a.handle, a.platformName());
}

namespace {

// Made-up but well-formed addresses of the published post on each platform.
std::pair<QString, QString> madeUpPermalink(const Account &a)
{
    // The sum lies from 2^60 up to just under 2^61, so the number has 19 digits whatever is drawn.
    if (a.platform == u"x"_s) {
        const QString id =
            QString::number(QRandomGenerator::system()->bounded(qint64(1) << 60) + (qint64(1) << 60));
        return {id, u"https://x.com/%1/status/%2"_s.arg(a.handle, id)};
    }
    const QString code = randomToken().left(11);
    return {code, u"https://www.instagram.com/p/%1/"_s.arg(code)};
}

QString shortCaption(const QString &caption)
{
    // Line breaks and runs of spaces become single spaces. Above 80 characters the text is cut to
    // 79 and the ellipsis makes 80.
    const QString line = caption.simplified();
    if (line.isEmpty())
        return u"Your post is live."_s;
    return line.size() > 80 ? line.left(79) + u"…"_s : line;
}

} // namespace

Scheduler::Scheduler(Tables &tables, Clock &clock, EventHub &events, ActivityLog &activity, QObject *parent)
    : QObject(parent), m_tables(tables), m_clock(clock), m_events(events), m_activity(activity)
{
    m_timer.setInterval(1000);
    connect(&m_timer, &QTimer::timeout, this, &Scheduler::pass);
}

void Scheduler::start()
{
    m_timer.start();
}

// Goes through the event loop, so the caller finishes its own work before the pass starts.
void Scheduler::kick()
{
    QTimer::singleShot(0, this, &Scheduler::pass);
}

// Finishing comes first, so a post begun in this pass is settled by a later one at the earliest.
void Scheduler::pass()
{
    const qint64 now = m_clock.now().toMSecsSinceEpoch();
    finishPublishing(now);
    beginDue(now);
}

// The old record is read before the save, because the log entry compares the two. Post, log
// entries and costs share one transaction, so they are committed together. The event follows the
// commit, so a listener that reads the post gets the new state.
void Scheduler::store(Post &post, qint64 now, const QString &action, const QString &summary,
                      const QList<Cost> &costs)
{
    const auto before = m_tables.post(post.id);
    post.version += 1;
    post.updatedAt = Timestamp::fromMSecsSinceEpoch(now);
    Store::Transaction tx(m_tables.store());
    m_tables.savePost(post);
    m_activity.record(Actor::system(), action, summary, post.clientId,
                      changeOf(before ? postFields(*before) : QJsonObject(), postFields(post)));
    for (const Cost &c : costs) {
        countXRequest(m_tables.store(), XRequest{now, post.clientId, c.accountId, c.handle, post.id, c.usd});
        m_activity.record(Actor::system(), u"cost.incurred"_s,
                          u"Paid X request for @%1: $%2"_s.arg(c.handle, QString::number(c.usd, 'f', 3)),
                          post.clientId, {});
    }
    tx.commit();
    m_events.publish(u"post.updated"_s, QJsonObject{{u"id"_s, post.id}}, post.clientId);
}

// Takes overdue posts as well, the oldest time first. The save sets updatedAt to now, and that is
// where the wait in finishPublishing() starts.
void Scheduler::beginDue(qint64 now)
{
    QList<Post> due =
        m_tables.posts(u"status = 'scheduled' AND scheduled_at <= ? ORDER BY scheduled_at, id"_s, {now});
    for (Post &post : due) {
        post.status = u"publishing"_s;
        store(post, now, u"publish.started"_s, u"Publishing %1"_s.arg(postTitle(post)));
    }
}

void Scheduler::finishPublishing(qint64 now)
{
    QList<Post> ready = m_tables.posts(u"status = 'publishing' AND updated_at <= ? ORDER BY updated_at, id"_s,
                                       {now - publishingMs});
    for (Post &post : ready)
        publish(post, now);
}

// One failed target fails the post, yet the others keep their published status and their costs are
// still stored. A later attempt passes over those, so they aren't published or counted twice.
void Scheduler::publish(Post &post, qint64 now)
{
    QStringList problems;
    QStringList platforms;
    QList<Cost> costs;
    for (PostTarget &t : post.targets) {
        if (t.status == u"published"_s)
            continue;
        const auto account = m_tables.account(t.accountId);
        if (!account) {
            t.status = u"failed"_s;
            t.errorMessage = u"This account was removed. Edit the post and choose another account."_s;
        } else if (!canPublish(*account)) {
            t.status = u"failed"_s;
            t.errorMessage = publishProblem(*account);
        } else {
            const auto [platformId, permalink] = madeUpPermalink(*account);
            t.status = u"published"_s;
            t.platformPostId = platformId;
            t.permalink = permalink;
            t.errorMessage.reset();
            t.publishedAt = Timestamp::fromMSecsSinceEpoch(now);
            if (account->platform == u"x"_s) {
                const QList<double> requests = xRequestCosts(t, post.caption);
                for (double usd : requests)
                    costs.append(Cost{account->id, account->handle, usd});
            }
            if (!platforms.contains(account->platformName()))
                platforms.append(account->platformName());
            continue;
        }
        // Reached from the two failing branches alone, as success continues above, so the message
        // is set.
        problems.append(*t.errorMessage);
    }
    // Without this a post with no targets would have no problems and count as published.
    if (post.targets.isEmpty())
        problems.append(u"This post has no account to go to. Edit it, choose an account, then retry."_s);

    if (problems.isEmpty()) {
        post.status = u"published"_s;
        post.lastError.clear();
        post.publishedAt = Timestamp::fromMSecsSinceEpoch(now);
    } else {
        post.status = u"failed"_s;
        post.lastError = problems.join(u' ');
    }
    const bool failed = !problems.isEmpty();
    store(post, now, failed ? u"publish.failed"_s : u"publish.succeeded"_s,
          failed ? u"Publishing %1 failed: %2"_s.arg(postTitle(post), post.lastError)
                 : u"Published %1 to %2"_s.arg(postTitle(post), platforms.join(u" and "_s)),
          costs);

    // No platforms without a failure means the targets had been published before this call, hence
    // the plain "Posted".
    m_events.publish(
        u"notification"_s,
        QJsonObject{{u"title"_s, failed                ? u"Post failed"_s
                                 : platforms.isEmpty() ? u"Posted"_s
                                                       : u"Posted to "_s + platforms.join(u" and "_s)},
                    {u"body"_s, failed ? post.lastError : shortCaption(post.caption)},
                    {u"kind"_s, failed ? u"publish_failed"_s : u"published"_s},
                    {u"post_id"_s, post.id}},
        post.clientId);
}

} // namespace corvanel::server
