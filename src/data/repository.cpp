/*
 * Keeps a local cache of clients, accounts and posts in step with a server and lets posts be
 * changed while the server is out of reach. Reading goes through watches on the cache; a sync or a
 * live event fetches from the API and writes the answers into it. A change to a post is put in the
 * cache and in an outbox together, and a single drain at a time then sends the outbox change by
 * change. The version in a post links the two paths: server copies older than the last known
 * version are skipped, and a queued change carries the version it was based on. Delayed work, the
 * retry and the resync, is tied to a counter that is moved on to cancel it.
 */
#include "data/repository.h"

#include "core/clock.h"
#include "core/format.h"

#include <QDebug>
#include <QFuture>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>
#include <QPromise>
#include <QRandomGenerator>
#include <QTime>
#include <QTimer>

#include <algorithm>
#include <array>
#include <stdexcept>

#include <qcoro/qcorofuture.h>
#include <qcoro/qcorosignal.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace corvanel {

namespace {

const QString postKind = u"post"_s;
const QString clientKind = u"client"_s;
const QString accountKind = u"account"_s;
const QString postsPath = u"/api/posts"_s;
// Put before the caller's key in saving, loading and clearing alike, so that all three address the
// same entry.
const QString composerPrefix = u"composer:"_s;

// The first result of a watch, read once; a failed run fails the read.
template <typename T> QCoro::Task<T> firstResult(std::unique_ptr<Watch<T>> watch)
{
    // Both handlers share the promise. The watch belongs to this coroutine's frame and is the
    // context of both connections, so it stays alive through the await and the connections end
    // with it.
    auto promise = std::make_shared<QPromise<T>>();
    promise->start();
    QFuture<T> future = promise->future();
    Watch<T> *w = watch.get();
    QObject::connect(w, &WatchBase::updated, w, [promise, w] {
        // The watch may report again before the coroutine resumes; a finished promise must not get
        // a second result.
        if (promise->future().isFinished())
            return;
        promise->addResult(w->value());
        promise->finish();
    });
    QObject::connect(w, &WatchBase::failed, w, [promise](const QString &message) {
        if (promise->future().isFinished())
            return;
        promise->setException(std::make_exception_ptr(CacheError(message)));
        promise->finish();
    });
    const T value = co_await future;
    co_return value;
}

// One page of a post list: its posts and the cursor of the next page.
struct Page
{
    QList<Post> posts;
    std::optional<QString> next;
};

// Reads strictly: a wrong shape throws RecordError instead of giving a shorter page, because
// syncPostWindow deletes cached posts that the pages do not contain.
Page readPage(const QJsonValue &answer)
{
    const QString record = u"Page"_s;
    if (!answer.isObject())
        throw RecordError(record, QString(), u"must be an object"_s);
    const QJsonObject object = answer.toObject();
    const QJsonValue items = object.value(u"items"_s);
    if (!items.isArray())
        throw RecordError(record, u"items"_s, u"must be a list"_s);
    Page page;
    // The element's key is put behind the list's name: "[3].created_at" leaves here as
    // "items[3].created_at".
    try {
        page.posts = recordsFromJson<Post>(items.toArray());
    } catch (const RecordError &e) {
        // The list's own error names the element ("[3].created_at").
        throw RecordError(e.record(), u"items"_s + e.key(), e.reason());
    }
    // A missing cursor and a null one both leave next empty, which callers take as the last page.
    const QJsonValue next = object.value(u"next_cursor"_s);
    if (next.isString())
        page.next = next.toString();
    else if (!next.isNull() && !next.isUndefined())
        throw RecordError(record, u"next_cursor"_s, u"must be text or null"_s);
    return page;
}

// The objects of a list answer, each checked to read as R; the cache keeps them as received.
template <typename R> QList<QJsonObject> readObjects(const QJsonValue &answer)
{
    if (!answer.isArray())
        throw RecordError(R::recordName.toString(), QString(), u"must be a list"_s);
    const QJsonArray array = answer.toArray();
    // Called for its check alone; the records are dropped. An element that does not read as R
    // throws here, and runSync reads both of its lists this way before it writes any row.
    recordsFromJson<R>(array);
    QList<QJsonObject> objects;
    objects.reserve(array.size());
    for (const QJsonValue &value : array)
        objects.append(value.toObject());
    return objects;
}

// Used for the body that is sent and again in madeBy, which compares the server's targets with
// that body. Keys and explicit nulls must therefore come out the same in both uses: a null and a
// missing key are not equal in JSON.
QJsonArray targetsBody(const QList<PostTarget> &targets)
{
    QJsonArray array;
    for (const PostTarget &t : targets)
        array.append(QJsonObject{
            {u"account_id"_s, t.accountId},
            {u"caption_override"_s, t.captionOverride ? QJsonValue(*t.captionOverride) : QJsonValue()},
            {u"options"_s, t.options},
        });
    return array;
}

// Compared in madeBy just as the targets are, so a field added here takes part in recognising a
// change that already arrived.
QJsonArray mediaBody(const QList<PostMedia> &media)
{
    QJsonArray array;
    for (const PostMedia &m : media)
        array.append(QJsonObject{
            {u"media_id"_s, m.mediaId},
            {u"crop"_s, m.crop ? QJsonValue(*m.crop) : QJsonValue()},
        });
    return array;
}

QJsonValue isoOrNull(const std::optional<Timestamp> &t)
{
    return t ? QJsonValue(t->toIso()) : QJsonValue();
}

// The shift may be negative, as for the start of the sync window.
Timestamp shifted(Timestamp t, std::chrono::seconds by)
{
    return Timestamp::fromMicroseconds(t.microsecondsSinceEpoch() +
                                       std::chrono::duration_cast<std::chrono::microseconds>(by).count());
}

// The minute an instant falls in, as microseconds since the epoch.
qint64 minuteOf(Timestamp t)
{
    constexpr qint64 minute = 60000000;
    const qint64 us = t.microsecondsSinceEpoch();
    // The remainder takes the sign of the dividend in C++, so it is made positive first and
    // instants before 1970 round down too. 90000000 gives 60000000, and -1 gives -60000000 rather
    // than 0.
    return us - ((us % minute) + minute) % minute;
}

} // namespace

