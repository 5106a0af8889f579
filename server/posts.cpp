/*
 * Answers the requests on posts: listing, reading, creating, editing, deleting and moving them
 * between draft and scheduled. A handler that changes a stored post loads it with the caller's
 * version through currentPost, checks its status, alters the copy in memory and hands it to
 * commit. From there storeChange raises the version, saves the post and its activity entry in one
 * transaction, and then tells the event hub and, for a due post, the scheduler. Publishing itself
 * doesn't happen here: publish-now and retry only schedule the post for the present moment.
 * Refusals leave through fail() before anything is saved.
 */
#include "server/posts.h"

#include "core/clock.h"
#include "core/format.h"
#include "server/activity.h"
#include "server/events.h"
#include "server/router.h"
#include "server/scheduler.h"
#include "server/secrets.h"
#include "server/store.h"
#include "server/tables.h"
#include "server/times.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QSet>
#include <QSqlQuery>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace corvanel::server {

namespace {

constexpr int defaultPageSize = 100;
// A larger "limit" is lowered to this, not refused.
constexpr int maxPageSize = 200;
// Bounds the search in nextFreeSlot, which would otherwise go on for as long as it finds posting
// times taken.
constexpr int slotSearchDays = 90;

// Marked as not returning, so a caller can dereference the post right after its check.
[[noreturn]] void postGone()
{
    fail(404, u"not_found"_s, u"This post no longer exists."_s);
}

// Packs the sort time and id of a page's last post, such as "1700000000000:ab12", into URL-safe
// base64 without padding, so the result can go into a query as it is.
QString cursorFor(qint64 sortAt, const QString &id)
{
    return QString::fromLatin1((QByteArray::number(sortAt) + ':' + id.toUtf8())
                                   .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

// The reverse of cursorFor. The text comes back from the client, so each step can fail, and each
// failure gives the same 400.
std::pair<qint64, QString> readCursor(const QString &cursor)
{
    const auto decoded = QByteArray::fromBase64Encoding(
        cursor.toLatin1(), QByteArray::Base64UrlEncoding | QByteArray::AbortOnBase64DecodingErrors);
    const QByteArray text = decoded ? *decoded : QByteArray();
    // The first colon is the separator. The number has none, so an id that contains a colon still
    // comes back whole.
    const qsizetype colon = text.indexOf(':');
    bool ok = false;
    const qint64 sortAt = colon > 0 ? text.left(colon).toLongLong(&ok) : 0;
    // `ok` stays false when there is no colon or no number before it. The last test refuses an
    // empty id, as in "5:".
    if (!decoded || !ok || colon + 1 >= text.size())
        fail(400, u"invalid_cursor"_s, u"This list can't be continued. Reload it and try again."_s);
    return {sortAt, QString::fromUtf8(text.mid(colon + 1))};
}

// Returns its argument so that it can be used while binding. Without the check a misspelt status
// would match no rows and look like an empty list.
QString requireStatus(const QString &status)
{
    if (!Post::statuses().contains(status))
        fail(400, u"invalid_status"_s, u"\"%1\" is not a post status."_s.arg(status));
    return status;
}

// Targets that have not been published go back to waiting for the next publication.
void resetUnpublished(Post &post)
{
    for (PostTarget &t : post.targets) {
        // If a post reached one of its two accounts, that target keeps its result and only the
        // other is set back to pending.
        if (t.status == u"published"_s)
            continue;
        t.status = u"pending"_s;
        t.errorMessage.reset();
    }
    post.lastError.clear();
}

} // namespace

PostsApi::PostsApi(Store &store, Tables &tables, Clock &clock, EventHub &events, Scheduler &scheduler,
                   ActivityLog &activity)
    : m_store(store), m_tables(tables), m_clock(clock), m_events(events), m_scheduler(scheduler),
      m_activity(activity)
{}

// Times in this class come from the clock passed in, as milliseconds since the epoch, so a test
// clock governs them all.
qint64 PostsApi::now() const
{
    return m_clock.now().toMSecsSinceEpoch();
}

void PostsApi::registerRoutes(Router &router)
{
    using M = QHttpServerRequest::Method;
    // Turns a member function into a route handler. The handler holds `this`, so this object has
    // to live as long as the router may call it.
    auto bind = [this](Reply (PostsApi::*fn)(Request &)) {
        return [this, fn](Request &r) {
            return (this->*fn)(r);
        };
    };
    router.add(M::Get, u"/api/posts"_s, Access::SignedIn, bind(&PostsApi::list));
    router.add(M::Post, u"/api/posts"_s, Access::SignedIn, bind(&PostsApi::create));
    // "preview" can't be taken for an id here, as POST has no route on /api/posts/{id} itself.
    router.add(M::Post, u"/api/posts/preview"_s, Access::SignedIn, bind(&PostsApi::preview));
    router.add(M::Get, u"/api/posts/{id}"_s, Access::SignedIn, bind(&PostsApi::one));
    router.add(M::Patch, u"/api/posts/{id}"_s, Access::SignedIn, bind(&PostsApi::update));
    router.add(M::Delete, u"/api/posts/{id}"_s, Access::SignedIn, bind(&PostsApi::remove));
    router.add(M::Post, u"/api/posts/{id}/schedule"_s, Access::SignedIn, bind(&PostsApi::schedule));
    router.add(M::Post, u"/api/posts/{id}/unschedule"_s, Access::SignedIn, bind(&PostsApi::unschedule));
    router.add(M::Post, u"/api/posts/{id}/publish-now"_s, Access::SignedIn, bind(&PostsApi::publishNow));
    router.add(M::Post, u"/api/posts/{id}/retry"_s, Access::SignedIn, bind(&PostsApi::retry));
}

Reply PostsApi::list(Request &r)
{
    // Pages are cut by (sort time, id), so a page boundary never skips or repeats a post even while
    // posts are added or moved between the requests.
    QString sql = u"1 = 1"_s;
    // Values are bound by position: a new filter has to add its question mark to `sql` and its
    // value here at the same point. Request values go in only this way, while the SQL text is
    // joined from fixed pieces.
    QVariantList binds;

    // Three outcomes: none means there is nothing to list and gives an empty page, an empty string
    // means no filter by client, and an id limits the list to that client.
    const auto client = r.who().listScope(r.queryValue(u"client_id"_s).value_or(QString()));
    if (!client)
        return Reply::json(QJsonObject{{u"items"_s, QJsonArray()}, {u"next_cursor"_s, QJsonValue::Null}});
    if (!client->isEmpty()) {
        sql += u" AND client_id = ?"_s;
        binds << *client;
    }
    const QStringList statuses = r.queryList(u"status"_s);
    if (!statuses.isEmpty()) {
        QStringList marks;
        for (const QString &s : statuses) {
            marks << u"?"_s;
            binds << requireStatus(s);
        }
        sql += u" AND status IN (%1)"_s.arg(marks.join(u", "_s));
    }
    // "from" is inclusive and "to" exclusive, so two ranges that meet, such as consecutive weeks,
    // share no post. The operator comes from this table, which is why it can be put into the SQL
    // text.
    for (const auto &[key, op] : {std::pair{u"from"_s, u">="_s}, std::pair{u"to"_s, u"<"_s}}) {
        const auto value = r.queryValue(key);
        if (!value)
            continue;
        const auto t = parseInstant(*value);
        if (!t)
            fail(400, u"invalid_query"_s, u"\"%1\" must be an ISO 8601 time."_s.arg(key));
        sql += u" AND sort_at %1 ?"_s.arg(op);
        binds << *t;
    }
    const QString order = r.queryValue(u"order"_s).value_or(u"asc"_s);
    if (order != u"asc"_s && order != u"desc"_s)
        fail(400, u"invalid_query"_s, u"\"order\" must be asc or desc."_s);
    const bool descending = order == u"desc"_s;
    if (const auto cursor = r.queryValue(u"cursor"_s); cursor && !cursor->isEmpty()) {
        const auto [sortAt, id] = readCursor(*cursor);
        // With posts (100, a), (100, b) and (200, c), the cursor for (100, a) continues with b and
        // c in ascending order. Comparing the time alone would lose b.
        sql += descending ? u" AND (sort_at < ? OR (sort_at = ? AND id < ?))"_s
                          : u" AND (sort_at > ? OR (sort_at = ? AND id > ?))"_s;
        binds << sortAt << sortAt << id;
    }
    int limit = defaultPageSize;
    if (const auto text = r.queryValue(u"limit"_s)) {
        bool ok = false;
        limit = text->toInt(&ok);
        if (!ok || limit < 1)
            fail(400, u"invalid_query"_s, u"\"limit\" must be a number above 0."_s);
        limit = std::min(limit, maxPageSize);
    }
    // Direction and columns must agree with the cursor comparison above, or pages would overlap or
    // leave gaps.
    sql += descending ? u" ORDER BY sort_at DESC, id DESC LIMIT ?"_s
                      : u" ORDER BY sort_at ASC, id ASC LIMIT ?"_s;
    // Asks for one row more than the page holds. With a limit of 100, a 101st row only shows that
    // another page exists and is dropped again; without it, a full last page would offer a cursor
    // to an empty one.
    binds << limit + 1;

    QList<Post> posts = m_tables.posts(sql, binds);
    const bool more = posts.size() > limit;
    if (more)
        posts.removeLast();
    QJsonArray items;
    for (const Post &p : std::as_const(posts))
        items.append(postJson(p));
    // Taken after the extra row is gone, so the cursor names the last post actually sent. sortAt()
    // has to agree with the sort_at column, because the next request compares the two.
    const QJsonValue next =
        more ? QJsonValue(cursorFor(posts.last().sortAt().toMSecsSinceEpoch(), posts.last().id))
             : QJsonValue::Null;
    return Reply::json(QJsonObject{{u"items"_s, items}, {u"next_cursor"_s, next}});
}

Post PostsApi::visiblePost(const Request &r)
{
    const auto post = m_tables.post(r.param(u"id"_s));
    if (!post)
        postGone();
    return *post;
}

// Keeps one device from overwriting another's change. If both loaded version 4 and the first one
// saves, the stored version is 5; the second still sends 4 and gets the 409.
Post PostsApi::currentPost(const Request &r, qint64 version)
{
    Post post = visiblePost(r);
    if (version != post.version)
        fail(
            409, u"version_conflict"_s,
            u"This post was changed on another device, so your change wasn't saved. The latest version is shown now."_s);
    return post;
}

Client PostsApi::postClient(const QString &clientId)
{
    const auto client = m_tables.client(clientId);
    if (!client)
        fail(400, u"unknown_client"_s, u"That client doesn't exist."_s);
    return *client;
}

Reply PostsApi::one(Request &r)
{
    return Reply::json(postJson(visiblePost(r)));
}

// Builds the complete new list: an account in `before` that `list` doesn't name loses its target.
// New posts pass an empty `before`.
QList<PostTarget> PostsApi::readTargets(const QJsonArray &list, const QString &clientId,
                                        const QList<PostTarget> &before)
{
    QList<PostTarget> targets;
    QSet<QString> seen;
    for (const QJsonValue &v : list) {
        const QJsonObject o = requireObjectElement(v, u"targets"_s);
        const QString accountId = requireString(o, u"account_id"_s);
        const auto account = m_tables.account(accountId);
        // Another client's account gets the same answer as one that doesn't exist.
        if (!account || account->clientId != clientId)
            fail(400, u"unknown_account"_s, u"One of the chosen accounts isn't connected to this client."_s);
        if (seen.contains(accountId))
            fail(400, u"duplicate_account"_s, u"Each account can be chosen only once."_s);
        seen.insert(accountId);
        const QJsonValue options = o.value(u"options"_s);
        // Missing and null are both accepted and become an empty object below.
        if (!options.isUndefined() && !options.isNull() && !options.isObject())
            fail(400, u"invalid_field"_s, u"The field \"options\" must be an object."_s);

        // A target keeps its id and its result while the post goes on to the same account.
        const auto kept = std::find_if(before.begin(), before.end(),
                                       [&](const PostTarget &t) { return t.accountId == accountId; });
        // The copy carries over the id, status and error of the earlier target. Caption override
        // and options are then set from the request even if it leaves them out, so a caller has to
        // send them again to keep them.
        PostTarget t = kept != before.end() ? *kept : PostTarget{};
        if (t.id.isEmpty())
            t.id = randomHex();
        t.accountId = accountId;
        t.captionOverride = optionalString(o, u"caption_override"_s);
        t.options = options.toObject();
        targets.append(t);
    }
    return targets;
}

QList<PostMedia> PostsApi::readMedia(const QJsonArray &list, const QString &clientId)
{
    static const QStringList crops{u"1:1"_s, u"4:5"_s, u"9:16"_s};
    QList<PostMedia> media;
    for (const QJsonValue &v : list) {
        const QJsonObject o = requireObjectElement(v, u"media"_s);
        const auto item = m_tables.media(requireString(o, u"media_id"_s));
        if (!item || item->clientId != clientId)
            fail(400, u"unknown_media"_s, u"One of the attached files isn't in this client's library."_s);
        const auto crop = optionalString(o, u"crop"_s);
        if (crop && !crops.contains(*crop))
            fail(400, u"invalid_field"_s, u"The crop must be 1:1, 4:5 or 9:16."_s);
        // The size before appending serves as the position, so files are numbered 0, 1, 2 in the
        // order of the request.
        media.append(PostMedia{item->id, int(media.size()), crop, item->brief()});
    }
    return media;
}

// Finds the client's earliest posting time after both `after` and the present that no scheduled or
// publishing post occupies. The result is none when the client has no posting times or nothing is
// free within the search window.
std::optional<qint64> PostsApi::nextFreeSlot(const Client &client, qint64 after)
{
    if (client.postingTimes.isEmpty())
        return std::nullopt;
    const qint64 start = std::max(now(), after);
    QSet<qint64> taken;
    // The search starts at the beginning of the current minute: from 12:00:30 it also finds a post
    // set for 12:00:00. Drafts don't occupy a time, even if they carry one.
    QSqlQuery q =
        m_store.exec(u"SELECT scheduled_at FROM posts WHERE client_id = ? AND status IN ('scheduled', "
                     "'publishing') AND scheduled_at >= ?"_s,
                     {client.id, start - start % 60000});
    // Times are compared as whole minutes, so a post set for 09:00:20 occupies the 09:00 slot.
    while (q.next())
        taken.insert(q.value(0).toLongLong() / 60000);
    QStringList times = client.postingTimes;
    // The first hit is returned, so the times must be in order. Sorting as text achieves that for
    // two-digit hours; "9:00" would come after "10:00".
    times.sort();
    // The day is the client's, not the server's: at 23:30 UTC it is already the next morning in
    // Tokyo.
    const QDate first = dateInZone(start, client.timezone);
    for (int day = 0; day < slotSearchDays; ++day) {
        const QDate date = first.addDays(day);
        for (const QString &t : std::as_const(times)) {
            // Worked out anew for each date, because the zone's offset from UTC can change within
            // the window.
            const qint64 at = postingTimeOn(date, t, client.timezone);
            if (at > start && !taken.contains(at / 60000))
                return at;
        }
    }
    return std::nullopt;
}

// Changes the post in memory only; the caller has to commit it. A given time is taken as it
// stands, even if it isn't in the future or another post has it, and publishNow and retry depend
// on that. Without a time, the next free slot is used.
void PostsApi::scheduleAt(Post &post, const std::optional<qint64> &when)
{
    std::optional<qint64> at = when;
    if (!at) {
        at = nextFreeSlot(postClient(post.clientId), now());
        if (!at)
            fail(400, u"no_posting_time"_s,
                 u"This client has no free posting time. Pick a time, or add posting times to the client."_s);
    }
    post.status = u"scheduled"_s;
    post.scheduledAt = Timestamp::fromMSecsSinceEpoch(*at);
    resetUnpublished(post);
}

namespace {

// Uses the post as it is after the change. An action without a sentence of its own falls through
// to "Edited".
QString postSummary(const QString &action, const Post &post)
{
    const QString title = postTitle(post);
    // A post can be created already scheduled, and then it isn't called a draft.
    if (action == u"post.created"_s)
        return post.status == u"draft"_s ? u"Wrote the draft %1"_s.arg(title) : u"Wrote %1"_s.arg(title);
    // The time is given in the post's own zone, with the zone named: 08:00 UTC reads as 09:00 in
    // winter for Europe/Berlin.
    if (action == u"post.scheduled"_s && post.scheduledAt)
        return u"Scheduled %1 for %2 (%3)"_s.arg(
            title, inZone(post.scheduledAt->toDateTime(), post.timezone).toString(u"yyyy-MM-dd HH:mm"_s),
            post.timezone);
    if (action == u"post.unscheduled"_s)
        return u"Moved %1 back to drafts"_s.arg(title);
    if (action == u"post.publish_requested"_s)
        return u"Asked to publish %1 now"_s.arg(title);
    if (action == u"post.retried"_s)
        return u"Retried %1"_s.arg(title);
    if (action == u"post.deleted"_s)
        return u"Deleted %1"_s.arg(title);
    return u"Edited %1"_s.arg(title);
}

} // namespace

void PostsApi::storeChange(Post &post, const Actor &actor, const QString &action, const QString &summary)
{
    // Read before the save, as the activity entry compares old and new fields. A new post has no
    // earlier row and is compared with an empty object.
    const auto before = m_tables.post(post.id);
    post.version += 1;
    post.updatedAt = Timestamp::fromMSecsSinceEpoch(now());
    Store::Transaction tx(m_store);
    m_tables.savePost(post);
    m_activity.record(actor, action, summary, post.clientId,
                      changeOf(before ? postFields(*before) : QJsonObject(), postFields(post)));
    tx.commit();
    // Sent after the commit, so a listener that fetches the post on this event finds the new
    // state. The event carries just the id.
    m_events.publish(u"post.updated"_s, QJsonObject{{u"id"_s, post.id}}, post.clientId);
    // Applies to posts due now or earlier, as publishNow and retry leave them, so they needn't
    // wait for the scheduler's next turn.
    if (post.status == u"scheduled"_s && post.scheduledAt && post.scheduledAt->toMSecsSinceEpoch() <= now())
        m_scheduler.kick();
}

// The reply holds the post with its raised version, which the caller has to send with its next
// change.
Reply PostsApi::commit(const Request &r, Post &post, const QString &action, int status)
{
    storeChange(post, Actor::of(r), action, postSummary(action, post));
    return Reply::json(postJson(post), status);
}

Reply PostsApi::create(Request &r)
{
    static const QRegularExpression idPattern(u"^[A-Za-z0-9_-]{1,64}$"_s);
    const QJsonObject body = jsonBody(r);
    const QString clientId = requireString(body, u"client_id"_s);
    const auto givenId = optionalString(body, u"id"_s);
    if (givenId && !idPattern.match(*givenId).hasMatch())
        fail(400, u"invalid_field"_s, u"A post id has up to 64 letters, digits, \"-\" and \"_\"."_s);
    // The same code and text as for an unknown client, so the answer doesn't reveal that the
    // client exists.
    if (!r.who().canSee(clientId))
        fail(400, u"unknown_client"_s, u"That client doesn't exist."_s);

    // A create sent again (the answer to the first one was lost) gets the post as stored.
    if (givenId) {
        // Nothing is saved on this path, and the remaining fields aren't checked. A repeated
        // request therefore succeeds even if, for instance, an account it names has been
        // disconnected since.
        if (const auto stored = m_tables.post(*givenId)) {
            if (stored->clientId != clientId || !r.who().canSee(stored->clientId))
                fail(409, u"id_taken"_s, u"Another post already has this id."_s);
            return Reply::json(postJson(*stored));
        }
    }

    const Client client = postClient(clientId);
    const QString action = optionalString(body, u"action"_s).value_or(u"draft"_s);
    const auto scheduledText = optionalString(body, u"scheduled_at"_s);
    std::optional<qint64> scheduledAt;
    if (scheduledText) {
        scheduledAt = parseInstant(*scheduledText);
        if (!scheduledAt)
            fail(400, u"invalid_field"_s, u"The field \"scheduled_at\" must be an ISO 8601 time."_s);
    }
    const QString zone = optionalString(body, u"timezone"_s).value_or(client.timezone);
    if (!isZoneName(zone))
        fail(400, u"invalid_timezone"_s, u"Choose a time zone from the list."_s);

    Post post;
    post.id = givenId.value_or(randomHex());
    post.clientId = clientId;
    post.caption = optionalString(body, u"caption"_s).value_or(QString());
    post.timezone = zone;
    // storeChange adds one before saving, so a new post is stored as version 1.
    post.version = 0;
    post.createdAt = Timestamp::fromMSecsSinceEpoch(now());
    post.targets = readTargets(optionalArray(body, u"targets"_s).value_or(QJsonArray()), clientId, {});
    post.media = readMedia(optionalArray(body, u"media"_s).value_or(QJsonArray()), clientId);
    // A draft may carry a planned time. It stays a note until the post is scheduled.
    if (action == u"draft"_s) {
        post.status = u"draft"_s;
        if (scheduledAt)
            post.scheduledAt = Timestamp::fromMSecsSinceEpoch(*scheduledAt);
    } else if (action == u"schedule"_s) {
        scheduleAt(post, scheduledAt);
    } else if (action == u"publish_now"_s) {
        // A "scheduled_at" sent along must be readable but is otherwise ignored here.
        scheduleAt(post, now());
    } else {
        fail(400, u"invalid_field"_s, u"The field \"action\" must be draft, schedule or publish_now."_s);
    }
    return commit(r, post, u"post.created"_s, 201);
}

// Fields left out of the body stay as they are, while "targets" and "media" replace the whole
// list, so an empty list clears it. The status is not touched: a failed post stays failed after an
// edit until it is scheduled or retried.
Reply PostsApi::update(Request &r)
{
    const QJsonObject body = jsonBody(r);
    Post post = currentPost(r, requireInt(body, u"version"_s));
    if (!post.isEditable())
        fail(409, u"not_editable"_s,
             post.status == u"published"_s
                 ? u"This post is already published and can't be changed."_s
                 : u"This post is being published right now and can't be changed."_s);
    if (const auto caption = optionalString(body, u"caption"_s))
        post.caption = *caption;
    if (const auto targets = optionalArray(body, u"targets"_s))
        post.targets = readTargets(*targets, post.clientId, post.targets);
    if (const auto media = optionalArray(body, u"media"_s))
        post.media = readMedia(*media, post.clientId);
    if (const auto text = optionalString(body, u"scheduled_at"_s)) {
        const auto at = parseInstant(*text);
        if (!at)
            fail(400, u"invalid_field"_s, u"The field \"scheduled_at\" must be an ISO 8601 time."_s);
        post.scheduledAt = Timestamp::fromMSecsSinceEpoch(*at);
    }
    return commit(r, post, u"post.updated"_s);
}

Reply PostsApi::schedule(Request &r)
{
    const QJsonObject body = jsonBody(r);
    Post post = currentPost(r, requireInt(body, u"version"_s));
    if (!post.isEditable())
        fail(409, u"not_editable"_s, u"Only drafts, scheduled and failed posts can be scheduled."_s);
    std::optional<qint64> at;
    // Left out, the time stays empty and scheduleAt looks for the next free slot.
    if (const auto text = optionalString(body, u"scheduled_at"_s)) {
        at = parseInstant(*text);
        if (!at)
            fail(400, u"invalid_field"_s, u"The field \"scheduled_at\" must be an ISO 8601 time."_s);
    }
    scheduleAt(post, at);
    return commit(r, post, u"post.scheduled"_s);
}

Reply PostsApi::unschedule(Request &r)
{
    const QJsonObject body = jsonBody(r);
    Post post = currentPost(r, requireInt(body, u"version"_s));
    if (post.status != u"scheduled"_s && post.status != u"failed"_s)
        fail(409, u"invalid_state"_s,
             post.status == u"draft"_s ? u"This post is already a draft."_s
                                       : u"Only scheduled and failed posts can be moved to drafts."_s);
    // Only the status changes; the planned time and the results of the targets stay on the draft.
    post.status = u"draft"_s;
    return commit(r, post, u"post.unscheduled"_s);
}

Reply PostsApi::publishNow(Request &r)
{
    const QJsonObject body = jsonBody(r);
    Post post = currentPost(r, requireInt(body, u"version"_s));
    if (!post.isEditable())
        fail(409, u"invalid_state"_s, u"This post is already being published or was published."_s);
    // Replaces any planned time with the present one, which makes storeChange wake the scheduler.
    scheduleAt(post, now());
    return commit(r, post, u"post.publish_requested"_s);
}

Reply PostsApi::retry(Request &r)
{
    const QJsonObject body = jsonBody(r);
    Post post = currentPost(r, requireInt(body, u"version"_s));
    if (post.status != u"failed"_s)
        fail(409, u"invalid_state"_s, u"Only failed posts can be retried."_s);
    // Targets already published keep their result, so only the others go back to pending.
    scheduleAt(post, now());
    return commit(r, post, u"post.retried"_s);
}

Reply PostsApi::remove(Request &r)
{
    // The version travels in the query here, not in a body as with the other changes.
    const auto text = r.queryValue(u"version"_s);
    bool ok = false;
    const qint64 version = text ? text->toLongLong(&ok) : 0;
    // `ok` is still false when the parameter is missing, so that case and an unreadable number
    // share one answer.
    if (!ok)
        fail(400, u"missing_field"_s, u"Say which version of the post to delete (\"version\")."_s);
    const Post post = currentPost(r, version);
    if (post.status == u"publishing"_s)
        fail(409, u"invalid_state"_s, u"This post is being published right now. Try again in a moment."_s);
    Store::Transaction tx(m_store);
    m_tables.deletePost(post.id);
    // `post` is a copy, so its fields are still at hand after the row is deleted. Comparing them
    // with an empty object records what was lost.
    m_activity.record(Actor::of(r), u"post.deleted"_s, postSummary(u"post.deleted"_s, post), post.clientId,
                      changeOf(postFields(post), {}));
    tx.commit();
    m_events.publish(u"post.deleted"_s, QJsonObject{{u"id"_s, post.id}}, post.clientId);
    return Reply::ok();
}

} // namespace corvanel::server
