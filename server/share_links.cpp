/*
 * Lets signed-in users make, list and turn off share links, and serves the public pages behind
 * them. Both kinds of link run through the same API methods, told apart by a Kind record. Only a
 * token's hash is stored, so the full URL appears just in the reply that creates the link. A
 * public request first goes through open(), which turns the token into a client or an explanation
 * page; form posts then check a form token tied to the page's path. Connect links lead on to the
 * sign-in flow, while approval links save a decision and show the page again.
 */
#include "server/share_links.h"

#include "core/clock.h"
#include "core/format.h"
#include "server/activity.h"
#include "server/clients.h"
#include "server/pages.h"
#include "server/posts.h"
#include "server/router.h"
#include "server/secrets.h"
#include "server/store.h"
#include "server/tables.h"
#include "server/times.h"

#include <QSqlQuery>

#include <algorithm>
#include <variant>

using namespace Qt::StringLiterals;

namespace corvanel::server {

// Holds all that differs between the two kinds of link. `name` is saved in the table's rows and
// `pageRoot` is part of URLs already handed out, so changing either would cut off existing links.
struct ShareLinksApi::Kind
{
    QString name;     // stored kind: "connect" or "approval"
    QString family;   // path part of the API: "connect-links" or "approval-links"
    QString pageRoot; // where the pages live, followed by the token
    QString what;     // how the activity log names one
};

namespace {

// The route handlers keep pointers to these two objects, so they must live as long as the program
// and can't become locals of registerRoutes.
const ShareLinksApi::Kind connectKind{u"connect"_s, u"connect-links"_s, u"/links/connect/"_s,
                                      u"a connect link"_s};
const ShareLinksApi::Kind approvalKind{u"approval"_s, u"approval-links"_s, u"/links/approval/"_s,
                                       u"an approval link"_s};

// Starting from qint64 keeps the arithmetic in 64 bits: 365 days are 31,536,000,000 ms, far more
// than a 32-bit int holds.
constexpr qint64 dayMs = qint64(24) * 3600 * 1000;
// maxDays, maxLabel and maxComment are repeated as plain numbers in the refusal texts, and
// maxComment also in the comment box's maxlength, so they have to change together.
constexpr int maxDays = 365;
constexpr int maxLabel = 120;
constexpr int maxComment = 2000;
constexpr int maxReviewedPosts = 50;

QString accountsLine(Tables &tables, const Post &post)
{
    QStringList names;
    for (const PostTarget &t : post.targets) {
        // A target whose account can't be found is left out, so the line may name fewer accounts
        // than the post has targets, or be empty.
        if (const auto a = tables.account(t.accountId))
            names.append(u"@%1 on %2"_s.arg(a->handle, a->platformName()));
    }
    return names.join(u", "_s);
}

} // namespace

ShareLinksApi::ShareLinksApi(Store &store, Tables &tables, Clock &clock, ClientsApi &clients, PostsApi &posts,
                             ActivityLog &activity)
    : m_store(store), m_tables(tables), m_clock(clock), m_clients(clients), m_posts(posts),
      m_activity(activity)
{}

qint64 ShareLinksApi::now() const
{
    return m_clock.now().toMSecsSinceEpoch();
}

void ShareLinksApi::registerRoutes(Router &router)
{
    using M = QHttpServerRequest::Method;
    // `kind` is captured by value: the handlers run long after this loop's variable is gone, while
    // the object it points to stays.
    for (const Kind *kind : {&connectKind, &approvalKind}) {
        router.add(M::Get, u"/api/clients/{id}/"_s + kind->family, Access::SignedIn,
                   [this, kind](Request &r) { return list(*kind, r); });
        router.add(M::Post, u"/api/clients/{id}/"_s + kind->family, Access::SignedIn,
                   [this, kind](Request &r) { return create(*kind, r); });
        router.add(M::Delete, u"/api/%1/{id}"_s.arg(kind->family), Access::SignedIn,
                   [this, kind](Request &r) { return revoke(*kind, r); });
    }
    // The page routes are public because the token in the path is the credential: whoever holds
    // the link gets in without an account, and open() does the checking.
    router.add(
        M::Get, connectKind.pageRoot + u"{token}"_s, Access::Public,
        [this](Request &r) { return connectPage(r); }, true);
    router.add(
        M::Post, connectKind.pageRoot + u"{token}"_s, Access::Public,
        [this](Request &r) { return startConnect(r); }, true);
    router.add(
        M::Get, approvalKind.pageRoot + u"{token}"_s, Access::Public,
        [this](Request &r) { return approvalPage(r); }, true);
    router.add(
        M::Post, approvalKind.pageRoot + u"{token}"_s, Access::Public,
        [this](Request &r) { return decide(r); }, true);
}

Reply ShareLinksApi::list(const Kind &kind, Request &r)
{
    const QString clientId = r.param(u"id"_s);
    if (!m_tables.client(clientId))
        fail(404, u"not_found"_s, u"That client doesn't exist."_s);
    // Links that were turned off are filtered out, which is why revoked_at can be a fixed null
    // below. Expired links stay in the list.
    QSqlQuery q =
        m_store.exec(u"SELECT id, label, created_at, expires_at FROM share_links "
                     "WHERE client_id = ? AND kind = ? AND revoked_at IS NULL ORDER BY created_at DESC"_s,
                     {clientId, kind.name});
    QJsonArray out;
    while (q.next()) {
        out.append(QJsonObject{{u"id"_s, q.value(0).toString()},
                               {u"label"_s, q.value(1).toString()},
                               {u"created_at"_s, isoText(q.value(2).toLongLong())},
                               {u"expires_at"_s, isoText(q.value(3).toLongLong())},
                               {u"revoked_at"_s, QJsonValue::Null}});
    }
    return Reply::json(out);
}

Reply ShareLinksApi::create(const Kind &kind, Request &r)
{
    const QString clientId = r.param(u"id"_s);
    if (!m_tables.client(clientId))
        fail(404, u"not_found"_s, u"That client doesn't exist."_s);
    const QJsonObject body = jsonBody(r);
    // The label is optional and is measured after trimming, so surrounding spaces don't count
    // towards the limit.
    const QString label = optionalString(body, u"label"_s).value_or(QString()).trimmed();
    if (label.size() > maxLabel)
        fail(400, u"invalid_field"_s, u"A link's label can be at most 120 characters long."_s);
    const qint64 days = requireInt(body, u"days"_s);
    // Checked before the multiplication below, which then can't overflow. For example, 7 days
    // expire at created + 604,800,000 ms.
    if (days < 1 || days > maxDays)
        fail(400, u"invalid_field"_s, u"A link can be valid for 1 to 365 days."_s);

    // The id names the link in the API and the token opens its page. They are drawn separately, so
    // an id seen in a list doesn't give access to the page.
    const QString id = randomHex();
    const QString token = randomToken();
    const qint64 created = now();
    const qint64 expires = created + days * dayMs;
    // The row and its log entry share one transaction, so a new link and the record of who made it
    // are committed together.
    Store::Transaction tx(m_store);
    m_store.exec(u"INSERT INTO share_links (id, client_id, kind, label, token_hash, created_at, expires_at) "
                 "VALUES (?, ?, ?, ?, ?, ?, ?)"_s,
                 {id, clientId, kind.name, label, sha256Hex(token.toLatin1()), created, expires});
    m_activity.record(Actor::of(r), u"link.created"_s,
                      u"Made %1 valid for %2 days"_s.arg(kind.what).arg(days), clientId);
    tx.commit();
    return Reply::json(QJsonObject{{u"id"_s, id},
                                   {u"label"_s, label},
                                   {u"created_at"_s, isoText(created)},
                                   {u"expires_at"_s, isoText(expires)},
                                   {u"revoked_at"_s, QJsonValue::Null},
                                   {u"url"_s, r.baseUrl() + kind.pageRoot + token}},
                       201);
}

Reply ShareLinksApi::revoke(const Kind &kind, Request &r)
{
    const QString id = r.param(u"id"_s);
    // The kind is matched as well, so the id of an approval link isn't found under connect-links,
    // nor the other way round.
    const QVariant clientId =
        m_store.scalar(u"SELECT client_id FROM share_links WHERE id = ? AND kind = ?"_s, {id, kind.name});
    if (!clientId.isValid())
        fail(404, u"not_found"_s, u"That link doesn't exist."_s);
    Store::Transaction tx(m_store);
    // Turning a link off twice succeeds both times. The second UPDATE matches no row, so the first
    // time stays in place and nothing more is logged.
    QSqlQuery revoked = m_store.exec(
        u"UPDATE share_links SET revoked_at = ? WHERE id = ? AND revoked_at IS NULL"_s, {now(), id});
    if (revoked.numRowsAffected() > 0)
        m_activity.record(Actor::of(r), u"link.revoked"_s, u"Turned off %1"_s.arg(kind.what),
                          clientId.toString());
    tx.commit();
    return Reply::ok();
}

// This path is both the address a form is sent to and the value its form token is tied to. Showing
// a form and checking it must both use it, or every form would count as stale.
QString ShareLinksApi::pagePath(const Kind &kind, const Request &r)
{
    return kind.pageRoot + r.param(u"token"_s);
}

// Looks the token up by its hash and returns the client behind a usable link, or the page to
// answer with instead. Callers must test for a Reply before taking the Client, because std::get
// throws when the variant holds the other type.
std::variant<Client, Reply> ShareLinksApi::open(const Kind &kind, const Request &r)
{
    QSqlQuery q = m_store.exec(
        u"SELECT client_id, expires_at, revoked_at FROM share_links WHERE token_hash = ? AND kind = ?"_s,
        {sha256Hex(r.param(u"token"_s).toUtf8()), kind.name});
    // A link whose client can't be found is answered like an unknown token. The query stays on its
    // row, so the other columns can still be read below.
    const auto client = q.next() ? m_tables.client(q.value(0).toString()) : std::nullopt;
    if (!client)
        return explanationPage(
            404, u"Link not found"_s,
            u"There is no page at this address. Check that the whole link was copied, or ask "
            "the agency for a new one."_s);
    // Tested before the expiry, so a link that is both turned off and expired is reported as
    // turned off.
    if (!q.value(2).isNull())
        return explanationPage(
            410, u"This link was turned off"_s,
            u"The agency turned this link off. Ask them for a new one if you still need it."_s);
    // The expiry moment itself is already too late: a link works only while now() is smaller than
    // expires_at.
    if (q.value(1).toLongLong() <= now())
        return explanationPage(410, u"This link has expired"_s,
                               u"Links work for a limited time. Ask the agency for a new one."_s);
    return *client;
}

Reply ShareLinksApi::connectPage(Request &r)
{
    auto found = open(connectKind, r);
    if (auto *page = std::get_if<Reply>(&found))
        return *page;
    const Client &client = std::get<Client>(found);
    const QString path = pagePath(connectKind, r);

    QString body = u"<p>Connect the Instagram and X accounts of <b>%1</b>. You sign in to each platform "
                   "yourself; nobody at the agency sees your password.</p>"_s.arg(escaped(client.name));
    QString connected;
    const auto accounts = m_tables.accounts(client.id);
    for (const Account &a : accounts) {
        // Accounts in another state, such as one that needs reconnecting, are left out, so the
        // visitor doesn't take them for done.
        if (a.status == u"connected"_s)
            connected += u"<li>%1</li>"_s.arg(escaped(u"@%1 on %2"_s.arg(a.handle, a.platformName())));
    }
    if (!connected.isEmpty())
        body += u"<p class=\"meta\">Connected now:</p><ul class=\"accounts\">%1</ul>"_s.arg(connected);
    body += u"<div class=\"choices\">"_s;
    for (const auto &[platform, label] :
         {std::pair{u"instagram"_s, u"Connect Instagram"_s}, std::pair{u"x"_s, u"Connect X"_s}}) {
        // All values go in through one arg() call. With chained calls, a "%2" inside a value
        // already inserted would be taken for a placeholder and replaced.
        body += uR"(<form method="post" action="%1">%2<input type="hidden" name="platform" value="%3">
<button type="submit">%4</button></form>
)"_s.arg(escaped(path), formTokenField(path), platform, label);
    }
    body += u"</div>"_s;
    return Reply::html(htmlPage(u"Connect accounts"_s, u"Connect accounts for %1"_s.arg(client.name), body));
}