// -------------------------------------------------------------------------------------------------
// ClientsWatch

ClientsWatch::ClientsWatch(std::unique_ptr<Watch<QList<Client>>> clients) : m_clients(std::move(clients))
{
    // The sorted copy is in place before updated goes out, so a listener that reads the value in
    // its handler gets the new order.
    connect(m_clients.get(), &WatchBase::updated, this, [this] {
        m_value = m_clients->value();
        // Names compare by character code, so "Zed" comes before "adam". Clients of the same name
        // keep the order in which the cache gave them.
        std::stable_sort(m_value.begin(), m_value.end(),
                         [](const Client &a, const Client &b) { return a.name < b.name; });
        Q_EMIT updated();
    });
    connect(m_clients.get(), &WatchBase::failed, this, &ClientsWatch::failed);
}

// -------------------------------------------------------------------------------------------------
// Repository: shared

Repository::Repository(AppDb &db, ApiClient &api, LiveEvents &events, Clock &clock, QObject *parent)
    : QObject(parent), m_db(db), m_api(api), m_events(events), m_clock(clock)
{
    m_liveConnection = connect(&m_events, &LiveEvents::received, this, &Repository::onLive);
}

Repository::~Repository()
{
    dispose();
}

// May be called early and again by the destructor; the second call does nothing. Moving both
// counters on makes waits still running in after() end without their call.
void Repository::dispose()
{
    if (m_disposed)
        return;
    m_disposed = true;
    disconnect(m_liveConnection);
    ++m_retryGeneration;
    ++m_resyncGeneration;
}

void Repository::setOnline(bool online)
{
    if (m_online == online)
        return;
    m_online = online;
    Q_EMIT onlineChanged(online);
}

// Besides feeding the signal, the flag keeps a second sync from starting and tells
// storeServerPosts and queueChange to note the posts they touch.
void Repository::setSyncing(bool syncing)
{
    if (m_syncing == syncing)
        return;
    m_syncing = syncing;
    Q_EMIT syncingChanged(syncing);
}

Timestamp Repository::now() const
{
    return Timestamp(m_clock.now());
}

// Both writers of posts, storeServerPosts and queueChange, build their rows here, so the fields
// beside the JSON agree with the JSON itself.
CachedEntity Repository::rowFor(const Post &post)
{
    return CachedEntity{
        .kind = postKind,
        .id = post.id,
        .clientId = post.clientId,
        .status = post.status,
        .sortAt = post.sortAt(),
        .json = post.toJson(),
    };
}

// Four 32-bit words make 16 bytes, written as 32 hex digits. Posts get their id here before the
// server knows them, and each queued change gets one as its key.
QString Repository::newId()
{
    std::array<quint32, 4> words{};
    QRandomGenerator::system()->fillRange(words.data(), qsizetype(words.size()));
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(words.data()), 16).toHex());
}

// Calls the member after the delay unless the counter has moved meanwhile. Callers raise the
// counter just before calling, so a newer wait replaces an older one.
QCoro::Task<> Repository::after(std::chrono::milliseconds delay, quint64 *generation,
                                void (Repository::*waited)())
{
    QPointer<Repository> self(this);
    const quint64 started = *generation;
    co_await m_clock.sleepFor(delay);
    // The pointer is tested first, because the other two conditions read members of this object,
    // which may be gone after the sleep.
    if (self && !m_disposed && *generation == started)
        (this->*waited)();
}

// For tasks that nobody awaits: an exception would otherwise go unseen, so it ends as a warning in
// the log.
QCoro::Task<> Repository::detach(QCoro::Task<> task)
{
    try {
        co_await std::move(task);
    } catch (const std::exception &e) {
        qWarning().noquote() << u"Uncaught: "_s + QString::fromUtf8(e.what());
    } catch (...) {
        qWarning().noquote() << u"Uncaught: unknown failure"_s;
    }
}

// -------------------------------------------------------------------------------------------------
// Repository: reading

