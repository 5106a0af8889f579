/*
 * Runs a repository against a local server that gives prepared answers in a fixed order, then
 * compares the requests it received with the posts, clients and accounts left in the cache. A test
 * queues the answers first, in the order in which the sync will ask: clients, accounts, window
 * pages, drafts, failed posts. It then starts the sync and reads the cache back through the
 * harness. Calls wrapped in finish() are waited for, while launch() lets a test act in the middle
 * of a running sync. The last test does the same with a separate server process that keeps real
 * records.
 */
#include "repository_harness.h"
#include "support/scripted_server.h"
#include "support/server_process.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using namespace corvanel;
using namespace corvanel::test;

namespace {

// Builds a client as the server would list it. Only the id, the name and the archived flag vary,
// since the tests tell clients apart by these alone.
QJsonObject clientJson(const QString &id, const QString &name, bool archived = false)
{
    return QJsonObject{{u"id"_s, id},
                       {u"name"_s, name},
                       {u"color"_s, u"#112233"_s},
                       {u"timezone"_s, u"Europe/Oslo"_s},
                       {u"posting_times"_s, QJsonArray{u"09:00"_s}},
                       {u"archived"_s, archived}};
}

// The handle is derived from the id, so account a1 gets h_a1 and two accounts never share a handle
// unless they share an id.
QJsonObject accountJson(const QString &id, const QString &clientId)
{
    return QJsonObject{{u"id"_s, id},
                       {u"client_id"_s, clientId},
                       {u"platform"_s, u"x"_s},
                       {u"handle"_s, u"h_"_s + id},
                       {u"status"_s, u"connected"_s}};
}

// In the failure tables: from this request on, no server listens.
const QByteArray noServer;

// Scripts the clients and accounts of a sync.
void scriptDirectory(ScriptedServer &server, const QJsonArray &clients = {clientJson(u"c1"_s, u"Acme"_s)},
                     const QJsonArray &accounts = {accountJson(u"a1"_s, u"c1"_s)})
{
    // The order of these two lines matters: a sync asks for the clients before the accounts, and
    // the answers are used up in the order they were queued. A test that needs post pages queues
    // them after this call.
    server.enqueueJson(200, clients, u"/api/clients"_s);
    server.enqueueJson(200, accounts, u"/api/clients/-/accounts"_s);
}

QString query(const ScriptedServer::Request &r, const QString &key)
{
    // Full decoding lets a test compare with the plain text it put into a page, for instance a
    // cursor with a space in it, instead of the percent-encoded form sent over the wire.
    return r.query.queryItemValue(key, QUrl::FullyDecoded);
}

// Keeps the order in which the repository delivers the clients, so that callers can check the
// sorting as well as the content.
QStringList clientNames(Harness &h)
{
    // The watch gets its first value asynchronously, so the event loop has to run before the value
    // can be read.
    auto watch = h.repo.watchClients();
    if (!QTest::qWaitFor([&watch] { return watch->hasValue(); }))
        qWarning("The clients gave no result in time");
    QStringList names;
    for (const Client &c : watch->value())
        names.append(c.name);
    return names;
}

// Sorts the ids before returning them, unlike clientNames(), so the callers check which accounts
// are cached and not the order in which they come.
QStringList accountIds(Harness &h)
{
    QStringList ids;
    for (const Account &a : current(h.repo.watchAccounts()))
        ids.append(a.id);
    ids.sort();
    return ids;
}

} // namespace