Reply ShareLinksApi::startConnect(Request &r)
{
    // The link is checked again on sending, as it may have expired or been turned off while the
    // page was open.
    auto found = open(connectKind, r);
    if (auto *page = std::get_if<Reply>(&found))
        return *page;
    const QUrlQuery form = formFields(r.body);
    if (!formTokenValid(form, pagePath(connectKind, r)))
        return staleFormPage();
    const QString platform = form.queryItemValue(u"platform"_s);
    // A hidden field holds whatever the sender puts in it, so only the two known platforms get as
    // far as a connect grant.
    if (platform != u"instagram"_s && platform != u"x"_s)
        return explanationPage(400, u"Choose a platform"_s,
                               u"Go back and tap “Connect Instagram” or “Connect X”."_s);
    // The same stand-in sign-in page as the program's own connect flow, for this link's client.
    const QString next = u"/connect/"_s + m_clients.newConnectGrant(std::get<Client>(found).id, platform);
    // Status 303 makes the browser fetch the next address with GET instead of repeating the POST.
    // The body's link is there for a client that doesn't follow the redirect.
    Reply reply =
        Reply::html(htmlPage(u"Continue"_s, u"Continue"_s,
                             u"<p><a href=\"%1\">Continue to the sign-in page</a></p>"_s.arg(escaped(next))),
                    303);
    reply.headers.append({"Location", next.toUtf8()});
    return reply;
}