QCoro::Task<> Repository::syncAll()
{
    // A call during a running sync returns at once and does not wait for that sync to end.
    if (m_syncing)
        co_return;
    setSyncing(true);
    // The set holds the ids stored or changed during this run, so it starts empty here and is
    // emptied again at the end.
    m_storedDuringSync.clear();
    std::exception_ptr failure;
    try {
        co_await runSync();
    } catch (const ApiException &e) {
        // Refusals are not the user's business here; only a missing server shows, as the offline state.
        if (e.status() == 0)
            setOnline(false);
    } catch (...) {
        // Held back so that the flag and the set are reset before the failure goes on to the
        // caller; otherwise m_syncing would stay true and block later syncs.
        failure = std::current_exception();
    }
    m_storedDuringSync.clear();
    setSyncing(false);
    if (failure)
        std::rethrow_exception(failure);
}

QCoro::Task<> Repository::runSync()
{
    // Archived clients are asked for expressly, since prune deletes cached clients that the answer
    // does not contain.
    const ApiQuery withArchived{{u"include_archived"_s, u"true"_s}};
    const QJsonValue clientsAnswer = co_await m_api.get(u"/api/clients"_s, withArchived);
    const QJsonValue accountsAnswer = co_await m_api.get(u"/api/clients/-/accounts"_s);
    const QList<QJsonObject> clients = readObjects<Client>(clientsAnswer);
    const QList<QJsonObject> accounts = readObjects<Account>(accountsAnswer);

    QList<CachedEntity> rows;
    QSet<QString> clientIds;
    QSet<QString> accountIds;
    for (const QJsonObject &client : clients) {
        const QString id = client.value(u"id"_s).toString();
        clientIds.insert(id);
        rows.append(CachedEntity{.kind = clientKind, .id = id, .json = client});
    }
    for (const QJsonObject &account : accounts) {
        const QString id = account.value(u"id"_s).toString();
        accountIds.insert(id);
        rows.append(CachedEntity{.kind = accountKind,
                                 .id = id,
                                 .clientId = account.value(u"client_id"_s).toString(),
                                 .json = account});
    }
    co_await m_db.upsertAll(rows);
    co_await prune(clientKind, clientIds);
    co_await prune(accountKind, accountIds);

    // Read once, so both ends of the window are measured from the same instant.
    const Timestamp now = this->now();
    co_await syncPostWindow(shifted(now, -windowBefore), shifted(now, windowAfter));
    // Drafts and failed posts are fetched by status as well, because the window may not cover
    // them; a draft need not have a scheduled time.
    co_await syncPostList(u"draft"_s);
    co_await syncPostList(u"failed"_s);

    // Reached when the requests above have all been answered. The drain is detached, so the sync
    // does not wait for the outbox and a failure in it does not fail the sync.
    setOnline(true);
    detach(drainOutbox());
}

// Stores the window page by page, then drops cached posts in it that the pages did not contain.
// Deleting waits until the loop is done, since a post missing from one page may be on the next.
QCoro::Task<> Repository::syncPostWindow(Timestamp from, Timestamp to)
{
    QSet<QString> returned;
    std::optional<QString> cursor;
    for (int page = 0; page < windowMaxPages; ++page) {
        ApiQuery query{
            {u"from"_s, from.toIso()},
            {u"to"_s, to.toIso()},
            {u"limit"_s, windowPageSize},
        };
        if (cursor)
            query.insert(u"cursor"_s, *cursor);
        const QJsonValue answer = co_await m_api.get(postsPath, query);
        const Page read = readPage(answer);
        co_await storeServerPosts(read.posts);
        for (const Post &post : read.posts)
            returned.insert(post.id);
        cursor = read.next;
        if (!cursor)
            break;
    }

    const QStringList cached = co_await m_db.postIdsInWindow(from, to);
    const QSet<QString> queued = co_await postsWithQueuedChanges();
    for (const QString &id : cached) {
        // Absence from the pages does not prove a deletion in two cases: a post with a queued
        // change may not have reached the server yet, and one stored or changed during this sync
        // may be newer than the page that should have shown it.
        if (returned.contains(id) || queued.contains(id) || m_storedDuringSync.contains(id))
            continue;
        co_await m_db.deleteEntity(postKind, id);
    }
}

// Reads one page and does not follow its cursor. It deletes nothing, so posts beyond that page
// stay in the cache as they are.
QCoro::Task<> Repository::syncPostList(QString status)
{
    const ApiQuery query{
        {u"status"_s, status},
        {u"order"_s, u"desc"_s},
        {u"limit"_s, windowPageSize},
    };
    const QJsonValue answer = co_await m_api.get(postsPath, query);
    const Page read = readPage(answer);
    co_await storeServerPosts(read.posts);
}

// Gives the caller the cursor for its next call, or nothing at the end of the list; the posts
// themselves arrive through the watches. Arguments are taken by value because the coroutine still
// needs them after its first await, when references could dangle.
QCoro::Task<std::optional<QString>> Repository::loadMore(ApiQuery query, QString cursor)
{
    query.insert(u"limit"_s, 100);
    query.insert(u"cursor"_s, cursor);
    const QJsonValue answer = co_await m_api.get(postsPath, query);
    const Page read = readPage(answer);
    co_await storeServerPosts(read.posts);
    co_return read.next;
}

