/*
 * Serves the inbox of comments and direct messages: lists, counts, single threads, changes to
 * them, and a sync that makes up new arrivals. Threads are read through one query helper that
 * joins each to its account. The handlers that change a thread read it, write inside a transaction
 * and pass the earlier state to changed(), which logs the change, commits, tells the listening
 * devices and answers with the fresh thread. addThread and addMessage open no transaction of their
 * own, so callers that need several writes to hold together open one around them.
 */
#include "server/inbox.h"

#include "core/clock.h"
#include "core/text_count.h"
#include "data/models.h"
#include "server/activity.h"
#include "server/events.h"
#include "server/router.h"
#include "server/secrets.h"
#include "server/store.h"
#include "server/tables.h"
#include "server/times.h"

#include <QJsonArray>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSet>
#include <QSqlQuery>

using namespace Qt::StringLiterals;

namespace corvanel::server {

namespace {

// Milliseconds, to match the clock values stored with messages: a day is 86,400,000 and the
// seven-day window 604,800,000.
constexpr qint64 dayMs = qint64(24) * 3600 * 1000;
// Instagram accepts an answer to a direct message only within this time after the person's last
// message.
constexpr qint64 dmAnswerWindowMs = 7 * dayMs;
// The messages in reply() spell these two limits out as text, so a change here needs the same
// change there.
constexpr int dmReplyLimit = 1000;
constexpr int commentReplyLimit = 2200;
constexpr int defaultListSize = 50;
constexpr int maxListSize = 200;

// The order matters: threads() reads these columns by position, 0 to 16, so a new column goes at
// the end or shifts the numbers there. The text already holds FROM and JOIN, so a caller adds only
// what follows WHERE, using the aliases t and a. Both tables have a status, which is why the
// prefixes are needed.
const QString threadColumns =
    u"t.id, t.client_id, t.account_id, t.kind, t.label, t.status, t.hidden, t.author_handle, t.context, "
    "t.context_url, t.last_inbound_text, t.last_inbound_at, t.last_message_at, a.handle, a.platform, a.status, "
    "a.inbox_status FROM inbox_threads t JOIN accounts a ON a.id = t.account_id"_s;

// Keeps SQL NULL apart from empty text, which toString alone would merge.
std::optional<QString> optText(const QVariant &v)
{
    return v.isNull() ? std::nullopt : std::optional<QString>(v.toString());
}

// Writes an explicit null, so the key stays in the answer even when there is no text.
QJsonValue textOrNull(const std::optional<QString> &text)
{
    return text ? QJsonValue(*text) : QJsonValue(QJsonValue::Null);
}

// Hands its argument back so that it can stand inside an expression, as in update(). The match is
// exact, including case, and the names in the message are written by hand and have to follow
// inboxLabels().
QString requireLabel(const QString &label)
{
    if (!inboxLabels().contains(label))
        fail(400, u"invalid_label"_s,
             u"\"%1\" is not a label. Use complaint, lead, question, praise, spam or none."_s.arg(label));
    return label;
}

QString requireThreadStatus(const QString &status)
{
    if (status != u"open"_s && status != u"handled"_s)
        fail(400, u"invalid_status"_s, u"A thread's status is open or handled."_s);
    return status;
}

// The note is empty exactly when `allowed` is true; threadJson relies on that to send null for it.
struct ReplyRule
{
    bool allowed;
    QString note;
};

// Whether an answer can go out from here, and if not, why, in words for the person about to write.
ReplyRule replyRule(const InboxApi::Thread &t, qint64 now)
{
    // An account about to expire still works, so it can answer until its status changes.
    const bool accountWorks = t.accountStatus == u"connected"_s || t.accountStatus == u"expiring"_s;
    // Comes before the other tests because it holds for both kinds of thread: without a working
    // account and inbox, neither the message window nor the hidden flag matters.
    if (!accountWorks || t.inboxStatus != u"ok"_s)
        return {false, u"Reconnect @%1 to answer from here."_s.arg(t.accountHandle)};
    if (t.kind == u"dm"_s) {
        // A thread without any message from the other person has no window at all. Exactly 7 days
        // after the last message an answer is still allowed, and one millisecond later it is not.
        // Our own answers do not extend the time, since addMessage moves last_inbound_at only for
        // messages from the other side.
        if (!t.lastInboundAt || now - *t.lastInboundAt > dmAnswerWindowMs)
            return {false, u"Instagram only allows an answer within 7 days of the person's last message. "
                           "Answer in the Instagram app if it still matters."_s};
        return {true, {}};
    }
    if (t.hidden)
        return {false, u"Unhide this comment to answer it: a reply would sit under a comment only its author sees."_s};
    return {true, {}};
}

// Made-up arrivals for the dry-run check, labelled by labelFor like real ones would be.
const QStringList &arrivingTexts()
{
    // Run through labelFor, these give each label at least once; "@jess_eats we have to go here",
    // for example, matches no rule and becomes none.
    static const QStringList texts{
        u"Are you open this Sunday?"_s,
        u"How much would it be for a group of 20? We're planning an office outing."_s,
        u"My order arrived late and nobody answered the phone. Really disappointed."_s,
        u"This made my morning, thank you! 😍"_s,
        u"Get 10k real followers today, check the link in our bio!!"_s,
        u"@jess_eats we have to go here"_s,
        u"Do you ship abroad?"_s,
        u"We'd love to talk about a partnership for our summer event. Who should we email?"_s,
        u"Still waiting for my refund after two weeks."_s,
        u"Best thing I've seen all week 🙌"_s,
        u"Crypto giveaway! DM to claim your prize 💰"_s,
        u"Saving this for the weekend"_s,
    };
    return texts;
}

const QStringList &arrivingAuthors()
{
    // A name can come up again in a later sync; bringNew then adds a direct message to the
    // conversation that person already has with the account.
    static const QStringList authors{u"maria.santos"_s,   u"ben_walks_dogs"_s, u"the.lunch.club"_s,
                                     u"kofi.builds"_s,    u"lea_m"_s,          u"growth.hacks.now"_s,
                                     u"jordan_r_lee"_s,   u"anouk.travels"_s,  u"sunday.slowdown"_s};
    return authors;
}

} // namespace

// The full set of labels. Requests are checked against it, and counts() starts each of them at
// zero, so a label missing here can be neither set nor filtered by.
const QStringList &inboxLabels()
{
    static const QStringList labels{u"complaint"_s, u"lead"_s, u"question"_s, u"praise"_s, u"spam"_s, u"none"_s};
    return labels;
}

// Picks a label by keywords. The rules are tried from top to bottom and the first match wins, so
// their order is part of the result: "How much would it be for a group of 20?" has a question
// mark, but becomes lead because that rule stands before question. Text that matches nothing gets
// none.
QString labelFor(const QString &text)
{
    // Requires a non-word character or an end of the text on both sides, so "rude" is not found
    // inside "crude". With Unicode properties on, accented letters count as parts of words too.
    static const auto pattern = [](const QString &words) {
        return QRegularExpression(u"(?:^|\\W)(?:"_s + words + u")(?:\\W|$)"_s,
                                  QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
    };
    // Built once, on the first call. The question mark and the emoji count wherever they stand,
    // even directly against a letter, so those two rules are written out instead of going through
    // pattern(). The praise words still need their borders.
    static const QList<std::pair<QString, QRegularExpression>> rules{
        {u"spam"_s, pattern(u"followers|giveaway|crypto|promo code|link in (?:our |my )?bio|dm to claim|earn \\$\\S*"_s)},
        {u"complaint"_s, pattern(u"refund|disappointed|disappointing|worst|rude|unacceptable|still waiting|"
                                 "never (?:arrived|came)|broken|stopped working|complain\\w*"_s)},
        {u"lead"_s, pattern(u"how much|prices?|pricing|quote|wholesale|catering|partnership|collab\\w*|"
                            "book(?:ing)?|bulk order|group discount|memberships"_s)},
        {u"question"_s, QRegularExpression(u"\\?"_s)},
        {u"praise"_s, QRegularExpression(u"(?:^|\\W)(?:love[sd]?|amazing|best|delicious|great|thanks?|thank you|"
                                         "awesome|beautiful)(?:\\W|$)|😍|🙌|❤"_s,
                                         QRegularExpression::CaseInsensitiveOption
                                             | QRegularExpression::UseUnicodePropertiesOption)},
    };
    for (const auto &[label, re] : rules) {
        if (re.match(text).hasMatch())
            return label;
    }
    return u"none"_s;
}

QString addThread(Store &store, const NewThread &t, qint64 at)
{
    const QString id = randomHex();
    // The inbound columns start as NULL, so a new thread allows no direct answer until addMessage
    // stores the first message from the other person. Callers therefore add the thread first and
    // its messages after.
    store.exec(u"INSERT INTO inbox_threads (id, client_id, account_id, kind, label, status, hidden, author_handle, "
               "context, context_url, last_inbound_text, last_inbound_at, last_message_at) "
               "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, NULL, NULL, ?)"_s,
               {id, t.clientId, t.accountId, t.kind, t.label, t.status, t.hidden, t.author, nullable(t.context),
                nullable(t.contextUrl), at});
    return id;
}

void addMessage(Store &store, const QString &threadId, bool fromUs, const QString &author, const QString &text,
                qint64 at)
{
    store.exec(u"INSERT INTO inbox_messages (thread_id, from_us, author_handle, text, created_at) "
               "VALUES (?, ?, ?, ?, ?)"_s,
               {threadId, fromUs, author, text, at});
    // Taking the larger time keeps an older message, added late, from moving the thread back in
    // the list: with 500 stored, a message at 300 leaves 500.
    store.exec(u"UPDATE inbox_threads SET last_message_at = MAX(last_message_at, ?) WHERE id = ?"_s, {at, threadId});
    // The preview and the reply window follow the newest message from the other person. COALESCE
    // lets the first one in, where the column is still NULL. At equal times the one added last
    // wins, which matters in bringNew, where all arrivals of a sync share one time.
    if (!fromUs)
        store.exec(u"UPDATE inbox_threads SET last_inbound_at = ?, last_inbound_text = ? "
                   "WHERE id = ? AND COALESCE(last_inbound_at, 0) <= ?"_s,
                   {at, text, threadId, at});
}

std::optional<CommentedPost> commentedPost(Tables &tables, const QString &clientId, const QString &accountId,
                                           qint64 before, int nth)
{
    // Gathers the client's posts up to `before` that have a link on this account, newest first,
    // from at most 40 posts. The id in the ordering keeps posts with the same time in a fixed
    // order, so the same `nth` finds the same post while the data is unchanged.
    QList<CommentedPost> found;
    // Failed posts count too: a post can fail on one account and still be published on this one.
    const QList<Post> posts = tables.posts(
        u"client_id = ? AND status IN ('published', 'failed') AND sort_at <= ? ORDER BY sort_at DESC, id LIMIT 40"_s,
        {clientId, before});
    for (const Post &p : posts) {
        for (const PostTarget &target : p.targets) {
            // A comment thread links to its post, so a target without a permalink cannot be used.
            if (target.accountId != accountId || !target.permalink)
                continue;
            // A short, whole-word start of the caption: the program shows it on two lines at most.
            QString excerpt = p.caption.simplified();
            if (excerpt.size() > 90) {
                excerpt.truncate(90);
                // Cuts at the last space within the first 90 characters, but never before 60. With
                // the last space at 84, 84 characters stay; with it at 20, or with no space at
                // all, the cut falls at 60, even inside a word.
                excerpt = excerpt.left(std::max<qsizetype>(excerpt.lastIndexOf(u' '), 60)).trimmed() + u"…"_s;
            }
            found.append(CommentedPost{excerpt, *target.permalink});
        }
    }
    if (found.isEmpty())
        return std::nullopt;
    // `nth` wraps around: with 3 posts found, 7 gives 7 % 3 = 1, the second newest. The empty
    // check above also keeps this from dividing by zero.
    return found[nth % found.size()];
}

InboxApi::InboxApi(Store &store, Tables &tables, Clock &clock, EventHub &events, ActivityLog &activity)
    : m_store(store), m_tables(tables), m_clock(clock), m_events(events), m_activity(activity)
{}

qint64 InboxApi::now() const
{
    return m_clock.now().toMSecsSinceEpoch();
}

void InboxApi::registerRoutes(Router &router)
{
    using M = QHttpServerRequest::Method;
    // Turns a member function into a route handler. The handlers hold `this`, so this object has
    // to live as long as the router can call them.
    auto bind = [this](Reply (InboxApi::*fn)(Request &)) {
        return [this, fn](Request &r) {
            return (this->*fn)(r);
        };
    };
    router.add(M::Get, u"/api/inbox"_s, Access::SignedIn, bind(&InboxApi::list));
    router.add(M::Get, u"/api/inbox/counts"_s, Access::SignedIn, bind(&InboxApi::counts));
    router.add(M::Post, u"/api/inbox/sync"_s, Access::SignedIn, bind(&InboxApi::sync));
    router.add(M::Get, u"/api/inbox/{id}"_s, Access::SignedIn, bind(&InboxApi::one));
    router.add(M::Patch, u"/api/inbox/{id}"_s, Access::SignedIn, bind(&InboxApi::update));
    router.add(M::Post, u"/api/inbox/{id}/hide"_s, Access::SignedIn, bind(&InboxApi::hide));
    router.add(M::Post, u"/api/inbox/{id}/reply"_s, Access::SignedIn, bind(&InboxApi::reply));
}

// The condition becomes part of the SQL text and may also carry ORDER BY and LIMIT. Values that
// come from a request therefore go into `binds`, in the order of their question marks.
QList<InboxApi::Thread> InboxApi::threads(const QString &condition, const QVariantList &binds)
{
    QSqlQuery q = m_store.exec(u"SELECT "_s + threadColumns + u" WHERE "_s + condition, binds);
    QList<Thread> out;
    while (q.next()) {
        Thread t;
        t.id = q.value(0).toString();
        t.clientId = q.value(1).toString();
        t.accountId = q.value(2).toString();
        t.kind = q.value(3).toString();
        t.label = q.value(4).toString();
        t.status = q.value(5).toString();
        t.hidden = q.value(6).toBool();
        t.author = q.value(7).toString();
        t.context = optText(q.value(8));
        t.contextUrl = optText(q.value(9));
        t.lastInboundText = optText(q.value(10));
        // NULL would read as 0, a time in 1970; kept as none, it lets replyRule tell "never wrote"
        // from "wrote long ago".
        t.lastInboundAt = q.value(11).isNull() ? std::nullopt : std::optional<qint64>(q.value(11).toLongLong());
        t.lastMessageAt = q.value(12).toLongLong();
        t.accountHandle = q.value(13).toString();
        t.platform = q.value(14).toString();
        t.accountStatus = q.value(15).toString();
        t.inboxStatus = q.value(16).toString();
        out.append(t);
    }
    return out;
}

InboxApi::Thread InboxApi::visibleThread(const Request &r)
{
    const QList<Thread> found = threads(u"t.id = ?"_s, {r.param(u"id"_s)});
    if (found.isEmpty())
        fail(404, u"not_found"_s, u"This conversation no longer exists."_s);
    return found.first();
}

QJsonObject InboxApi::threadJson(const Thread &t) const
{
    // Worked out at each read from the current time, so can_reply can turn false as the seven days
    // run out, without any change to the thread.
    const ReplyRule rule = replyRule(t, now());
    return QJsonObject{{u"id"_s, t.id},
                       {u"client_id"_s, t.clientId},
                       {u"platform"_s, t.platform},
                       {u"account_id"_s, t.accountId},
                       {u"account_handle"_s, t.accountHandle},
                       {u"kind"_s, t.kind},
                       {u"label"_s, t.label},
                       {u"status"_s, t.status},
                       {u"hidden"_s, t.hidden},
                       {u"author_handle"_s, t.author},
                       {u"last_inbound_text"_s, textOrNull(t.lastInboundText)},
                       {u"last_message_at"_s, isoText(t.lastMessageAt)},
                       {u"context"_s, textOrNull(t.context)},
                       {u"context_url"_s, textOrNull(t.contextUrl)},
                       {u"can_reply"_s, rule.allowed},
                       {u"reply_note"_s, rule.note.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(rule.note)}};
}

Reply InboxApi::list(Request &r)
{
    const auto client = r.who().listScope(r.queryValue(u"client_id"_s).value_or(QString()));
    const QString status = r.queryValue(u"status"_s).value_or(QString());
    if (!status.isEmpty())
        requireThreadStatus(status);
    const QStringList labels = r.queryList(u"label"_s);
    for (const QString &label : labels)
        requireLabel(label);
    const int limit = r.queryLimit(defaultListSize, maxListSize);
    // Tested after the other parameters, so a wrong status, label or limit is refused with 400
    // even when the list would be empty anyway.
    if (!client)
        return Reply::json(QJsonObject{{u"items"_s, QJsonArray()}});

    // Each value is bound twice: once to test whether it is empty, which switches that filter off,
    // and once to compare. Staff who name no client have an empty scope and so get the threads of
    // all clients.
    QString sql = u"(? = '' OR t.client_id = ?) AND (? = '' OR t.status = ?)"_s;
    QVariantList binds{*client, *client, status, status};
    if (!labels.isEmpty()) {
        // Adds one question mark per label, so two labels give "t.label IN (?, ?)". The values are
        // appended in the same step to keep them in line with the marks.
        sql += u" AND t.label IN (%1)"_s.arg(QStringList(labels.size(), u"?"_s).join(u", "_s));
        for (const QString &label : labels)
            binds << label;
    }
    // The id settles the order of threads with the same time, so the cut made by LIMIT does not
    // vary between calls.
    sql += u" ORDER BY t.last_message_at DESC, t.id DESC LIMIT ?"_s;
    binds << limit;
    QJsonArray items;
    const QList<Thread> found = threads(sql, binds);
    for (const Thread &t : found)
        items.append(threadJson(t));
    return Reply::json(QJsonObject{{u"items"_s, items}});
}

Reply InboxApi::counts(Request &r)
{
    QJsonObject out;
    // GROUP BY returns no row for a label without open threads, so each one is set to 0 first and
    // the answer has the same keys every time. A caller without access to the asked client gets
    // these zeros.
    for (const QString &label : inboxLabels())
        out[label] = 0;
    int all = 0;
    if (const auto client = r.who().listScope(r.queryValue(u"client_id"_s).value_or(QString()))) {
        QSqlQuery q = m_store.exec(u"SELECT label, COUNT(*) FROM inbox_threads WHERE status = 'open' "
                                   "AND (? = '' OR client_id = ?) GROUP BY label"_s,
                                   {*client, *client});
        // With 2 complaints, 1 question and 3 spam threads open, the answer holds those counts and
        // "all" is 3.
        while (q.next()) {
            const QString label = q.value(0).toString();
            const int n = q.value(1).toInt();
            out[label] = n;
            // "All" leaves spam out, so its count does too.
            if (label != u"spam"_s)
                all += n;
        }
    }
    out[u"all"_s] = all;
    return Reply::json(out);
}

QJsonObject InboxApi::detailJson(const Thread &t)
{
    QJsonObject out = threadJson(t);
    QJsonArray messages;
    // Oldest first, with the id deciding between messages that have the same time.
    QSqlQuery q = m_store.exec(u"SELECT from_us, author_handle, text, created_at FROM inbox_messages "
                               "WHERE thread_id = ? ORDER BY created_at, id"_s,
                               {t.id});
    while (q.next())
        messages.append(QJsonObject{{u"from_us"_s, q.value(0).toBool()},
                                    {u"author_handle"_s, q.value(1).toString()},
                                    {u"text"_s, textOrNull(optText(q.value(2)))},
                                    {u"created_at"_s, isoText(q.value(3).toLongLong())}});
    out[u"messages"_s] = messages;
    return out;
}

Reply InboxApi::one(Request &r)
{
    return Reply::json(detailJson(visibleThread(r)));
}

// The shared end of update, hide and reply. Call it after the write and with the transaction still
// open, because the commit happens here; `before` is the thread as it was read ahead of the write.
Reply InboxApi::changed(const Request &r, const Thread &before, const QString &action, Store::Transaction &tx)
{
    // Reads the thread again, so the log and the answer show what is now stored, not what the
    // handler meant to store.
    const Thread t = threads(u"t.id = ?"_s, {before.id}).value(0);
    // The fields the log compares. A reply touches none of them, so its two sides are equal.
    const auto fields = [](const Thread &x) {
        return QJsonObject{{u"label"_s, x.label}, {u"status"_s, x.status}, {u"hidden"_s, x.hidden}};
    };
    const QString who = u"@"_s + t.author;
    // Actions other than a reply or a hide use the last form, which gives, for example, "Marked
    // the comment of @lea_m handled, lead".
    const QString summary = action == u"inbox.replied"_s ? u"Replied to %1 from @%2"_s.arg(who, t.accountHandle)
                            : action == u"inbox.hidden"_s
                                ? (t.hidden ? u"Hid the comment of %1"_s : u"Showed the comment of %1 again"_s).arg(who)
                                : u"Marked the %1 of %2 %3, %4"_s.arg(t.kind == u"dm"_s ? u"message"_s : u"comment"_s,
                                                                     who, t.status, t.label);
    m_activity.record(Actor::of(r), action, summary, t.clientId, changeOf(fields(before), fields(t)));
    tx.commit();
    // Sent only after the commit, so a device that fetches the thread on hearing this finds the
    // new state. The event carries just the ids, not the text.
    m_events.publish(u"inbox.updated"_s, QJsonObject{{u"id"_s, t.id}, {u"client_id"_s, t.clientId}}, t.clientId);
    return Reply::json(detailJson(t));
}

Reply InboxApi::update(Request &r)
{
    const Thread t = visibleThread(r);
    const QJsonObject body = jsonBody(r);
    const auto label = optionalString(body, u"label"_s);
    const auto status = optionalString(body, u"status"_s);
    // A null counts as not given, so {"label": null} alone is refused too.
    if (!label && !status)
        fail(400, u"missing_field"_s, u"Say what to change: \"label\" or \"status\"."_s);
    Store::Transaction tx(m_store);
    // Both columns are written; the one not given gets the value read above. The checks run while
    // the list of values is built, so a bad label or status throws before the statement is
    // executed.
    m_store.exec(u"UPDATE inbox_threads SET label = ?, status = ? WHERE id = ?"_s,
                 {label ? requireLabel(*label) : t.label, status ? requireThreadStatus(*status) : t.status, t.id});
    return changed(r, t, u"inbox.updated"_s, tx);
}

Reply InboxApi::hide(Request &r)
{
    const Thread t = visibleThread(r);
    // The body names the wanted state instead of switching it, so a request sent twice leaves the
    // comment as the first one did.
    const bool hidden = requireBool(jsonBody(r), u"hidden"_s);
    if (t.kind != u"comment"_s)
        fail(409, u"not_a_comment"_s,
             u"Only comments can be hidden. A direct message is seen only by you and the person who sent it."_s);
    Store::Transaction tx(m_store);
    m_store.exec(u"UPDATE inbox_threads SET hidden = ? WHERE id = ?"_s, {hidden, t.id});
    return changed(r, t, u"inbox.hidden"_s, tx);
}

Reply InboxApi::reply(Request &r)
{
    const Thread t = visibleThread(r);
    const QString text = requireString(jsonBody(r), u"text"_s).trimmed();
    // The same rule that fills can_reply, judged again here because time may have passed or the
    // account may have changed since the thread was shown. It comes before the checks on the text,
    // so its reason is the one reported first.
    const ReplyRule rule = replyRule(t, now());
    if (!rule.allowed)
        fail(409, u"cannot_reply"_s, rule.note);
    if (text.isEmpty())
        fail(400, u"empty_reply"_s, u"Write something before sending."_s);
    const bool dm = t.kind == u"dm"_s;
    // Counts the trimmed text, and the limit itself is still allowed: 1,000 passes for a direct
    // message and 1,001 does not.
    if (graphemeCount(text) > (dm ? dmReplyLimit : commentReplyLimit))
        fail(400, u"too_long"_s,
             dm ? u"A direct message can be at most 1,000 characters long."_s
                : u"A reply to a comment can be at most 2,200 characters long."_s);
    Store::Transaction tx(m_store);
    // Stored under the account's handle as a message from us. This moves the thread up in the list
    // but leaves its status alone, so an answered thread stays open until someone marks it
    // handled.
    addMessage(m_store, t.id, true, t.accountHandle, text, now());
    return changed(r, t, u"inbox.replied"_s, tx);
}

Reply InboxApi::sync(Request &r)
{
    // The client comes from the body here, not from the query, and jsonBody refuses an empty body,
    // so a sync that names no client still has to send {}.
    const auto client = r.who().listScope(optionalString(jsonBody(r), u"client_id"_s).value_or(QString()));
    // A client the caller may not see gives 0 new items instead of an error, in line with the
    // empty answers of the list and the counts.
    return Reply::json(QJsonObject{{u"new"_s, client ? bringNew(*client) : 0}});
}

// Makes up one or two arrivals for each Instagram account whose inbox can be read and returns how
// many there were. Each becomes a comment on a published post or a direct message, and all are
// written in one transaction.
int InboxApi::bringNew(const QString &clientId)
{
    QRandomGenerator *random = QRandomGenerator::global();
    // bounded(n) gives 0 to n - 1, so the list must not be empty.
    auto pick = [random](const QStringList &list) {
        return list[int(random->bounded(list.size()))];
    };
    int arrived = 0;
    QSet<QString> touched;
    const qint64 at = now();
    Store::Transaction tx(m_store);
    const QList<Account> accounts = m_tables.accounts(clientId);
    for (const Account &a : accounts) {
        // Only accounts whose inbox can be read bring anything.
        const bool readable = a.status == u"connected"_s || a.status == u"expiring"_s;
        if (a.platform != u"instagram"_s || !readable || a.inboxStatus != u"ok"_s)
            continue;
        // bounded(2) is 0 or 1, so each account gets 1 or 2 arrivals, and three readable accounts
        // bring 3 to 6.
        const int n = 1 + int(random->bounded(2));
        for (int i = 0; i < n; ++i) {
            const QString text = pick(arrivingTexts());
            const QString author = pick(arrivingAuthors());
            // About half the time a comment is tried, on one of the eight newest posts with a
            // link. Without such a post the result is none, and the arrival becomes a direct
            // message instead.
            const auto post = random->bounded(2) == 0 ? commentedPost(m_tables, a.clientId, a.id, at, int(random->bounded(8)))
                                                      : std::nullopt;
            QString threadId;
            if (post) {
                NewThread t{a.clientId, a.id, u"comment"_s, labelFor(text), author};
                t.context = post->excerpt;
                t.contextUrl = post->permalink;
                // A comment gets a thread of its own, even when the same person has commented
                // before; only direct messages are joined.
                threadId = addThread(m_store, t, at);
            } else {
                // A new message from someone already writing joins their conversation and puts it back to do.
                const QVariant existing = m_store.scalar(
                    u"SELECT id FROM inbox_threads WHERE account_id = ? AND kind = 'dm' AND lower(author_handle) = "
                    "lower(?)"_s,
                    {a.id, author});
                // A conversation that is joined keeps its label, since labelFor runs only for a
                // new thread: one marked question stays so even when "Still waiting for my refund
                // after two weeks." arrives in it.
                threadId = existing.isValid()
                               ? existing.toString()
                               : addThread(m_store, NewThread{a.clientId, a.id, u"dm"_s, labelFor(text), author}, at);
                m_store.exec(u"UPDATE inbox_threads SET status = 'open' WHERE id = ?"_s, {threadId});
            }
            // Comes after the thread exists. It also sets the preview text and restarts the seven
            // days for answering a direct message.
            addMessage(m_store, threadId, false, author, text, at);
            m_activity.record(Actor::system(), u"inbox.received"_s,
                              u"New %1 from @%2 to @%3"_s.arg(post ? u"comment"_s : u"message"_s, author, a.handle),
                              a.clientId);
            touched.insert(a.clientId);
            ++arrived;
        }
    }
    tx.commit();
    // One event per client, however many items arrived, and only after the commit. It has no "id",
    // unlike the event from changed(), because it can stand for several threads.
    for (const QString &client : std::as_const(touched))
        m_events.publish(u"inbox.updated"_s, QJsonObject{{u"client_id"_s, client}}, client);
    return arrived;
}

} // namespace corvanel::server