QString ShareLinksApi::answerLine(const Answer &answer)
{
    return u"<p class=\"%1\">%2</p>"_s.arg(answer.refused ? u"error"_s : u"done"_s, escaped(answer.text));
}

QString ShareLinksApi::postCard(const Post &post, const Client &client, const QString &page,
                                const Answer &answer)
{
    // The post must have a time, as it is used without a check. approvalBody's query sees to that:
    // a null scheduled_at never passes its ">=" comparison.
    const QDateTime when = post.scheduledAt->toDateTime();
    // The card's id brings the browser back to this card after its form was sent.
    QString card =
        u"<section class=\"post\" id=\"post-%1\"><div class=\"when\">%2</div><p class=\"meta\">%3</p>"_s.arg(
            escaped(post.id), escaped(formatWhen(when, client.timezone, m_clock.now())),
            escaped(accountsLine(m_tables, post)));
    QString thumbs;
    for (const PostMedia &m : post.media) {
        // Without a thumbnail, an image falls back to its full file. Other media leave the key
        // empty, because an img element is no use for a video file.
        const QString key =
            m.item.thumbKey.value_or(m.item.kind == u"image"_s ? m.item.storageKey : QString());
        // A video without a picture of its own still shows that the post carries it.
        thumbs += key.isEmpty()
                      ? u"<span class=\"no-picture\">Video</span>"_s
                      : u"<img src=\"/media/%1\" alt=\"\" width=\"112\" height=\"112\" loading=\"lazy\">"_s.arg(
                            escaped(key));
    }
    if (!thumbs.isEmpty())
        card += u"<div class=\"thumbs\">%1</div>"_s.arg(thumbs);
    card += u"<p class=\"caption\">%1</p>"_s.arg(escaped(post.caption));
    if (post.approvalState != u"none"_s)
        card += u"<p class=\"answer %1\">Your answer so far: %2</p>"_s.arg(
            post.approvalState == u"approved"_s ? u"approved"_s : u"changes_requested"_s,
            post.approvalState == u"approved"_s ? u"Approved"_s : u"Changes requested"_s);
    // The answer is shown on the card of the post it concerns and on no other.
    const bool answered = answer.postId == post.id;
    if (answered)
        card += answerLine(answer);
    // The post id is repeated in the anchor, the label and the box, so they stay unique with many
    // cards on one page. After a refusal the typed comment is put back, so nothing has to be
    // written again; after an accepted answer the box is empty. One arg() call matters here too,
    // since a comment may itself contain text like "%3".
    card += uR"(<form method="post" action="%1#post-%3">%2<input type="hidden" name="post_id" value="%3">
<label for="comment-%3">Comment (needed to request changes)</label>
<textarea id="comment-%3" name="comment" maxlength="2000">%4</textarea>
<div class="actions"><button type="submit" name="decision" value="approved">Approve</button>
<button type="submit" name="decision" value="changes_requested" class="secondary">Request changes</button></div>
</form></section>
)"_s.arg(escaped(page), formTokenField(page), escaped(post.id),
                                 answered && answer.refused ? escaped(answer.comment) : QString());
    return card;
}