QCoro::Task<QSet<QString>> Repository::postsWithQueuedChanges()
{
    const QList<OutboxData> ops = co_await m_db.pendingOps();
    QSet<QString> ids;
    for (const OutboxData &op : ops)
        ids.insert(op.postId);
    co_return ids;
}

// The way into the cache for posts from the server, whether from a page, a refresh or the answer
// to a change. It guards against older revisions and against overwriting changes that still wait
// to be sent.
QCoro::Task<> Repository::storeServerPosts(QList<Post> posts)
{
    QList<CachedEntity> rows;
    rows.reserve(posts.size());
    for (const Post &post : posts) {
        // A page read before a newer answer arrived must not take the post back to an older revision:
        // the next queued change would carry the old version and be refused.
        const auto known = m_versions.constFind(post.id);
        // With version 7 known, a copy at 6 is skipped, while another copy at 7 is written again.
        if (known != m_versions.cend() && *known > post.version)
            continue;
        m_versions.insert(post.id, post.version);
        // Tells syncPostWindow to spare this post even if its own pages were read too early to
        // show it.
        if (m_syncing)
            m_storedDuringSync.insert(post.id);
        rows.append(rowFor(post));
    }
    // A change of a post waits to be sent: keep what the user sees, with the server's revision.
    const Clock &clock = m_clock;
    co_await m_db.upsertFromServer(rows, [&clock](const CachedEntity &fromServer, const QJsonObject &cached) {
        Post::Changes changes;
        // If the user edited the caption on version 3 and the server now sends version 5, the row
        // keeps the edited caption but says 5. The next change made from that row is then queued
        // with base version 5.
        changes.version = fromServer.json.value(u"version"_s).toInt();
        return rowFor(Post::fromJson(cached).copyWith(changes, clock));
    });
}

// Takes one reading of the cached rows and deletes those whose id is not in keep. An empty keep
// therefore removes every row of the kind.
QCoro::Task<> Repository::prune(QString kind, QSet<QString> keep)
{
    auto watch = m_db.watchKind(kind);
    const QList<QJsonObject> rows = co_await firstResult(std::move(watch));
    for (const QJsonObject &row : rows) {
        const QString id = row.value(u"id"_s).toString();
        if (!keep.contains(id))
            co_await m_db.deleteEntity(kind, id);
    }
}

// A 404 means that the post is gone, so the cached copy goes too. Other API failures leave the
// cached copy as it is and are not reported.
QCoro::Task<> Repository::refreshPost(QString id)
{
    QJsonValue answer;
    // The failure is copied out of the handler because C++ does not allow co_await inside a catch
    // block.
    std::optional<ApiException> failure;
    try {
        answer = co_await m_api.get(postPath(id));
    } catch (const ApiException &e) {
        failure = e;
    }
    if (failure) {
        if (failure->status() == 404)
            co_await m_db.deleteEntity(postKind, id);
        co_return;
    }
    QList<Post> posts{Post::fromJson(answer.toObject())};
    co_await storeServerPosts(posts);
}

// Post events touch a single post at once; account and resync events lead to a full sync after a
// delay.
void Repository::onLive(const LiveEvent &event)
{
    if (m_disposed)
        return;
    const QString id = event.data.value(u"id"_s).toString();
    if (event.type == u"post.updated") {
        if (!id.isEmpty())
            detach(refreshPost(id));
    } else if (event.type == u"post.deleted") {
        if (!id.isEmpty())
            detach(m_db.deleteEntity(postKind, id));
    } else if (event.type == u"account.updated" || event.type == u"resync") {
        // A burst of events gives one sync, counted from the last of them: if three events move
        // the counter from 4 to 7, the waits started at 5 and 6 find it changed and only the one
        // started at 7 goes through.
        ++m_resyncGeneration;
        after(resyncDelay, &m_resyncGeneration, &Repository::fireResync);
    } else if (event.type == u"notification") {
        Q_EMIT notification(event);
    }
}

void Repository::fireResync()
{
    detach(syncAll());
}

// This and the watches below read the cache and send no request; new server data shows once a
// sync, a refresh or a drain has stored it. The caller owns the watch.
std::unique_ptr<Watch<QList<Post>>> Repository::watchPosts(const PostsFilter &filter)
{
    return m_db.watchPosts<Post>(filter);
}

std::unique_ptr<Watch<std::optional<Post>>> Repository::watchPost(const QString &id)
{
    return m_db.watchEntity<Post>(id);
}

std::unique_ptr<ClientsWatch> Repository::watchClients()
{
    return std::make_unique<ClientsWatch>(m_db.watchKind<Client>(clientKind));
}

std::unique_ptr<Watch<QList<Account>>> Repository::watchAccounts()
{
    return m_db.watchKind<Account>(accountKind);
}

std::unique_ptr<Watch<int>> Repository::watchPendingCount()
{
    return m_db.watchPendingCount();
}

// -------------------------------------------------------------------------------------------------
// Repository: changes

