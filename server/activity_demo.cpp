// The demo workspace's past: a believable activity log over the weeks of its published and failed
// posts, and the owner's heartbeats over the past two weeks on two devices. Made when the owner is set
// up, so that the staff entries and the presence are the owner's own.
#include "server/activity_demo.h"

#include "server/activity.h"
#include "server/costs.h"
#include "server/posts.h"
#include "server/store.h"
#include "server/tables.h"

#include <QRandomGenerator>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace corvanel::server {

namespace {

constexpr qint64 minuteMs = 60 * 1000;
constexpr qint64 hourMs = 60 * minuteMs;
constexpr qint64 dayMs = 24 * hourMs;

// An entry waiting to be written. The history is collected post by post, out of time order, and
// recordAt() numbers entries as they come, so they are held here until sorted.
struct Planned
{
    qint64 ts;
    Actor actor;
    QString action;
    QString summary;
    QString clientId;
    QJsonObject diff;
};

// Rebuilds the earlier stages of each post from its final state. Log entries just go to `out`, but
// the X requests are counted in the store right away, so the caller's transaction must already be
// open for both to be stored together.
void plannedHistory(Tables &tables, const Actor &desk, const Actor &laptop, qint64 now, QList<Planned> *out)
{
    // The bounds on scheduled_at also leave out posts without a time, which is why `scheduledAt`
    // is read below without a check.
    const QList<Post> past = tables.posts(
        u"status IN ('published', 'failed') AND scheduled_at >= ? AND scheduled_at < ? ORDER BY scheduled_at"_s,
        {now - 35 * dayMs, now});
    // The fixed seed gives the same delays on every run over the same posts.
    QRandomGenerator random(20250302);
    int n = 0;
    for (const Post &p : past) {
        const qint64 created = p.createdAt.toMSecsSinceEpoch();
        const qint64 at = p.scheduledAt->toMSecsSinceEpoch();
        // Posts 1, 4, 7 and so on go to the laptop, the others to the desk. `n` is already raised
        // after this line, so the approval below falls on posts 5, 10, 15.
        const Actor &who = n++ % 3 == 0 ? laptop : desk;
        Post draft = p;
        draft.status = u"draft"_s;
        draft.scheduledAt.reset();
        draft.lastError.clear();
        Post scheduled = p;
        scheduled.status = u"scheduled"_s;
        scheduled.lastError.clear();
        out->append({created, who, u"post.created"_s, u"Wrote the draft %1"_s.arg(postTitle(p)), p.clientId,
                     changeOf({}, postFields(draft))});
        // bounded(30) gives 0 to 29, so scheduling follows the draft by 5 to 34 minutes.
        out->append({created + (5 + random.bounded(30)) * minuteMs, who, u"post.scheduled"_s,
                     u"Scheduled %1"_s.arg(postTitle(p)), p.clientId, changeOf(postFields(draft), postFields(scheduled))});
        if (n % 5 == 0)
            out->append({created + dayMs, Actor{u"client_link"_s, u"Client"_s, {}, {}, {}}, u"approval.approved"_s,
                         u"Approved %1 through the share link"_s.arg(postTitle(p)), p.clientId, {}});
        out->append({at, Actor::system(), u"publish.started"_s, u"Publishing %1"_s.arg(postTitle(p)), p.clientId,
                     changeOf(postFields(scheduled), QJsonObject{{u"status"_s, u"publishing"_s}})});
        const bool failed = p.status == u"failed"_s;
        // One second after the start, so that sorting by time puts the outcome behind it.
        out->append({at + 1000, Actor::system(), failed ? u"publish.failed"_s : u"publish.succeeded"_s,
                     failed ? u"Publishing %1 failed: %2"_s.arg(postTitle(p), p.lastError)
                            : u"Published %1"_s.arg(postTitle(p)),
                     p.clientId, changeOf(postFields(scheduled), postFields(p))});
        for (const PostTarget &t : p.targets) {
            // Costs arise just for X targets that were published; a target whose account is gone
            // is passed over.
            const auto account = tables.account(t.accountId);
            if (!account || account->platform != u"x"_s || t.status != u"published"_s)
                continue;
            const QList<double> costs = xRequestCosts(t, p.caption);
            for (double usd : costs) {
                countXRequest(tables.store(), XRequest{at + 1000, p.clientId, account->id, account->handle, p.id, usd});
                // Has the same time as the outcome above and is appended after it, an order that
                // the stable sort keeps.
                out->append({at + 1000, Actor::system(), u"cost.incurred"_s,
                             u"Paid X request for @%1: $%2"_s.arg(account->handle, QString::number(usd, 'f', 3)),
                             p.clientId, {}});
            }
        }
    }
    const QList<Account> accounts = tables.accounts();
    for (const Account &a : accounts) {
        if (a.status == u"reconnect_required"_s || a.status == u"error"_s)
            out->append({now - 6 * dayMs, Actor::system(), u"account.reconnect_needed"_s,
                         u"@%1 needs to be reconnected to %2"_s.arg(a.handle, a.platformName()), a.clientId, {}});
    }
    // Times count back from `now`, not from midnight. The laptop signs in on days 18, 15, 12, 9, 6
    // and 3, six hours after the desk.
    for (int day = 20; day >= 1; --day) {
        out->append({now - day * dayMs - 8 * hourMs, desk, u"auth.signed_in"_s, u"Owner signed in on Studio PC"_s, {}, {}});
        if (day % 3 == 0)
            out->append({now - day * dayMs - 2 * hourMs, laptop, u"auth.signed_in"_s, u"Owner signed in on Laptop"_s, {}, {}});
    }
}

// One stretch of beats on a device: active, with a quiet spell of idle beats, ending in the background.
void beats(Store &store, const QString &userId, const QString &device, qint64 from, qint64 to)
{
    for (qint64 at = from; at < to; at += 45 * 1000) {
        // Each 90 minutes hold 120 beats. The idle ones run from beat 107, at 80 minutes 15
        // seconds, to beat 119, so 13 in a row.
        const bool idle = (at - from) % (90 * minuteMs) > 80 * minuteMs;
        store.exec(u"INSERT INTO presence_beats (user_id, session_id, device, platform, state, at) "
                   "VALUES (?, 'demo', ?, 'Windows 11', ?, ?)"_s,
                   {userId, device, idle ? u"idle"_s : u"active"_s, at});
    }
    // The loop stops short of `to`, so this closing beat is the only one the call writes at that
    // moment.
    store.exec(u"INSERT INTO presence_beats (user_id, session_id, device, platform, state, at) "
               "VALUES (?, 'demo', ?, 'Windows 11', 'background', ?)"_s,
               {userId, device, to});
}

} // namespace