QString ShareLinksApi::approvalBody(const Client &client, const QString &page, const Answer &answer)
{
    QString body = u"<p>Upcoming posts for <b>%1</b>. Approve each one, or ask for changes with a comment. "
                   "Times are in %2.</p>"_s.arg(escaped(client.name), escaped(shortZone(client.timezone)));
    // Posts whose time has passed drop out, the earliest come first, and the id settles equal
    // times so that the order is the same on each load. At most 50 are shown; later ones move up
    // as earlier ones leave.
    const QList<Post> posts = m_tables.posts(
        u"client_id = ? AND status = 'scheduled' AND scheduled_at >= ? ORDER BY scheduled_at, id LIMIT ?"_s,
        {client.id, now(), maxReviewedPosts});
    // If the answered post has no card, for example because it was published meanwhile, the
    // message goes to the top of the page. Otherwise the visitor would get no response to the tap.
    const bool listed = std::any_of(posts.begin(), posts.end(), [&](const Post &p) { return p.id == answer.postId; });
    if (!answer.text.isEmpty() && !listed)
        body += answerLine(answer);
    if (posts.isEmpty())
        body += u"<p class=\"meta\">There are no upcoming posts to review right now.</p>"_s;
    for (const Post &p : posts)
        body += postCard(p, client, page, answer);
    return htmlPage(u"Review posts"_s, u"Review posts for %1"_s.arg(client.name), body, PageWidth::Wide);
}