QCoro::Task<> Repository::queueChange(QString op, QString postId, int baseVersion,
                                      std::optional<QJsonObject> body, std::optional<Post> local)
{
    // The base version and the optional body are what drain reads back from the payload; both
    // sides must use the same keys.
    QJsonObject payload{{u"base_version"_s, baseVersion}};
    if (body)
        payload.insert(u"body"_s, *body);
    // The drain may send this change and empty the queue before the sync looks for queued posts,
    // so the id is noted here as well.
    if (m_syncing)
        m_storedDuringSync.insert(postId);
    // The outbox entry and the local effect travel in one object, and no local post means that the
    // post is to be removed. The change id is fixed now, so that every attempt to send this change
    // carries the same key.
    QueuedChange change{
        .op = op,
        .postId = postId,
        .payload = payload,
        .changeId = newId(),
        .local = local ? std::optional<CachedEntity>(rowFor(*local)) : std::nullopt,
        .removesPost = !local,
    };
    co_await m_db.enqueue(std::move(change));
    kick();
}

// Starts a drain from the event loop. The timer has this object as its context, so it does not
// fire once the object is destroyed.
void Repository::kick()
{
    if (m_disposed)
        return;
    // Queued, so that whatever the caller writes right after its change is in the cache first.
    QTimer::singleShot(0, this, [this] { detach(drainOutbox()); });
}

// Builds the post completely on this side, id included, so that it can be shown and changed
// further before the server has seen it.
QCoro::Task<Post> Repository::createPost(QString action, QString caption, Client client,
                                         QList<PostMedia> media, QList<PostTarget> targets, QString timezone,
                                         std::optional<Timestamp> scheduledAt)
{
    static const QStringList actions{u"draft"_s, u"queue"_s, u"schedule"_s, u"publish_now"_s};
    if (!actions.contains(action))
        throw std::invalid_argument("A post is created as draft, queue, schedule or publish_now");

    const Timestamp now = this->now();
    // The slot is chosen here and not by the server. Without a free slot the time passed by the
    // caller stays.
    if (action == u"queue") {
        const std::optional<Timestamp> slot = co_await nextFreeSlot(client);
        if (slot)
            scheduledAt = slot;
    } else if (action == u"publish_now") {
        scheduledAt = now;
    }

    Post post;
    post.id = newId();
    post.clientId = client.id;
    // The other three actions all leave the post waiting for its time, so they share one status.
    post.status = action == u"draft" ? u"draft"_s : u"scheduled"_s;
    post.caption = caption;
    post.timezone = timezone;
    // Matches the version that drain records for an accepted create.
    post.version = 1;
    post.createdAt = now;
    post.updatedAt = now;
    post.scheduledAt = scheduledAt;
    post.targets = targets;
    post.media = media;
    post.pending = true;

    // "queue" goes out as "schedule", since the slot has already been turned into a time by now.
    const QJsonObject body{
        {u"id"_s, post.id},
        {u"client_id"_s, post.clientId},
        {u"caption"_s, caption},
        {u"targets"_s, targetsBody(targets)},
        {u"media"_s, mediaBody(media)},
        {u"scheduled_at"_s, isoOrNull(scheduledAt)},
        {u"timezone"_s, timezone},
        {u"action"_s, action == u"queue" ? u"schedule"_s : action},
    };
    co_await queueChange(u"create"_s, post.id, 1, body, post);
    co_return post;
}

QCoro::Task<> Repository::updatePost(Post post, QString caption, QList<PostMedia> media,
                                     std::optional<Timestamp> scheduledAt, QList<PostTarget> targets)
{
    Post::Changes changes;
    changes.caption = caption;
    changes.media = media;
    changes.targets = targets;
    changes.scheduledAt = scheduledAt;
    const Post local = post.copyWith(changes, m_clock);

    QJsonObject body{
        {u"caption"_s, caption},
        {u"targets"_s, targetsBody(targets)},
        {u"media"_s, mediaBody(media)},
    };
    // Left out when there is no time, unlike in a create or schedule body, where null is sent.
    // madeBy accepts any time of the post when the change names none.
    if (scheduledAt)
        body.insert(u"scheduled_at"_s, scheduledAt->toIso());
    co_await queueChange(u"update"_s, post.id, post.version, body, local);
}

// The base version comes from the post as the caller had it; the local copy only supplies what the
// cache shows until the server answers.
QCoro::Task<> Repository::transition(Post post, QString op, Post local, QJsonObject body)
{
    co_await queueChange(op, post.id, post.version, body, local);
}

QCoro::Task<> Repository::schedule(Post post, std::optional<Timestamp> when)
{
    Post::Changes changes;
    changes.status = u"scheduled"_s;
    changes.scheduledAt = when;
    const Post local = post.copyWith(changes, m_clock);
    const QJsonObject body{{u"scheduled_at"_s, isoOrNull(when)}};
    co_await transition(post, u"schedule"_s, local, body);
}

QCoro::Task<> Repository::unschedule(Post post)
{
    Post::Changes changes;
    changes.status = u"draft"_s;
    const Post local = post.copyWith(changes, m_clock);
    co_await transition(post, u"unschedule"_s, local, QJsonObject());
}