// Plans everything, sorts it, then writes it through the log, so the demo entries form a regular
// chain. The outer transaction spans the X costs, the entries and the beats.
void seedDemoHistory(Store &store, ActivityLog &log, const QString &ownerId, qint64 now)
{
    Tables tables(store);
    const Actor desk = log.userActor(ownerId, u"Studio PC"_s, u"Windows 11"_s);
    const Actor laptop = log.userActor(ownerId, u"Laptop"_s, u"Windows 11"_s);
    Store::Transaction tx(store);
    QList<Planned> planned;
    plannedHistory(tables, desk, laptop, now, &planned);
    // Must come before recording, because ids are given in call order and retention cuts by id.
    // Stable, so that entries with equal times stay in the order they were planned.
    std::stable_sort(planned.begin(), planned.end(), [](const Planned &a, const Planned &b) { return a.ts < b.ts; });
    for (const Planned &e : std::as_const(planned))
        log.recordAt(e.ts, e.actor, e.action, e.summary, e.clientId, e.diff);
    // Midnight UTC of the current day, so the working hours below are in UTC as well.
    const qint64 today = now - now % dayMs;
    for (int day = 14; day >= 1; --day) {
        const qint64 start = today - day * dayMs;
        // Days 6 and 7 are Saturday and Sunday. Any 14 days in a row contain ten weekdays, so ten
        // days get beats.
        if (QDateTime::fromMSecsSinceEpoch(start, Qt::UTC).date().dayOfWeek() > 5)
            continue;
        // From 08:00 to 12:30 and 13:15 to 17:00. Each stretch is its own call, so the idle rhythm
        // starts afresh after the break.
        beats(store, ownerId, u"Studio PC"_s, start + 8 * hourMs, start + 12 * hourMs + 30 * minuteMs);
        beats(store, ownerId, u"Studio PC"_s, start + 13 * hourMs + 15 * minuteMs, start + 17 * hourMs);
        // The evening stretch lasts 70 minutes, less than the 80 before the first idle beat, so
        // the laptop shows no idle spell.
        if (day % 3 == 0)
            beats(store, ownerId, u"Laptop"_s, start + 19 * hourMs, start + 20 * hourMs + 10 * minuteMs);
    }
    tx.commit();
}

} // namespace corvanel::server