Reply ShareLinksApi::approvalPage(Request &r)
{
    auto found = open(approvalKind, r);
    if (auto *page = std::get_if<Reply>(&found))
        return *page;
    return Reply::html(approvalBody(std::get<Client>(found), pagePath(approvalKind, r), {}));
}

// Checks the link, the form token, the decision and comment, and lastly the post, before anything
// is changed. From the decision onwards a refusal shows the whole review page again with the
// reason on it.
Reply ShareLinksApi::decide(Request &r)
{
    auto found = open(approvalKind, r);
    if (auto *page = std::get_if<Reply>(&found))
        return *page;
    const Client &client = std::get<Client>(found);
    const QString page = pagePath(approvalKind, r);
    const QUrlQuery form = formFields(r.body);
    if (!formTokenValid(form, page))
        return staleFormPage();
    const QString decision = form.queryItemValue(u"decision"_s);
    // The default decoding of QUrlQuery can leave some characters percent-encoded, which would
    // spoil free text, so full decoding is asked for. Trimming makes a comment of spaces count as
    // empty.
    const QString comment = form.queryItemValue(u"comment"_s, QUrl::FullyDecoded).trimmed();
    const QString postId = form.queryItemValue(u"post_id"_s, QUrl::FullyDecoded);
    auto refuse = [&](int status, const QString &why) {
        return Reply::html(approvalBody(client, page, Answer{postId, why, true, comment}), status);
    };

    if (decision != u"approved"_s && decision != u"changes_requested"_s)
        return refuse(400, u"Tap “Approve” or “Request changes”."_s);
    if (decision == u"changes_requested"_s && comment.isEmpty())
        return refuse(400, u"Write what should change, then tap “Request changes”."_s);
    // Checked here as well because maxlength is enforced only by the browser.
    if (comment.size() > maxComment)
        return refuse(400, u"Comments can be at most 2000 characters long."_s);
    // Only the link's own client's posts that are still waiting can be decided on here.
    auto post = m_tables.post(postId);
    // The post is read afresh, as the page may have been open for a while. Another client's post
    // gets the same answer as one that has moved, so the reply doesn't reveal that it exists. A
    // post due at this very millisecond still counts, in line with the ">=" in approvalBody.
    if (!post || post->clientId != client.id || post->status != u"scheduled"_s || !post->scheduledAt ||
        post->scheduledAt->toMSecsSinceEpoch() < now())
        return refuse(409, u"That post can no longer be reviewed: it was changed, moved or published."_s);

    // Answers pile up in the history while approvalState holds just the latest. Someone who asks
    // for changes and later approves leaves two entries and the state "approved".
    post->approvals.append(Approval{decision, comment, Timestamp::fromMSecsSinceEpoch(now())});
    post->approvalState = decision;
    // Nobody signs in on a link: the log names the client behind it.
    const Actor actor{u"client_link"_s, client.name, {}, {}, {}};
    // The decision was checked against two fixed words above, so the logged action is either
    // "approval.approved" or "approval.changes_requested".
    m_posts.storeChange(*post, actor, u"approval."_s + decision,
                        decision == u"approved"_s
                            ? u"Approved %1 through the share link"_s.arg(postTitle(*post))
                            : u"Asked for changes to %1 through the share link"_s.arg(postTitle(*post)));
    // approvalBody reads the posts again, so it has to run after the change is stored for the card
    // to show the new answer.
    return Reply::html(approvalBody(client, page,
                                    Answer{post->id,
                                           decision == u"approved"_s
                                               ? u"Thank you. The agency can see your approval now."_s
                                               : u"Thank you. The agency can see your request now."_s,
                                           false,
                                           {}}));
}

} // namespace corvanel::server