// The time set here is for the local copy alone. The body carries none, so the server's own time
// replaces it with the answer.
QCoro::Task<> Repository::publishNow(Post post)
{
    Post::Changes changes;
    changes.status = u"scheduled"_s;
    changes.scheduledAt = now();
    const Post local = post.copyWith(changes, m_clock);
    co_await transition(post, u"publish_now"_s, local, QJsonObject());
}

QCoro::Task<> Repository::retry(Post post)
{
    Post::Changes changes;
    changes.status = u"scheduled"_s;
    // The old error disappears locally at once; madeBy likewise expects it to be empty after an
    // accepted retry.
    changes.lastError = QString();
    const Post local = post.copyWith(changes, m_clock);
    co_await transition(post, u"retry"_s, local, QJsonObject());
}

// With neither body nor local post, the cached post is removed right away and the deletion waits
// in the outbox.
QCoro::Task<> Repository::deletePost(Post post)
{
    co_await queueChange(u"delete"_s, post.id, post.version, std::nullopt, std::nullopt);
}

QCoro::Task<> Repository::duplicate(Post post)
{
    auto watch = m_db.watchKind<Client>(clientKind);
    const QList<Client> clients = co_await firstResult(std::move(watch));
    const auto found = std::find_if(clients.cbegin(), clients.cend(),
                                    [&post](const Client &c) { return c.id == post.clientId; });
    // A draft needs no more of its client than the id, so a client missing here does not stop it.
    Client client;
    if (found != clients.cend())
        client = *found;
    else
        client.id = post.clientId;

    // Copies just the fields that targetsBody sends; anything else a target holds stays at its
    // default in the new draft.
    QList<PostTarget> targets;
    for (const PostTarget &t : post.targets) {
        PostTarget copy;
        copy.accountId = t.accountId;
        copy.captionOverride = t.captionOverride;
        copy.options = t.options;
        targets.append(copy);
    }
    co_await createPost(u"draft"_s, post.caption, client, post.media, targets, post.timezone);
    // The object may have been disposed of during the awaits above; the draft is queued either
    // way.
    if (!m_disposed)
        Q_EMIT notice(Notice{u"Duplicated as a new draft"_s, false});
}

QCoro::Task<std::optional<Timestamp>> Repository::nextFreeSlot(Client client, std::optional<Timestamp> after)
{
    if (client.postingTimes.isEmpty())
        co_return std::nullopt;
    // The search starts at the later of now and the given instant, so an instant in the past has
    // no effect.
    Timestamp start = now();
    if (after && *after > start)
        start = *after;

    PostsFilter filter;
    filter.clientId = client.id;
    filter.after = start;
    filter.limit = 2000;
    auto watch = m_db.watchPosts<Post>(filter);
    const QList<Post> posts = co_await firstResult(std::move(watch));
    // Slots are compared by minute: a post at 09:00:30 takes the 09:00 slot. Drafts and failed
    // posts take none.
    QSet<qint64> taken;
    for (const Post &p : posts) {
        if ((p.status == u"scheduled" || p.status == u"publishing") && p.scheduledAt)
            taken.insert(minuteOf(*p.scheduledAt));
    }

    QList<QTime> times;
    for (const QString &text : std::as_const(client.postingTimes)) {
        // A text that is not a time in this format is ignored; if none can be read, the search
        // finds nothing.
        const QTime time = QTime::fromString(text, u"HH:mm"_s);
        if (time.isValid())
            times.append(time);
    }
    // Within a day the earliest free time comes first, however the client's list is ordered.
    std::sort(times.begin(), times.end());
    // Posting times are wall-clock times in the client's zone, so the first day must be taken
    // there too: 23:30 UTC is already the next day at UTC+2.
    const QDate firstDay = inZone(start.toDateTime(), client.timezone).date();
    // Looks at 90 days, the first included. With times 09:00 and 17:00, a start at 10:00 and
    // today's 17:00 taken, day 0 gives nothing and day 1 gives 09:00.
    for (int offset = 0; offset < 90; ++offset) {
        const QDate day = firstDay.addDays(offset);
        for (const QTime &time : std::as_const(times)) {
            const QDateTime instant =
                fromZone(client.timezone, day.year(), day.month(), day.day(), time.hour(), time.minute());
            if (!instant.isValid())
                continue;
            const Timestamp candidate(instant);
            // A slot exactly at the start does not count; it must lie after it.
            if (candidate > start && !taken.contains(minuteOf(candidate)))
                co_return candidate;
        }
    }
    co_return std::nullopt;
}

QCoro::Task<> Repository::drainOutbox()
{
    // A call during a running drain joins it: it asks for one more look at the outbox, waits for
    // the end and reports the same failure.
    if (m_draining) {
        m_drainAgain = true;
        // The joiner keeps its own pointer to this drain's result, since a new drain may replace
        // the member before the joiner resumes.
        const std::shared_ptr<std::exception_ptr> failure = m_drainFailure;
        co_await qCoro(this, &Repository::drainFinished);
        if (*failure)
            std::rethrow_exception(*failure);
        co_return;
    }
    m_draining = true;
    const auto failure = std::make_shared<std::exception_ptr>();
    m_drainFailure = failure;
    try {
        co_await drain();
    } catch (...) {
        *failure = std::current_exception();
    }
    // The result is stored and the flag lowered before the signal, so that whoever it wakes reads
    // the final result and can start a new drain.
    m_draining = false;
    Q_EMIT drainFinished();
    if (*failure)
        std::rethrow_exception(*failure);
}