// Each test function creates its own server and then a harness pointed at it, so no cache, queue
// or script carries over from one test to the next. Both are locals with the server declared
// first, which means the harness is destroyed before the server it talks to.
class RepositorySyncTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Clients with archived ones, accounts, the window page by page, then the newest drafts and failed posts.
    void syncReadsEverythingInOrder()
    {
        ScriptedServer server;
        Harness h(server.url());
        // Read before the sync starts. The window bounds are compared to the microsecond further
        // down, so the test depends on the harness clock giving the sync this same time.
        const Timestamp now(h.clock.now());
        // The clients are deliberately out of order, and beta is archived. Finding all three
        // sorted afterwards shows that the cache does the ordering and that archived clients are
        // kept.
        scriptDirectory(server, {clientJson(u"c2"_s, u"beta"_s, true), clientJson(u"c1"_s, u"Zeta"_s),
                                 clientJson(u"c3"_s, u"Alpha"_s)});
        const Post p1 = makePost(u"p1"_s, u"scheduled"_s,
                                 Timestamp::fromMSecsSinceEpoch(now.toMSecsSinceEpoch() + 3600000));
        const Post p2 = makePost(u"p2"_s, u"published"_s,
                                 Timestamp::fromMSecsSinceEpoch(now.toMSecsSinceEpoch() - 3600000));
        const Post d1 = makePost(u"d1"_s, u"draft"_s, at("2020-01-01T00:00:00Z"));
        const Post f1 = makePost(u"f1"_s, u"failed"_s, at("2021-01-01T00:00:00Z"));
        // The cursor makes the sync ask for a second window page. The space in it also checks that
        // the value survives encoding in the next request's address.
        server.enqueueJson(200, pageOf({p1}, u"next one"_s), u"/api/posts"_s);
        server.enqueueJson(200, pageOf({p2}), u"/api/posts"_s);
        // d1 and f1 appear only in the answers to the two status requests, so finding them in the
        // cache shows that those answers are stored like the window pages.
        server.enqueueJson(200, pageOf({d1}), u"/api/posts"_s);
        server.enqueueJson(200, pageOf({f1}), u"/api/posts"_s);

        // The spy has to exist before the sync starts, or the change to syncing would be missed
        // and the count below would be too low.
        QSignalSpy syncing(&h.repo, &Repository::syncingChanged);
        finish(h.repo.syncAll()).result();

        const auto &r = server.requests();
        QCOMPARE(r.size(), 6);
        QCOMPARE(r[0].path, u"/api/clients"_s);
        QCOMPARE(query(r[0], u"include_archived"_s), u"true"_s);
        QCOMPARE(r[1].path, u"/api/clients/-/accounts"_s);
        // Both window pages must carry the same bounds. The window runs from 35 days before now
        // (3,024,000 seconds) to 150 days after it (12,960,000 seconds), written here in
        // microseconds. Bounds computed anew for each page could move the window while it is being
        // read.
        for (int i : {2, 3}) {
            QCOMPARE(r[i].path, u"/api/posts"_s);
            QCOMPARE(query(r[i], u"from"_s),
                     Timestamp::fromMicroseconds(now.microsecondsSinceEpoch() - 3024000000000LL).toIso());
            QCOMPARE(query(r[i], u"to"_s),
                     Timestamp::fromMicroseconds(now.microsecondsSinceEpoch() + 12960000000000LL).toIso());
            QCOMPARE(query(r[i], u"limit"_s), u"200"_s);
        }
        // The first page is asked for without a cursor parameter at all, not with an empty one.
        QVERIFY(!r[2].query.hasQueryItem(u"cursor"_s));
        QCOMPARE(query(r[3], u"cursor"_s), u"next one"_s);
        // Drafts come before failed posts. The descending order together with the limit of 200 is
        // what makes these requests return the newest ones.
        for (int i : {4, 5}) {
            QCOMPARE(query(r[i], u"status"_s), i == 4 ? u"draft"_s : u"failed"_s);
            QCOMPARE(query(r[i], u"order"_s), u"desc"_s);
            QCOMPARE(query(r[i], u"limit"_s), u"200"_s);
        }

        QCOMPARE(h.postIds(), (QStringList{u"d1"_s, u"f1"_s, u"p1"_s, u"p2"_s}));
        QCOMPARE(h.post(u"p1"_s), std::optional<Post>(p1));
        // Sorted by code unit: capitals first.
        QCOMPARE(clientNames(h), (QStringList{u"Alpha"_s, u"Zeta"_s, u"beta"_s}));
        QCOMPARE(accountIds(h), QStringList{u"a1"_s});
        // One change when the sync begins and one when it ends.
        QCOMPARE(syncing.size(), 2);
        QVERIFY(!h.repo.isSyncing());
        QVERIFY(h.repo.isOnline());
        QCOMPARE(h.repo.versions().value(u"p1"_s), 1);
    }

    // What the server no longer lists goes, except posts with queued changes and posts outside the
    // window; a queued change keeps its local copy with the server's version.
    void syncMergesAndPrunes()
    {
        ScriptedServer server;
        Harness h(server.url(), 1.0);
        const qint64 nowMs = Timestamp(h.clock.now()).toMSecsSinceEpoch();
        const auto inWindow = [nowMs](int hours) {
            return Timestamp::fromMSecsSinceEpoch(nowMs + hours * 3600000LL);
        };

        // Cached before the sync.
        Post local = makePost(u"edited"_s, u"scheduled"_s, inWindow(5), u"mine"_s, 2);
        // Pending marks the post as changed here and not yet accepted by the server. It goes
        // together with the update queued for it below, which has the same version 2 and the same
        // caption.
        local.pending = true;
        // Each post stands for one case: gone lies in the window and has no queued change, waiting
        // is in the window but has one, and old-draft is 60 days back, outside the 35 days that
        // are read. The server will list edited and fresh with newer data.
        h.store({makePost(u"gone"_s, u"scheduled"_s, inWindow(1)),
                 makePost(u"waiting"_s, u"scheduled"_s, inWindow(2)),
                 makePost(u"old-draft"_s, u"draft"_s, inWindow(-24 * 60)), local,
                 makePost(u"fresh"_s, u"scheduled"_s, inWindow(3), u"before"_s)});
        h.queue(u"update"_s, u"waiting"_s, 1);
        h.queue(u"update"_s, u"edited"_s, 2, QJsonObject{{u"caption"_s, u"mine"_s}});
        // Deleted here while the server still lists it.
        h.queue(u"delete"_s, u"deleted-here"_s, 1);
        // The account belongs to c1, a client the server still lists. Its removal therefore shows
        // that accounts are pruned by their own list and do not merely go along with their client.
        const QList<CachedEntity> directory{
            CachedEntity{u"client"_s, u"c-gone"_s, {}, {}, {}, clientJson(u"c-gone"_s, u"Old"_s)},
            CachedEntity{u"account"_s, u"a-gone"_s, u"c1"_s, {}, {}, accountJson(u"a-gone"_s, u"c1"_s)}};
        finish(h.db.upsertAll(directory)).result();

        scriptDirectory(server, {clientJson(u"c1"_s, u"Acme"_s), clientJson(u"c2"_s, u"Archived"_s, true)});
        // Differs from the local copy in time, caption and version, so the checks can tell field
        // by field which side won: version 5 comes from the server, the caption and hour 5 from
        // the local post.
        const Post serverEdited = makePost(u"edited"_s, u"scheduled"_s, inWindow(6), u"theirs"_s, 5);
        const Post serverFresh = makePost(u"fresh"_s, u"scheduled"_s, inWindow(3), u"after"_s, 3);
        server.enqueueJson(
            200,
            pageOf({serverEdited, serverFresh, makePost(u"deleted-here"_s, u"scheduled"_s, inWindow(4))}),
            u"/api/posts"_s);
        // The draft and failed lists are both empty, yet old-draft has to survive. Absence from
        // these lists must not remove a post, because they hold only the newest ones.
        server.enqueueJson(200, pageOf({}), u"/api/posts"_s);
        server.enqueueJson(200, pageOf({}), u"/api/posts"_s);
        // The drain that follows the sync finds the server busy and waits.
        server.enqueue(503, "{}");

        // Created before the sync because the sync itself starts the drain. The wait below needs a
        // signal that arrives after syncAll() has given its result, so the drain must end later
        // than the sync.
        QSignalSpy drained(&h.repo, &Repository::drainFinished);
        finish(h.repo.syncAll()).result();
        QVERIFY(drained.wait());

        // The post deleted-here is missing although the server listed it: the queued delete keeps
        // the sync from bringing it back.
        QCOMPARE(h.postIds(), (QStringList{u"edited"_s, u"fresh"_s, u"old-draft"_s, u"waiting"_s}));
        const Post edited = h.post(u"edited"_s).value();
        QCOMPARE(edited.caption, u"mine"_s);
        QCOMPARE(edited.version, 5);
        QVERIFY(edited.pending);
        // Hour 5, the local time, and not the server's hour 6. Only the version is taken over, so
        // that the queued change can be sent against what the server has now.
        QCOMPARE(edited.scheduledAt, local.scheduledAt);
        QCOMPARE(h.post(u"fresh"_s), std::optional<Post>(serverFresh));
        QCOMPARE(clientNames(h), (QStringList{u"Acme"_s, u"Archived"_s}));
        QCOMPARE(accountIds(h), QStringList{u"a1"_s});
    }

    // A change the server accepts while the window is being read is not taken for a post the server
    // no longer has: the page that leaves it out was read before.
    void postsSentDuringASyncStay()
    {
        ScriptedServer server;
        Harness h(server.url());
        const qint64 nowMs = Timestamp(h.clock.now()).toMSecsSinceEpoch();
        const Post local =
            makePost(u"p"_s, u"scheduled"_s, Timestamp::fromMSecsSinceEpoch(nowMs + 3600000), u"new"_s);
        h.store({local});
        h.queue(u"update"_s, u"p"_s, 1, QJsonObject{{u"caption"_s, u"new"_s}});
        scriptDirectory(server);
        // The empty page is held back for 500 ms. That leaves time for the queued update to be
        // sent and accepted between the request for the page and its arrival.
        server.enqueue(ScriptedServer::Answer{
            ScriptedServer::response(200, QJsonDocument(pageOf({})).toJson(QJsonDocument::Compact)),
            u"/api/posts"_s, 500});
        // The server's answer to the update: the local post with its version raised from 1 to 2.
        // The cache must end up with exactly this.
        Post accepted = local;
        accepted.version = 2;
        server.enqueueJson(200, accepted.toJson(), u"/api/posts/p"_s);
        server.enqueueJson(200, pageOf({}), u"/api/posts"_s);
        server.enqueueJson(200, pageOf({}), u"/api/posts"_s);

        // Started without waiting, because the drain has to run while this sync is still in
        // progress.
        const auto sync = launch(h.repo.syncAll());
        // The drain may start only once the server has received the page request. Started earlier,
        // its own request could arrive first and take the answer meant for the page.
        QVERIFY(QTest::qWaitFor([&server] { return server.requestsFor(u"/api/posts"_s).size() == 1; }));
        finish(h.repo.drainOutbox()).result();
        // Proves that the overlap took place. The update has left the queue by now, so when the
        // empty page arrives, no queued change protects the post any longer; the sync has to
        // remember that it was sent in the meantime.
        QVERIFY(!sync->finished);
        QVERIFY(QTest::qWaitFor([&sync] { return sync->finished; }));
        QVERIFY(sync->value);
        QCOMPARE(h.post(u"p"_s), std::optional<Post>(accepted));
    }

    // The window is read in at most 25 pages; what lies beyond counts as not returned.
    void windowStopsAfterTwentyFivePages()
    {
        ScriptedServer server;
        Harness h(server.url());
        const qint64 nowMs = Timestamp(h.clock.now()).toMSecsSinceEpoch();
        // Lies one hour ahead, well inside the window, and is on none of the pages. It would be
        // pruned after a complete read as well, so its removal shows that stopping at the limit
        // still leads to pruning.
        h.store({makePost(u"beyond"_s, u"scheduled"_s, Timestamp::fromMSecsSinceEpoch(nowMs + 3600000))});
        scriptDirectory(server);
        // Every page names a next cursor, c0 to c24, so the pages alone would never end the
        // reading. Only the limit stops it, and c24 is not used.
        for (int i = 0; i < 25; ++i)
            server.enqueueJson(200,
                               pageOf({makePost(u"p%1"_s.arg(i), u"scheduled"_s,
                                                Timestamp::fromMSecsSinceEpoch(nowMs + i * 60000))},
                                      u"c%1"_s.arg(i)),
                               u"/api/posts"_s);
        server.enqueueJson(200, pageOf({}), u"/api/posts"_s);
        server.enqueueJson(200, pageOf({}), u"/api/posts"_s);

        finish(h.repo.syncAll()).result();

        const auto posts = server.requestsFor(u"/api/posts"_s);
        // 25 window pages, then one request for drafts and one for failed posts. The first page
        // has no cursor, so the request at index 24 carries c23, the cursor from the 24th page.
        QCOMPARE(posts.size(), 27);
        QCOMPARE(query(posts[24], u"cursor"_s), u"c23"_s);
        QCOMPARE(query(posts[25], u"status"_s), u"draft"_s);
        QCOMPARE(h.posts().size(), 25);
        QVERIFY(!h.post(u"beyond"_s));
    }

    // A record that cannot be read ends the sync with that error; what was stored stays, nothing is pruned.
    void malformedRecordFailsTheSync()
    {
        ScriptedServer server;
        Harness h(server.url());
        const qint64 nowMs = Timestamp(h.clock.now()).toMSecsSinceEpoch();
        const Post kept =
            makePost(u"kept"_s, u"scheduled"_s, Timestamp::fromMSecsSinceEpoch(nowMs + 7200000));
        // In the window but on neither page. Pruning after an incomplete read would delete it,
        // which is what its presence at the end rules out.
        h.store({kept});
        scriptDirectory(server);
        const Post first =
            makePost(u"first"_s, u"scheduled"_s, Timestamp::fromMSecsSinceEpoch(nowMs + 3600000));
        server.enqueueJson(200, pageOf({first}, u"more"_s), u"/api/posts"_s);
        QJsonObject broken =
            makePost(u"broken"_s, u"scheduled"_s, Timestamp::fromMSecsSinceEpoch(nowMs)).toJson();
        // Without this field the record cannot be read. It is placed second on its page, behind a
        // valid post, which is why the error names items[1].created_at.
        broken.remove(u"created_at"_s);
        QJsonObject page =
            pageOf({makePost(u"second"_s, u"scheduled"_s, Timestamp::fromMSecsSinceEpoch(nowMs))});
        QJsonArray items = page.value(u"items"_s).toArray();
        items.append(broken);
        page.insert(u"items"_s, items);
        server.enqueueJson(200, page, u"/api/posts"_s);

        const auto outcome = finish(h.repo.syncAll());
        // Unlike a refused request or a missing server, an unreadable record is passed on to the
        // caller as an exception.
        QVERIFY(outcome.finished && outcome.otherError);
        // Rethrowing is the way to reach the typed error behind the exception pointer. An
        // exception of another type is not caught here and so fails the test.
        try {
            std::rethrow_exception(outcome.otherError);
        } catch (const RecordError &e) {
            QCOMPARE(e.key(), u"items[1].created_at"_s);
        }
        QCOMPARE(server.requests().size(), 4); // no drafts, no failed posts
        // The post second is valid but absent, because its page is stored as a whole or not at
        // all. The post first came with the page before and stays.
        QCOMPARE(h.postIds(), (QStringList{u"first"_s, u"kept"_s}));
        QVERIFY(!h.repo.isSyncing());
        QVERIFY(h.repo.isOnline());
    }

    // The number of the failing request counts from 0 in the order of the sync: clients, accounts,
    // window, drafts. It is therefore also the number of requests answered successfully before the
    // failure. The last column tells whether the repository still counts as online, which any
    // answer is enough for, even a 503 or a 403.
    void failuresEndTheSyncQuietly_data()
    {
        QTest::addColumn<int>("failingRequest");
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<bool>("online");

        QTest::newRow("no server for the clients") << 0 << noServer << false;
        QTest::newRow("server error for the accounts")
            << 1 << ScriptedServer::response(503, "busy", "text/plain") << true;
        QTest::newRow("refused window page")
            << 2 << ScriptedServer::response(403, "{\"error\":{\"message\":\"No.\"}}") << true;
        QTest::newRow("no server for the drafts") << 3 << noServer << false;
    }

    // Steps done stay done, later ones (the drain among them) are skipped; only a missing server
    // shows, as the offline state, which the next successful sync ends.
    void failuresEndTheSyncQuietly()
    {
        QFETCH(int, failingRequest);
        QFETCH(QByteArray, answer);
        QFETCH(bool, online);
        ScriptedServer server;
        Harness h(server.url());
        // Paths and bodies are indexed by request number. Both have four entries, so a row with a
        // scripted answer can name request 3 at most.
        const QStringList paths{u"/api/clients"_s, u"/api/clients/-/accounts"_s, u"/api/posts"_s,
                                u"/api/posts"_s};
        const QList<QJsonValue> bodies{QJsonArray{clientJson(u"c1"_s, u"Acme"_s)}, QJsonArray{}, pageOf({}),
                                       pageOf({})};
        for (int i = 0; i < failingRequest; ++i)
            server.enqueueJson(200, bodies[i], paths[i]);
        const QString refusing = refusingUrl();
        QMetaObject::Connection goesAway;
        // With no server, the failure is made by changing the address the client uses, not by
        // stopping the scripted server, which is needed again for the second half.
        if (answer == noServer) {
            // The server goes away once it has answered the requests before the failing one.
            if (failingRequest == 0)
                h.api.setBaseUrl(refusing);
            // Switches the address as soon as the last good request has arrived. For the drafts
            // row that is the third one: its answer still gets through, and the fourth request
            // goes to the refusing address.
            goesAway = QObject::connect(&server, &ScriptedServer::requestReceived, &server, [&] {
                if (server.requests().size() == failingRequest)
                    h.api.setBaseUrl(refusing);
            });
        } else {
            server.enqueue(ScriptedServer::Answer{answer, paths[failingRequest]});
        }
        // Queued so that the drain would have something to send. It must stay unsent after the
        // failed sync and go out after the successful one.
        h.queue(u"unschedule"_s, u"p"_s, 1);

        finish(h.repo.syncAll()).result();
        // A scripted refusal is counted as a request, while an attempt at the refusing address
        // never reaches this server. The exact number also shows that neither later steps nor the
        // queued change were sent.
        QCOMPARE(server.requests().size(), failingRequest + (answer == noServer ? 0 : 1));
        QCOMPARE(h.repo.isOnline(), online);
        // When the accounts fail, the clients are not in the cache either, although their answer
        // was fine: nothing of the directory is stored until both lists have been read.
        QCOMPARE(clientNames(h).size(), failingRequest > 1 ? 1 : 0);
        QVERIFY(!h.repo.isSyncing());

        // In rows with a scripted answer the connection was never made; disconnecting an empty
        // handle does nothing. Otherwise the handler must not change the address again once it is
        // restored.
        QObject::disconnect(goesAway);
        h.api.setBaseUrl(server.url());
        scriptDirectory(server);
        for (int i = 0; i < 3; ++i)
            server.enqueueJson(200, pageOf({}), u"/api/posts"_s);
        // Answers the unschedule that has been waiting since the first half. The drain after the
        // successful sync sends it, and this answer lets it leave the queue.
        server.enqueueJson(200, makePost(u"p"_s, u"draft"_s, at("2025-01-01T00:00:00Z"), {}, 2).toJson(),
                           u"/api/posts/p/unschedule"_s);
        finish(h.repo.syncAll()).result();
        QVERIFY(h.repo.isOnline());
        QVERIFY(h.waitForEmptyOutbox());
    }

    // A second call neither waits for the running sync nor starts another. It reports success at
    // once, so its result does not mean that the data is up to date.
    void secondSyncWhileOneRunsReturnsAtOnce()
    {
        ScriptedServer server;
        Harness h(server.url());
        // The 300 ms delay keeps the first sync waiting for its clients while the second call is
        // made.
        server.enqueue(ScriptedServer::Answer{ScriptedServer::response(200, "[]"), u"/api/clients"_s, 300});
        server.enqueueJson(200, QJsonArray(), u"/api/clients/-/accounts"_s);
        for (int i = 0; i < 3; ++i)
            server.enqueueJson(200, pageOf({}), u"/api/posts"_s);

        const auto first = launch(h.repo.syncAll());
        QVERIFY(QTest::qWaitFor([&server] { return server.requests().size() == 1; }));
        const auto second = finish(h.repo.syncAll());
        QVERIFY(second.value);
        QVERIFY(!first->finished);
        QCOMPARE(server.requests().size(), 1);
        QVERIFY(QTest::qWaitFor([&first] { return first->finished; }));
        QVERIFY(first->value);
        // Clients, accounts, window, drafts and failed posts, once each: the second call has not
        // caused another round later on.
        QCOMPARE(server.requests().size(), 5);
    }

    // The caller supplies the filter and the cursor, and the repository adds a limit of 100, half
    // of what a sync asks for. The returned cursor is passed to the next call; an empty optional
    // means that there are no further pages.
    void loadMoreStoresThePageAndGivesTheNextCursor()
    {
        ScriptedServer server;
        Harness h(server.url());
        const Post old = makePost(u"old"_s, u"published"_s, at("2023-05-01T10:00:00Z"));
        server.enqueueJson(200, pageOf({old}, u"after-old"_s), u"/api/posts"_s);
        server.enqueueJson(200, pageOf({}), u"/api/posts"_s);

        const ApiQuery list{{u"status"_s, u"published"_s}, {u"order"_s, u"desc"_s}};
        QCOMPARE(finish(h.repo.loadMore(list, u"c1"_s)).result(), std::optional<QString>(u"after-old"_s));
        QCOMPARE(finish(h.repo.loadMore(list, u"after-old"_s)).result(), std::optional<QString>());
        const auto &r = server.requests().first();
        QCOMPARE(query(r, u"status"_s), u"published"_s);
        QCOMPARE(query(r, u"order"_s), u"desc"_s);
        QCOMPARE(query(r, u"limit"_s), u"100"_s);
        QCOMPARE(query(r, u"cursor"_s), u"c1"_s);
        QCOMPARE(h.post(u"old"_s), std::optional<Post>(old));
    }

    // An update event carries only an id, so the post is fetched, and a 404 for it removes the
    // post from the cache. A delete event is applied without asking the server, which is why five
    // events lead to just two requests.
    void liveEventsChangeTheCache()
    {
        ScriptedServer server;
        Harness h(server.url());
        const Timestamp t = at("2025-03-01T09:00:00Z");
        h.store({makePost(u"changed"_s, u"scheduled"_s, t, u"before"_s),
                 makePost(u"vanished"_s, u"scheduled"_s, t), makePost(u"deleted"_s, u"scheduled"_s, t),
                 makePost(u"kept"_s, u"scheduled"_s, t)});
        const Post changed = makePost(u"changed"_s, u"published"_s, t, u"after"_s, 2);
        server.enqueueJson(200, changed.toJson(), u"/api/posts/changed"_s);
        server.enqueue(404, "{\"error\":{\"code\":\"not_found\",\"message\":\"That post is gone.\"}}",
                       u"/api/posts/vanished"_s);
        QSignalSpy notifications(&h.repo, &Repository::notification);

        const QList<LiveEvent> events{
            {u"post.updated"_s, QJsonObject{{u"id"_s, u"changed"_s}}},
            {u"post.updated"_s, QJsonObject{{u"id"_s, u"vanished"_s}}},
            {u"post.deleted"_s, QJsonObject{{u"id"_s, u"deleted"_s}}},
            {u"notification"_s, QJsonObject{{u"title"_s, u"Posted"_s}}},
            {u"inbox.updated"_s, QJsonObject()},
        };
        for (const LiveEvent &e : events)
            Q_EMIT h.events.received(e);

        QVERIFY(QTest::qWaitFor([&h] { return h.postIds() == QStringList{u"changed"_s, u"kept"_s}; }));
        // A second wait is needed because the ids can already match while the post still has its
        // old content: changed is in the cache from the start.
        QVERIFY(QTest::qWaitFor([&h, &changed] { return h.post(u"changed"_s) == changed; }));
        // Only the notification event is passed on through this signal. The post events and
        // inbox.updated do not raise it.
        QCOMPARE(notifications.size(), 1);
        QCOMPARE(notifications.first().first().value<LiveEvent>().data.value(u"title"_s).toString(),
                 u"Posted"_s);
        QCOMPARE(server.requests().size(), 2);
    }

    // Bursts of "resync" and "account.updated" cause one sync, 400 ms after the last of them.
    void resyncEventsAreDebounced()
    {
        ScriptedServer server;
        Harness h(server.url(), 1.0);
        scriptDirectory(server);
        for (int i = 0; i < 3; ++i)
            server.enqueueJson(200, pageOf({}), u"/api/posts"_s);

        QElapsedTimer sinceLast;
        // The 100 ms between events are shorter than the delay of 400 ms, so each event arrives
        // before the sync of the previous one is due. The timer is restarted every time and so
        // measures from the last event.
        for (const QString &type : {u"resync"_s, u"account.updated"_s, u"resync"_s}) {
            Q_EMIT h.events.received(LiveEvent{type, {}});
            sinceLast.start();
            QTest::qWait(100);
        }
        QVERIFY(QTest::qWaitFor([&server] { return !server.requests().isEmpty(); }));
        QVERIFY(sinceLast.elapsed() >= 400);
        QVERIFY(QTest::qWaitFor([&h] { return !h.repo.isSyncing(); }));
        // Longer than the delay, so that a second sync left over from an earlier event would have
        // begun before the count is taken.
        QTest::qWait(500);
        QCOMPARE(server.requestsFor(u"/api/clients"_s).size(), 1);
        // Every event starts a full wait of its own, and only the last one leads to a sync.
        QCOMPARE(h.clock.waits(), (QList<std::chrono::milliseconds>{400ms, 400ms, 400ms}));
    }

    // The stand-in server's window over several pages; a post deleted on another device goes with
    // the next sync.
    void syncsTheStandInServer()
    {
        ServerProcess process;
        QVERIFY2(process.start(), qPrintable(process.lastError()));
        Harness h(process.baseUrl());
        QVERIFY(h.setUpOwner());
        // Available only after setUpOwner(). The test uses it to create and delete records
        // directly on the server, past the repository, as another device would.
        const QString token = h.tokens.accessToken().value();
        const auto client =
            httpRequest("POST", process.baseUrl() + u"/api/clients"_s,
                        "{\"name\":\"Acme\",\"color\":\"#123456\",\"timezone\":\"Europe/Oslo\"}", token);
        QCOMPARE(client.status, 201);
        const QString clientId = client.json().value(u"id"_s).toString();
        // The posts are one hour apart from tomorrow on, the last 229 hours after the first, so
        // they end within eleven days and well before the window's limit of 150. With 230 posts
        // and 200 to a page, one page cannot hold them all. Every third is a draft: 77 drafts and
        // 153 scheduled posts.
        const QDateTime start = QDateTime::currentDateTimeUtc().addDays(1);
        for (int i = 0; i < 230; ++i) {
            const QJsonObject body{{u"client_id"_s, clientId},
                                   {u"caption"_s, u"Post %1"_s.arg(i)},
                                   {u"scheduled_at"_s, start.addSecs(i * 3600).toString(Qt::ISODate)},
                                   {u"action"_s, i % 3 == 0 ? u"draft"_s : u"schedule"_s}};
            QCOMPARE(
                httpRequest("POST", process.baseUrl() + u"/api/posts"_s, QJsonDocument(body).toJson(), token)
                    .status,
                201);
        }

        finish(h.repo.syncAll()).result();
        const QList<Post> posts = h.posts();
        QCOMPARE(posts.size(), 230);
        QVERIFY(std::none_of(posts.cbegin(), posts.cend(), [](const Post &p) { return p.pending; }));
        QCOMPARE(clientNames(h), QStringList{u"Acme"_s});

        // The index is valid because the size check above leaves the function when it fails.
        const QString goneId = posts.at(100).id;
        QCOMPARE(
            httpRequest("DELETE", process.baseUrl() + u"/api/posts/"_s + goneId + u"?version=1"_s, {}, token)
                .status,
            200);
        // The deletion was not announced to the repository, so only the post's absence from the
        // newly read lists can remove it.
        finish(h.repo.syncAll()).result();
        QCOMPARE(h.posts().size(), 229);
        QVERIFY(!h.post(goneId));
        QVERIFY(h.repo.isOnline());
    }
};

// Supplies a main() with an event loop but no graphical interface, which the sockets, timers and
// signals used here need. The class is declared in a source file, so the generated moc code has to
// be included after it.
QTEST_GUILESS_MAIN(RepositorySyncTest)
#include "tst_repository_sync.moc"