// Sends the first pending change, settles it and reads the outbox afresh, because settling one
// change can alter or remove others. It ends when the outbox is empty, or at a temporary failure
// after planning a retry.
QCoro::Task<> Repository::drain()
{
    for (;;) {
        // Lowered before the read, so that a change queued during the read raises it again and is
        // noticed.
        m_drainAgain = false;
        const QList<OutboxData> ops = co_await m_db.pendingOps();
        if (ops.isEmpty()) {
            // A change queued while the outbox was being read joined this drain: read once more.
            if (m_drainAgain)
                continue;
            co_return;
        }
        const OutboxData op = ops.first();
        const QJsonObject payload = QJsonDocument::fromJson(op.payload.toUtf8()).object();
        // Base 3 with accepted 4 sends 4; base 6 with accepted 4 sends 6. A payload without a
        // number counts as base 1.
        const QJsonValue base = payload.value(u"base_version"_s);
        // A change queued before the server accepted an earlier change of the post goes with the version
        // that acceptance gave; one made later from a copy the server had moved on goes with its own.
        const int version = std::max(base.isDouble() ? base.toInt() : 1, op.acceptedVersion.value_or(0));
        const QJsonObject body = payload.value(u"body"_s).toObject();

        QJsonValue answer;
        std::optional<ApiException> failure;
        try {
            answer = co_await send(op.op, op.postId, version, body, op.changeId);
        } catch (const ApiException &e) {
            failure = e;
        }

        // The server's copy of the post, when a conflict made the drain read it.
        std::optional<QJsonValue> current;
        if (failure && failure->status() == 409 && changesInPlace(op.op)) {
            // The change may have reached the server before, with its answer lost to a stop or a broken
            // connection; a server that does not know it again by its key refuses it as a conflict. The
            // server's copy tells: exactly what the change makes of the post, one version on.
            try {
                // If this read fails for a passing reason, that failure replaces the conflict, so
                // the change stays queued and the question is asked again later. A lasting failure
                // leaves the conflict standing.
                current = co_await m_api.get(postPath(op.postId));
            } catch (const ApiException &e) {
                if (e.isTemporary())
                    failure = e;
            }
            if (current && madeBy(op.op, body, version, *current)) {
                // From here on the server's copy stands in for the lost answer, and the change
                // counts as accepted.
                answer = *current;
                failure.reset();
            }
        }

        if (!failure) {
            // An answer that cannot be read still means the server took the change.
            QList<Post> stored;
            // Kept until the change has left the outbox. Thrown earlier, it would leave a change
            // queued that the server has already taken.
            std::exception_ptr unreadable;
            try {
                if (answer.isObject())
                    stored.append(Post::fromJson(answer.toObject()));
            } catch (const RecordError &) {
                unreadable = std::current_exception();
            }
            // The version this change gave the post. A create makes the first; the answer to a create
            // sent again may show the post with later changes by others, which later changes of ours
            // must not pass over unseen.
            std::optional<int> accepted;
            // An update sent with version 4 whose answer holds no readable post is taken to have
            // made version 5; a readable answer names its own version. A deletion leaves no
            // version to record.
            if (op.op == u"create")
                accepted = 1;
            else if (op.op != u"delete")
                accepted = stored.isEmpty() ? version + 1 : stored.first().version;
            // Must come before the answer is stored: while the change still counts as waiting,
            // storeServerPosts would keep the local content instead of the server's.
            co_await m_db.acceptOp(op.seq, op.postId, accepted);
            if (unreadable)
                std::rethrow_exception(unreadable);
            if (op.op == u"delete") {
                m_versions.remove(op.postId);
                // A page read before the deletion reached the server may have brought the post back.
                co_await m_db.deleteEntity(postKind, op.postId);
            } else {
                co_await storeServerPosts(stored);
            }
            setOnline(true);
            m_retryCount = 0;
            continue;
        }
        if (!failure->isTemporary()) {
            // Refused (someone else changed the post, among other reasons): the post's other changes were
            // made on top of this one, so they go too, and the server's state of the post replaces ours.
            co_await m_db.removeOpsFor(op.postId);
            // The copy read for the conflict is used again if there is one. Otherwise refreshPost
            // asks the server, and after a refused create its 404 removes the local post. The
            // queued changes have to be gone first, or the local content would be kept.
            if (current && current->isObject()) {
                const QList<Post> theirs{Post::fromJson(current->toObject())};
                co_await storeServerPosts(theirs);
            } else {
                co_await refreshPost(op.postId);
            }
            if (!m_disposed)
                Q_EMIT notice(Notice{failure->message(), true});
            continue;
        }
        // The change stays first in line and the drain stops here, so that later changes do not
        // overtake it.
        co_await m_db.bumpAttempts(op.seq);
        // Status 0 means that no server answered; other temporary failures come from a server that
        // is there, so they do not count as offline.
        if (failure->status() == 0)
            setOnline(false);
        scheduleRetry();
        co_return;
    }
}

// madeBy needs a post that existed before and still does, which neither a create nor a delete
// offers.
bool Repository::changesInPlace(const QString &op)
{
    return op != u"create" && op != u"delete";
}

// Tells whether the server's copy is what this change would have produced. In doubt it says no,
// and the conflict is then handled as a refusal.
bool Repository::madeBy(const QString &op, const QJsonObject &body, int version, const QJsonValue &current)
{
    if (!current.isObject())
        return false;
    Post post;
    try {
        post = Post::fromJson(current.toObject());
    } catch (const RecordError &) {
        return false;
    }
    // A change sent with version 4 must have left the post at 5. At 6 something else has changed
    // it since, and the copy no longer shows what this change did.
    if (post.version != version + 1)
        return false;
    // A time in the change must be the post's; without one the server keeps or picks it.
    const QJsonValue at = body.value(u"scheduled_at"_s);
    // Compares instants and not texts, so another spelling of the same time still matches.
    const bool timeKept = !at.isString() || post.scheduledAt == Timestamp::parse(at.toString());
    // The post's lists are turned into the form that was sent before comparing; the order of the
    // elements counts.
    if (op == u"update")
        return post.caption == body.value(u"caption"_s).toString() &&
               targetsBody(post.targets) == body.value(u"targets"_s).toArray() &&
               mediaBody(post.media) == body.value(u"media"_s).toArray() && timeKept;
    if (op == u"unschedule")
        return post.status == u"draft";
    // "schedule", "publish_now" and "retry" all leave the post waiting for its time.
    return post.status == u"scheduled" && timeKept && post.lastError.isEmpty();
}

QString Repository::postPath(const QString &id)
{
    return postsPath + u'/' + ApiClient::segment(id);
}

// Turns a queued change into its request. The change id goes along each time, so a repeated
// attempt can be recognised by the server.
QCoro::Task<QJsonValue> Repository::send(QString op, QString postId, int version, QJsonObject body,
                                         QString changeId)
{
    if (op == u"create")
        co_return co_await m_api.post(postsPath, body, changeId);

    const QString path = postPath(postId);
    if (op == u"delete") {
        const ApiQuery query{{u"version"_s, version}};
        try {
            co_await m_api.deleteResource(path, query, changeId);
        } catch (const ApiException &e) {
            // Already gone: what the deletion wanted.
            if (e.status() != 404)
                throw;
        }
        // A deletion has no post to return; drain finds no object in this value and stores
        // nothing.
        co_return QJsonValue();
    }

    // The version is added at sending and not at queueing, because changes accepted in the
    // meantime may have raised it.
    body.insert(u"version"_s, version);
    if (op == u"update")
        co_return co_await m_api.patch(path, body, changeId);
    // A new kind of change in place needs an entry here and a rule in madeBy, where an unlisted
    // kind would be judged as if it left the post scheduled.
    static const QHash<QString, QString> actions{
        {u"schedule"_s, u"/schedule"_s},
        {u"unschedule"_s, u"/unschedule"_s},
        {u"publish_now"_s, u"/publish-now"_s},
        {u"retry"_s, u"/retry"_s},
    };
    const auto action = actions.constFind(op);
    if (action == actions.cend())
        throw std::invalid_argument("Unknown queued change: " + op.toStdString());
    co_return co_await m_api.post(path + *action, body, changeId);
}

void Repository::scheduleRetry()
{
    // The waits are 2, 4, 8, 16, 32 and then 64 seconds for every further failure; a success sets
    // the count back to 0.
    m_retryCount = std::min(m_retryCount + 1, 6);
    // Cancels a retry that is still waiting, so that one is pending at most.
    ++m_retryGeneration;
    after(std::chrono::seconds(1 << m_retryCount), &m_retryGeneration, &Repository::fireRetry);
}

void Repository::fireRetry()
{
    detach(drainOutbox());
}

// -------------------------------------------------------------------------------------------------
// Repository: composer drafts

QCoro::Task<> Repository::saveComposerDraft(QString key, QJsonObject snapshot)
{
    const std::optional<QString> value =
        QString::fromUtf8(QJsonDocument(snapshot).toJson(QJsonDocument::Compact));
    co_await m_db.setKv(composerPrefix + key, value);
}

// Text that is not a JSON object counts as no draft, so a damaged entry gives an empty result and
// not an error.
QCoro::Task<std::optional<QJsonObject>> Repository::loadComposerDraft(QString key)
{
    const std::optional<QString> value = co_await m_db.getKv(composerPrefix + key);
    if (!value)
        co_return std::nullopt;
    const QJsonDocument document = QJsonDocument::fromJson(value->toUtf8());
    if (!document.isObject())
        co_return std::nullopt;
    co_return document.object();
}

QCoro::Task<> Repository::clearComposerDraft(QString key)
{
    // An empty optional takes the place of the text that saveComposerDraft writes under the same
    // key.
    const std::optional<QString> none;
    co_await m_db.setKv(composerPrefix + key, none);
}

} // namespace corvanel
