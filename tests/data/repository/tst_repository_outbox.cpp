/*
 * Drives a Repository through queuing, sending, refusal and retry of post changes, and compares
 * what reaches the server, what stays in the outbox and what the cache shows. Two tests run
 * against a server process through Live; most others script a ScriptedServer, whose answers are
 * enqueued before the drain that uses them and whose recorded requests are read afterwards. The
 * rest give an address where nothing listens. The scale passed to Harness decides how retries
 * behave: near 0 they follow at once, so a test can sit through a whole series, while 1.0 puts a
 * retry 2 real seconds off, so the state after the first failure can be examined.
 */
#include "repository_harness.h"
#include "support/scripted_server.h"
#include "support/server_process.h"

#include <QRegularExpression>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using namespace corvanel;
using namespace corvanel::test;

namespace {

using Waits = QList<std::chrono::milliseconds>;

// Turns whole seconds into the type ManualClock records, so seconds({2}) equals one wait of 2000
// ms. The clock's list holds waits as they were asked for, not as shortened:
// retryWaitsDoubleUpTo64Seconds runs at scale 0.0 and still expects 2, 4, 8 and so on.
Waits seconds(std::initializer_list<int> values)
{
    Waits waits;
    for (int s : values)
        waits.append(std::chrono::seconds(s));
    return waits;
}

// The error code is the same whatever the status, so cases built with this differ in status and
// message alone. The message matters: after a refusal, it is the text the tests expect in the
// notice.
QByteArray errorAnswer(int status, const QString &message)
{
    const QJsonObject body{{u"error"_s, QJsonObject{{u"code"_s, u"some_code"_s}, {u"message"_s, message}}}};
    return ScriptedServer::response(status, QJsonDocument(body).toJson(QJsonDocument::Compact));
}

// Answers with status 200 for creates, changes and re-reads alike. The body is the whole post, so
// the version and caption given to makePost are what the repository gets to see as the server's
// copy.
QByteArray postAnswer(const Post &post)
{
    return ScriptedServer::response(200, QJsonDocument(post.toJson()).toJson(QJsonDocument::Compact));
}

// The id "c1" has to match the default clientId of makePost: posts built there then belong to this
// client, which is what makes them hold slots in nextFreeSlot.
Client newYorkClient(const QStringList &postingTimes)
{
    Client c;
    c.id = u"c1"_s;
    c.name = u"Acme"_s;
    c.color = u"#112233"_s;
    c.timezone = u"America/New_York"_s;
    c.postingTimes = postingTimes;
    return c;
}

// The stand-in server with its owner signed in, one client, and a harness on it.
struct Live
{
    // At a scale of 0.001 the longest retry wait, 64 seconds, lasts 64 ms. Set-up failures end the
    // process with qFatal, since a test macro would leave just the constructor and the test would
    // carry on with a half-built object.
    explicit Live(double scale = 0.001)
    {
        if (!process.start())
            qFatal("The server did not start: %s", qPrintable(process.lastError()));
        // The harness needs the address of a running server, so it can't be built along with the
        // other members; hence the pointer, filled in once start() has succeeded.
        h = std::make_unique<Harness>(process.baseUrl(), scale);
        if (!h->setUpOwner())
            qFatal("No owner");
        // The client is created over plain HTTP instead of through the repository, so set-up
        // leaves nothing in the outbox or among the notices. It needs the access token, so the
        // owner has to be signed in first.
        const auto answer =
            httpRequest("POST", process.baseUrl() + u"/api/clients"_s,
                        "{\"name\":\"Acme\",\"color\":\"#123456\",\"timezone\":\"Europe/Oslo\"}", token());
        client = Client::fromJson(answer.json());
    }
    // Read from the token store at each call, so a token replaced in the meantime is picked up.
    // Without one it gives an empty string.
    QString token() const { return h->tokens.accessToken().value_or(QString()); }
    // The post as the server has it now.
    Post serverPost(const QString &id)
    {
        return Post::fromJson(
            httpRequest("GET", process.baseUrl() + u"/api/posts/"_s + id, {}, token()).json());
    }

    // Declared before the harness so that it is destroyed after it: the harness's destructor runs
    // the event loop until syncs and drains are over, and they may still need the server for that.
    ServerProcess process;
    std::unique_ptr<Harness> h;
    Client client;
};

} // namespace

// Qt Test runs the private slots as tests, and a slot ending in _data fills the table for the one
// named before the suffix. The names and types in QFETCH must match the addColumn calls. QVERIFY
// and QCOMPARE return from the function they stand in, so a failed check skips the remainder of
// that test or row.
class RepositoryOutboxTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Three edits made without a server reach it in order once it is back, each carrying the version
    // the one before was answered with (the server refuses any other).
    void offlineEditsReachTheServerInOrder()
    {
        Live live;
        Harness &h = *live.h;
        const Post created =
            finish(h.repo.createPost(u"draft"_s, u"first"_s, live.client, {}, {}, u"Europe/Oslo"_s)).result();
        // The create has to be gone before the server stops, or the outbox would hold four changes
        // below instead of three. An empty outbox doesn't yet mean that the drain has ended, so
        // that is awaited separately.
        QVERIFY(h.waitForEmptyOutbox());
        QVERIFY(QTest::qWaitFor([&] { return !h.repo.isDraining(); }));

        live.process.stop();
        // A pending local copy keeps the version it had, as changeOperations checks, so all three
        // edits start from version 1. The drain has to put in the later versions itself: the edits
        // go out with 1, 2 and 3 and are answered with 2, 3 and 4.
        for (const QString &caption : {u"one"_s, u"two"_s, u"three"_s}) {
            const Post shown = h.post(created.id).value();
            finish(h.repo.updatePost(shown, caption, {}, std::nullopt, {})).result();
        }
        // The loss of the server shows some time after the edits have been stored, so it is
        // awaited here, not checked once.
        QVERIFY(QTest::qWaitFor([&] { return !h.repo.isOnline(); }));
        QCOMPARE(h.outbox().size(), 3);
        QCOMPARE(h.post(created.id)->caption, u"three"_s);

        // The retries (64 seconds at most, shortened here) find the server back.
        QVERIFY(live.process.start());
        // The change at the front may be in the middle of a retry wait when the server returns.
        // Nothing calls drainOutbox() here, so the repository has to resume by itself.
        QVERIFY(h.waitForEmptyOutbox());
        QVERIFY(QTest::qWaitFor([&] { return !h.repo.isDraining(); }));
        QVERIFY(h.repo.isOnline());
        QVERIFY(h.notices.isEmpty());
        const Post onServer = live.serverPost(created.id);
        QCOMPARE(onServer.caption, u"three"_s);
        // Version 1 comes from the create and one more from each of the three edits. A lost edit
        // would leave 3, and one applied twice would give 5.
        QCOMPARE(onServer.version, 4);
        const Post cached = h.post(created.id).value();
        QCOMPARE(cached.version, 4);
        QVERIFY(!cached.pending);
    }

    // A refused change takes every other queued change of the post with it, and the server's copy
    // of the post replaces the local one.
    void refusalDropsEveryChangeOfThePost()
    {
        Live live;
        Harness &h = *live.h;
        const Post created =
            finish(h.repo.createPost(u"draft"_s, u"mine"_s, live.client, {}, {}, u"Europe/Oslo"_s)).result();
        QVERIFY(h.waitForEmptyOutbox());
        QVERIFY(QTest::qWaitFor([&] { return !h.repo.isDraining(); }));
        // Another device changes the post.
        const auto other = httpRequest("PATCH", live.process.baseUrl() + u"/api/posts/"_s + created.id,
                                       "{\"caption\":\"theirs\",\"version\":1}", live.token());
        // The server's copy is now at version 2, while the changes below are made from the cached
        // post at version 1. That difference is what gets the first of them refused.
        QCOMPARE(other.status, 200);

        // Both queued in one go, before the drain reads the outbox.
        const Post shown = h.post(created.id).value();
        // launch() starts a task without waiting for it. With finish(), the event loop would run
        // until the edit was stored, and a drain could read and send it before the schedule was
        // queued; the test would then no longer show a refusal dropping a second change.
        const auto edit = launch(h.repo.updatePost(shown, u"edited"_s, {}, std::nullopt, {}));
        const auto scheduled =
            launch(h.repo.schedule(shown, Timestamp(QDateTime::currentDateTimeUtc().addDays(2))));
        QVERIFY(QTest::qWaitFor([&] { return edit->finished && scheduled->finished; }));
        // Two changes are dropped but one notice is expected: the refusal is reported once for the
        // post, not once for each change.
        QVERIFY(QTest::qWaitFor([&] { return h.notices.size() == 1; }));
        QVERIFY(h.waitForEmptyOutbox());
        QVERIFY(QTest::qWaitFor([&] { return !h.repo.isDraining(); }));

        QCOMPARE(
            h.notices.first().message,
            u"This post was changed on another device, so your change wasn't saved. The latest version is shown now."_s);
        QVERIFY(h.notices.first().error);
        const Post cached = h.post(created.id).value();
        QCOMPARE(cached.caption, u"theirs"_s);
        QCOMPARE(cached.status, u"draft"_s);
        // Version 2 is the other device's edit alone. Had the dropped schedule reached the server
        // as well, the version would be 3 and the status scheduled.
        QCOMPARE(cached.version, 2);
        QVERIFY(!cached.pending);
        QCOMPARE(live.serverPost(created.id).status, u"draft"_s); // the schedule was never sent
        QVERIFY(h.repo.isOnline());
    }

    // The rows fall into three groups: taken (no notice, nothing kept), refused (a notice, nothing
    // kept) and put off (kept, with a first wait of 2 seconds). Being online depends on whether a
    // server answered at all, not on what it answered, so 429 and 503 leave it true.
    void drainOutcomes_data()
    {
        QTest::addColumn<QString>("op");
        QTest::addColumn<QByteArray>("answer"); // empty: no server
        QTest::addColumn<bool>("kept");
        QTest::addColumn<QString>("notice");
        QTest::addColumn<bool>("online");
        QTest::addColumn<Waits>("waits");

        // Version 4 is one above the 3 that is sent, and the caption differs from the local one,
        // so the final check can tell that the server's answer replaced the local copy.
        Post accepted = makePost(u"p"_s, u"scheduled"_s, at("2025-05-01T10:00:00Z"), u"accepted"_s, 4);
        QTest::newRow("accepted") << u"update"_s << postAnswer(accepted) << false << QString() << true
                                  << Waits();
        QTest::newRow("refused, version conflict") << u"update"_s << errorAnswer(409, u"Changed elsewhere."_s)
                                                   << false << u"Changed elsewhere."_s << true << Waits();
        QTest::newRow("refused, forbidden") << u"unschedule"_s << errorAnswer(403, u"Not yours."_s) << false
                                            << u"Not yours."_s << true << Waits();
        // A delete answered with 404 has nothing left to do: the post is gone, as was wanted. It
        // counts as success, without a notice or a re-read.
        QTest::newRow("delete of a post already gone")
            << u"delete"_s << errorAnswer(404, u"Gone."_s) << false << QString() << true << Waits();
        // A 429 is in the 4xx range like the refusals above, yet it must not drop the change: it
        // concerns the rate of requests and not the change itself.
        QTest::newRow("too many requests")
            << u"update"_s << errorAnswer(429, u"Slow down."_s) << true << QString() << true << seconds({2});
        // The body is HTML on purpose of the case: a busy proxy may answer so, and the status
        // alone has to be enough to keep the change, with no JSON to read.
        QTest::newRow("server error")
            << u"update"_s << ScriptedServer::response(503, "<html>busy</html>", "text/html") << true
            << QString() << true << seconds({2});
        QTest::newRow("no server") << u"update"_s << QByteArray() << true << QString() << false
                                   << seconds({2});
    }

    // Success removes the change; a refusal removes it with a notice and re-reads the post; a missing
    // or overloaded server keeps it, counts the attempt and waits.
    void drainOutcomes()
    {
        QFETCH(QString, op);
        QFETCH(QByteArray, answer);
        QFETCH(bool, kept);
        QFETCH(QString, notice);
        QFETCH(bool, online);
        QFETCH(Waits, waits);

        // The server is declared before the harness in these tests, so it outlives it and can
        // still answer while the harness's destructor waits for a running drain.
        ScriptedServer server;
        Harness h(server.url(), 1.0); // a retry would come after 2 real seconds: not within the test
        Post local = makePost(u"p"_s, u"scheduled"_s, at("2025-05-01T10:00:00Z"), u"local"_s, 3);
        // queue() leaves the cached post alone, so the pending mark that a change made through the
        // repository would set is put on by hand. The rows that keep the change then expect this
        // very post back, mark included.
        local.pending = true;
        h.store({local});
        h.queue(op, u"p"_s, 3, op == u"delete" ? QJsonObject() : QJsonObject{{u"caption"_s, u"local"_s}});
        // Version 7 and the caption "theirs" occur neither in the local copy nor in the accepted
        // answer, so finding them in the cache proves that the post was read again.
        const Post reread = makePost(u"p"_s, u"scheduled"_s, at("2025-05-01T10:00:00Z"), u"theirs"_s, 7);
        if (answer.isEmpty()) {
            // With an empty answer the client is pointed at an address that refuses connections,
            // and the scripted server gets no requests. That is why the look at the first request
            // further down is skipped for this row.
            h.api.setBaseUrl(refusingUrl());
        } else {
            server.enqueue(ScriptedServer::Answer{answer});
            // This second answer is for the re-read after a refusal. In the rows without one it
            // stays unused, which the count of GET requests at the end confirms.
            server.enqueue(ScriptedServer::Answer{postAnswer(reread), u"/api/posts/p"_s});
        }

        // The drain ends after a failed attempt and leaves the retry for later. If it sat out the
        // 2 seconds and tried again, the count of attempts below would be 2.
        finish(h.repo.drainOutbox()).result();

        const QList<OutboxData> rows = h.outbox();
        QCOMPARE(rows.size(), kept ? 1 : 0);
        if (kept)
            QCOMPARE(rows.first().attempts, 1);
        QCOMPARE(h.notices.size(), notice.isEmpty() ? 0 : 1);
        if (!notice.isEmpty())
            QCOMPARE(h.notices.first(), (Notice{notice, true}));
        QCOMPARE(h.repo.isOnline(), online);
        QCOMPARE(h.clock.waits(), waits);

        if (!answer.isEmpty()) {
            // The version travels in the query for a delete and in the JSON body for the other
            // operations. It is 3 in both cases, the base version queued above, since no earlier
            // change of the post has been accepted.
            const auto &sent = server.requests().first();
            if (op == u"delete") {
                QCOMPARE(sent.method, "DELETE");
                QCOMPARE(sent.query.queryItemValue(u"version"_s), u"3"_s);
            } else {
                QCOMPARE(sent.json().value(u"version"_s).toInt(), 3);
            }
        }
        const std::optional<Post> cached = h.post(u"p"_s);
        // Four outcomes, tested in this order: a kept change leaves the local post untouched, a
        // refusal puts the re-read copy in its place, an accepted delete removes it, and an
        // accepted update stores the post from the answer.
        if (kept)
            QCOMPARE(cached, std::optional<Post>(local));
        else if (!notice.isEmpty())
            QCOMPARE(cached, std::optional<Post>(reread));
        else if (op == u"delete")
            QVERIFY(!cached);
        else
            QCOMPARE(cached->caption, u"accepted"_s);
        // Only a refusal re-reads the post.
        const auto &requests = server.requests();
        QCOMPARE(std::count_if(requests.cbegin(), requests.cend(),
                               [](const auto &r) { return r.method == "GET"; }),
                 notice.isEmpty() ? 0 : 1);
    }

    // Waits of 2, 4, 8, 16, 32, 64, then 64 seconds while the server is busy; a success starts again at 2.
    void retryWaitsDoubleUpTo64Seconds()
    {
        ScriptedServer server;
        // The default scale of 0.0 makes the waits take no real time, so the whole series, 190
        // seconds as asked for, passes at once.
        Harness h(server.url());
        h.store({makePost(u"p"_s, u"draft"_s, at("2025-05-01T10:00:00Z"))});
        h.queue(u"update"_s, u"p"_s, 1);
        // Seven failures are the fewest that show the limit: failure n waits 2^n seconds, so the
        // sixth gives 64, and the seventh would give 128 but has to stay at 64.
        for (int i = 0; i < 7; ++i)
            server.enqueue(503, "busy");
        server.enqueue(ScriptedServer::Answer{
            postAnswer(makePost(u"p"_s, u"draft"_s, at("2025-05-01T10:00:00Z"), {}, 2)), QString(), 300});

        finish(h.repo.drainOutbox()).result();
        QVERIFY(QTest::qWaitFor([&server] { return server.requests().size() == 8; }));
        // Has to be read while the eighth request is still unanswered: its success removes the
        // row, and first() must not be called on an empty list. The seven busy answers account for
        // the seven attempts.
        QCOMPARE(h.outbox().first().attempts, 7);
        QVERIFY(h.waitForEmptyOutbox());
        QCOMPARE(h.clock.waits(), seconds({2, 4, 8, 16, 32, 64, 64}));

        // Base version 1 is out of date by now, as the first change was answered with version 2.
        // The drain has to prefer the version it learned over the one in the queued change.
        h.queue(u"update"_s, u"p"_s, 1);
        server.enqueue(503, "busy");
        server.enqueue(ScriptedServer::Answer{
            postAnswer(makePost(u"p"_s, u"draft"_s, at("2025-05-01T10:00:00Z"), {}, 3))});
        finish(h.repo.drainOutbox()).result();
        QVERIFY(h.waitForEmptyOutbox());
        // The clock's list runs on across both drains: the seven earlier waits are still in it,
        // and the new failure adds a 2 and not another 64.
        QCOMPARE(h.clock.waits(), seconds({2, 4, 8, 16, 32, 64, 64, 2}));
        // The second change went with the version the first one was answered with.
        QCOMPARE(server.requests().last().json().value(u"version"_s).toInt(), 2);
    }

    // A change queued while a drain is reading the outbox is sent by that drain.
    void changeQueuedWhileTheOutboxIsReadIsSent()
    {
        ScriptedServer server;
        Harness h(server.url());
        h.store({makePost(u"p"_s, u"draft"_s, at("2025-05-01T10:00:00Z"))});
        server.enqueue(ScriptedServer::Answer{
            postAnswer(makePost(u"p"_s, u"draft"_s, at("2025-05-01T10:00:00Z"), {}, 2))});

        // Three tasks are started with no wait in between: a drain that begins on an empty outbox,
        // an enqueue, and a second call that meets the first. A drain that trusted its first,
        // empty reading would end with the change still queued.
        const auto first = launch(h.repo.drainOutbox());
        // Goes straight to the database, past the repository, so queuing this change doesn't
        // itself ask for a drain. Sending it depends on the two drainOutbox() calls alone.
        const auto queued = launch(h.db.enqueue(QueuedChange{.op = u"unschedule"_s,
                                                             .postId = u"p"_s,
                                                             .payload = QJsonObject{{u"base_version"_s, 1}},
                                                             .changeId = u"k"_s}));
        const auto joined = launch(h.repo.drainOutbox());
        QVERIFY(QTest::qWaitFor([&] { return first->finished && queued->finished && joined->finished; }));
        QVERIFY(joined->value);
        // Exactly one request: two overlapping calls must not both send the same change.
        QCOMPARE(server.requests().size(), 1);
        QCOMPARE(h.outbox().size(), 0);
    }

    // A late answer from before a change was accepted neither shows an older copy nor makes the next
    // change go with an older version.
    void staleAnswerDoesNotTakeThePostBack()
    {
        ScriptedServer server;
        Harness h(server.url());
        const Timestamp t = at("2025-05-01T10:00:00Z");
        h.store({makePost(u"p"_s, u"draft"_s, t, u"old"_s, 4)});
        h.queue(u"update"_s, u"p"_s, 4);
        server.enqueue(ScriptedServer::Answer{postAnswer(makePost(u"p"_s, u"draft"_s, t, u"new"_s, 5))});
        finish(h.repo.drainOutbox()).result();

        // Plays the late answer: the cache is at version 5 by now and the re-read brings version
        // 4. The repository has to compare versions before storing, or the caption would fall back
        // to "old".
        server.enqueue(ScriptedServer::Answer{postAnswer(makePost(u"p"_s, u"draft"_s, t, u"old"_s, 4)),
                                              u"/api/posts/p"_s});
        finish(h.repo.refreshPost(u"p"_s)).result();
        QCOMPARE(h.post(u"p"_s)->caption, u"new"_s);

        // Queued with base version 4, as if made from the older copy. It still has to go out with
        // 5, because the change accepted before made that version and the server would refuse 4.
        h.queue(u"unschedule"_s, u"p"_s, 4);
        server.enqueue(ScriptedServer::Answer{postAnswer(makePost(u"p"_s, u"draft"_s, t, u"new"_s, 6))});
        finish(h.repo.drainOutbox()).result();
        QCOMPARE(server.requests().last().json().value(u"version"_s).toInt(), 5);
    }

    // The version the server gave the post with an accepted change is kept with the outbox: after a
    // stop the next change of the post goes with it, and a change sent again carries its own key.
    void acceptedVersionSurvivesARestart()
    {
        ScriptedServer server;
        // The folder belongs to the test and not to a harness: a harness's own temporary folder
        // goes with it, and the second one has to open the cache the first one left.
        QTemporaryDir cache;
        const Timestamp t = at("2025-05-01T10:00:00Z");
        QString firstKey;
        {
            // At scale 1.0 the retry after the busy answer is 2 real seconds away, so the first
            // harness is normally gone before it and the change is left for the second.
            Harness h(server.url(), 1.0, cache.path());
            h.store({makePost(u"p"_s, u"draft"_s, t, u"old"_s, 3)});
            h.queue(u"update"_s, u"p"_s, 3, QJsonObject{{u"caption"_s, u"one"_s}});
            h.queue(u"update"_s, u"p"_s, 3, QJsonObject{{u"caption"_s, u"two"_s}});
            h.queue(u"update"_s, u"q"_s, 1, QJsonObject{{u"caption"_s, u"three"_s}});
            server.enqueue(ScriptedServer::Answer{postAnswer(makePost(u"p"_s, u"draft"_s, t, u"one"_s, 4))});
            server.enqueue(503, "busy");
            finish(h.repo.drainOutbox()).result();
            // One change was accepted. What remains is the second change of "p", which met the
            // busy server, and the change of "q", which wasn't tried: the drain stops at a failure
            // instead of passing over it, which keeps the order.
            QCOMPARE(h.outbox().size(), 2);
            firstKey = QString::fromUtf8(server.requests().last().header("Idempotency-Key"));
        }
        Harness h(server.url(), 1.0, cache.path());
        server.enqueue(ScriptedServer::Answer{postAnswer(makePost(u"p"_s, u"draft"_s, t, u"two"_s, 5))});
        server.enqueue(ScriptedServer::Answer{postAnswer(makePost(u"q"_s, u"draft"_s, t, u"three"_s, 2))});
        finish(h.repo.drainOutbox()).result();
        QVERIFY(h.outbox().isEmpty());
        const auto &sent = server.requests();
        QCOMPARE(sent.size(), 4);
        // Both changes of "p" were queued with base version 3. The 4 was given in the answer to
        // the first, before the restart, so it must have come from the cache folder.
        QCOMPARE(sent[2].json().value(u"version"_s).toInt(), 4);
        // The same change keeps its key across the restart, so a server that did carry it out the
        // first time can recognise it. The check at the end makes sure that two different changes
        // of one post don't share a key.
        QCOMPARE(QString::fromUtf8(sent[2].header("Idempotency-Key")), firstKey);
        QCOMPARE(sent[3].json().value(u"version"_s).toInt(), 1); // another post's version is its own
        QVERIFY(sent[1].header("Idempotency-Key") != sent[0].header("Idempotency-Key"));
    }

    // The queued change starts from version 3, so a server's copy that it made itself is at
    // version 4. The rows vary one thing at a time against that: the caption, the time, the status
    // or the version.
    void conflictWithAChangeAlreadyMade_data()
    {
        QTest::addColumn<QString>("op");
        QTest::addColumn<QJsonObject>("body");
        QTest::addColumn<QString>("status"); // of the server's copy
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("scheduledAt");
        QTest::addColumn<int>("version");
        QTest::addColumn<bool>("counted");

        const QString when = u"2025-06-02T08:30:00.000Z"_s;
        const QString other = u"2025-06-03T08:30:00.000Z"_s;
        // Targets and media are empty because makePost sets neither on the server's copy. They
        // match in each row that uses this edit, which leaves caption, time and version to decide.
        const QJsonObject edit{
            {u"caption"_s, u"mine"_s}, {u"targets"_s, QJsonArray()}, {u"media"_s, QJsonArray()}};
        QJsonObject timedEdit = edit;
        timedEdit.insert(u"scheduled_at"_s, when);
        QTest::newRow("an edit the server has")
            << u"update"_s << edit << u"draft"_s << u"mine"_s << QString() << 4 << true;
        // Content equal to the edit isn't enough: at version 5 instead of 4, something else
        // happened to the post after it, so the conflict is a real one.
        QTest::newRow("that edit and another after it")
            << u"update"_s << edit << u"draft"_s << u"mine"_s << QString() << 5 << false;
        QTest::newRow("someone else's edit")
            << u"update"_s << edit << u"draft"_s << u"theirs"_s << QString() << 4 << false;
        QTest::newRow("an edit with its time")
            << u"update"_s << timedEdit << u"draft"_s << u"mine"_s << when << 4 << true;
        QTest::newRow("an edit, with another time")
            << u"update"_s << timedEdit << u"draft"_s << u"mine"_s << other << 4 << false;
        QTest::newRow("scheduled") << u"schedule"_s << QJsonObject{{u"scheduled_at"_s, when}}
                                   << u"scheduled"_s << u"before"_s << when << 4 << true;
        QTest::newRow("scheduled at another time") << u"schedule"_s << QJsonObject{{u"scheduled_at"_s, when}}
                                                   << u"scheduled"_s << u"before"_s << other << 4 << false;
        // The server's time differs from the cached one here, 2 June against 1 May, and the change
        // still counts: moving to drafts says nothing about the time, so the status and version
        // settle it.
        QTest::newRow("moved to drafts")
            << u"unschedule"_s << QJsonObject() << u"draft"_s << u"before"_s << when << 4 << true;
        QTest::newRow("not moved to drafts")
            << u"unschedule"_s << QJsonObject() << u"scheduled"_s << u"before"_s << when << 4 << false;
        // Neither this operation nor the retry below carries a time, so the differing time isn't
        // held against them. A scheduled copy at version 4 is taken as their result.
        QTest::newRow("published at once")
            << u"publish_now"_s << QJsonObject() << u"scheduled"_s << u"before"_s << when << 4 << true;
        QTest::newRow("retried") << u"retry"_s << QJsonObject() << u"scheduled"_s << u"before"_s << when << 4
                                 << true;
    }

    // A change refused as a conflict although the server's copy is exactly what it makes of the post,
    // one version on, reached the server before and only its answer was lost: it counts as sent and
    // the next change goes on. Anything else is someone else's change: the post's changes go.
    void conflictWithAChangeAlreadyMade()
    {
        QFETCH(QString, op);
        QFETCH(QJsonObject, body);
        QFETCH(QString, status);
        QFETCH(QString, caption);
        QFETCH(QString, scheduledAt);
        QFETCH(int, version);
        QFETCH(bool, counted);

        ScriptedServer server;
        Harness h(server.url(), 1.0);
        const Timestamp t = at("2025-05-01T10:00:00Z");
        // The cached status is "failed", which no row has on the server, so a match can't come
        // from a copy that the operation left as it was.
        h.store({makePost(u"p"_s, u"failed"_s, t, u"before"_s, 3)});
        h.queue(op, u"p"_s, 3, body);
        // This second change shows which way the conflict was decided: it goes out with version 4
        // if the first one counts as sent, and is dropped with it otherwise.
        h.queue(u"update"_s, u"p"_s, 3, QJsonObject{{u"caption"_s, u"next"_s}});
        Post onServer = makePost(u"p"_s, status, t, caption, version);
        // makePost takes the time of a post that isn't a draft from its sortAt and gives a draft
        // none, so the row's own time has to be set afterwards.
        onServer.scheduledAt = Timestamp::parse(scheduledAt);
        // Answers in the order the drain asks for them: the conflict, the re-read of the post,
        // then the second change. The last one stays unused when the conflict is real, which
        // leaves two requests instead of three.
        server.enqueue(ScriptedServer::Answer{errorAnswer(409, u"Changed elsewhere."_s)});
        server.enqueue(ScriptedServer::Answer{postAnswer(onServer), u"/api/posts/p"_s});
        server.enqueue(ScriptedServer::Answer{postAnswer(makePost(u"p"_s, status, t, u"next"_s, 5))});

        finish(h.repo.drainOutbox()).result();

        QVERIFY(h.outbox().isEmpty());
        const auto &sent = server.requests();
        QCOMPARE(sent.size(), counted ? 3 : 2);
        QCOMPARE(sent[1].method, QByteArray("GET"));
        if (counted) {
            QVERIFY(h.notices.isEmpty());
            // Version 4 comes from the re-read copy. Sent with its own base version 3, the second
            // change would run into a conflict of its own.
            QCOMPARE(sent[2].json().value(u"version"_s).toInt(), 4);
            QCOMPARE(h.post(u"p"_s)->caption, u"next"_s);
        } else {
            // The notice carries the message of the 409, and the cached post equals the server's
            // copy in full, so no pending mark is left on it.
            QCOMPARE(h.notices, (QList<Notice>{Notice{u"Changed elsewhere."_s, true}}));
            QCOMPARE(h.post(u"p"_s), std::optional<Post>(onServer));
        }
    }

    // A create sent again may be answered with the post as others have changed it since: the next
    // change of it goes with the version the create made, and meets the conflict.
    void repeatedCreateDoesNotPassOverOthersChanges()
    {
        ScriptedServer server;
        Harness h(server.url(), 1.0);
        const Timestamp t = at("2025-05-01T10:00:00Z");
        // The post isn't stored in the cache here; the two queued changes are enough for the
        // drain. A create has base version 1, the version that it makes.
        h.queue(u"create"_s, u"p"_s, 1, QJsonObject{{u"id"_s, u"p"_s}, {u"caption"_s, u"mine"_s}});
        h.queue(u"update"_s, u"p"_s, 1, QJsonObject{{u"caption"_s, u"mine again"_s}});
        const Post theirs = makePost(u"p"_s, u"draft"_s, t, u"theirs"_s, 3);
        // The create is answered with version 3. If the drain took that number over, the update
        // would go out with 3, be accepted, and wipe out the others' caption unnoticed.
        server.enqueue(ScriptedServer::Answer{postAnswer(theirs)});
        server.enqueue(ScriptedServer::Answer{errorAnswer(409, u"Changed elsewhere."_s)});
        server.enqueue(ScriptedServer::Answer{postAnswer(theirs), u"/api/posts/p"_s});

        finish(h.repo.drainOutbox()).result();

        // Create, update, re-read. The copy at version 3 with the caption "theirs" isn't what the
        // update would have made, so the conflict stands.
        QCOMPARE(server.requests().size(), 3);
        QCOMPARE(server.requests()[1].json().value(u"version"_s).toInt(), 1);
        QCOMPARE(h.notices.size(), 1);
        QCOMPARE(h.post(u"p"_s), std::optional<Post>(theirs));
    }

    void changeOperations_data()
    {
        QTest::addColumn<QString>("op");
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QJsonObject>("body");
        QTest::addColumn<QString>("status"); // of the local copy; empty: removed
        QTest::addColumn<QString>("scheduledAt");

        // The id "p 1/x" as it must appear in the address: the space as %20 and the slash as %2F.
        // A bare slash would split the id into two path segments.
        const QString post = u"/api/posts/p%201%2Fx"_s;
        // What is sent of a target is its account, caption and options, and of a medium its id and
        // crop. The position and the brief of the medium in the test below aren't part of the
        // request.
        const QJsonArray targets{QJsonObject{{u"account_id"_s, u"a1"_s},
                                             {u"caption_override"_s, u"short"_s},
                                             {u"options"_s, QJsonObject{{u"format"_s, u"reel"_s}}}}};
        const QJsonArray media{QJsonObject{{u"media_id"_s, u"m1"_s}, {u"crop"_s, u"9:16"_s}}};
        // An edit changes the content and the time but not the status: a failed post stays failed
        // until it is scheduled, retried or published.
        QTest::newRow("update") << u"update"_s << QByteArray("PATCH") << post
                                << QJsonObject{{u"caption"_s, u"changed"_s},
                                               {u"targets"_s, targets},
                                               {u"media"_s, media},
                                               {u"scheduled_at"_s, u"2025-06-02T08:30:00.000Z"_s},
                                               {u"version"_s, 4}}
                                << u"failed"_s << u"2025-06-02T08:30:00.000Z"_s;
        QTest::newRow("schedule") << u"schedule"_s << QByteArray("POST") << post + u"/schedule"_s
                                  << QJsonObject{{u"scheduled_at"_s, u"2025-06-02T08:30:00.000Z"_s},
                                                 {u"version"_s, 4}}
                                  << u"scheduled"_s << u"2025-06-02T08:30:00.000Z"_s;
        QTest::newRow("unschedule") << u"unschedule"_s << QByteArray("POST") << post + u"/unschedule"_s
                                    << QJsonObject{{u"version"_s, 4}} << u"draft"_s
                                    << u"2025-05-01T10:00:00.000Z"_s;
        // The local time becomes the clock's now, 20 May at 12:00, while the request carries no
        // time at all. Retry and unschedule, in contrast, leave the old time of 1 May in place.
        QTest::newRow("publish now") << u"publish_now"_s << QByteArray("POST") << post + u"/publish-now"_s
                                     << QJsonObject{{u"version"_s, 4}} << u"scheduled"_s
                                     << u"2025-05-20T12:00:00.000Z"_s;
        QTest::newRow("retry") << u"retry"_s << QByteArray("POST") << post + u"/retry"_s
                               << QJsonObject{{u"version"_s, 4}} << u"scheduled"_s
                               << u"2025-05-01T10:00:00.000Z"_s;
        QTest::newRow("delete") << u"delete"_s << QByteArray("DELETE") << post << QJsonObject() << QString()
                                << QString();
    }

    // Each change shows at once as a pending local copy and goes to its own address with the version.
    void changeOperations()
    {
        QFETCH(QString, op);
        QFETCH(QByteArray, method);
        QFETCH(QString, path);
        QFETCH(QJsonObject, body);
        QFETCH(QString, status);
        QFETCH(QString, scheduledAt);

        ScriptedServer server;
        Harness h(server.url());
        // Set before the change is made: "publish now" takes its time from this clock, and the
        // expected value is fixed in the table.
        h.clock.setNow(QDateTime::fromString(u"2025-05-20T12:00:00Z"_s, Qt::ISODate));
        Post post = makePost(u"p 1/x"_s, u"failed"_s, at("2025-05-01T10:00:00Z"), u"before"_s, 4);
        post.lastError = u"Account disconnected."_s;
        h.store({post});
        // Status "published" and version 5 are what none of the local changes produce, so the last
        // comparison can tell the server's answer from the pending copy.
        Post answer = post;
        answer.version = 5;
        answer.status = u"published"_s;
        server.enqueue(ScriptedServer::Answer{op == u"delete" ? ScriptedServer::response(200, "{\"ok\":true}")
                                                              : postAnswer(answer),
                                              QString(), 300});

        const Timestamp when = at("2025-06-02T08:30:00Z");
        PostMedia medium{u"m1"_s, 0, u"9:16"_s, MediaBrief{u"image"_s, u"k1"_s}};
        PostTarget target;
        target.accountId = u"a1"_s;
        target.captionOverride = u"short"_s;
        target.options = QJsonObject{{u"format"_s, u"reel"_s}};
        // One variable serves the six operations. The last branch takes whatever isn't named above
        // it, so a new operation in the table needs a branch of its own here, or it would run as a
        // delete.
        std::shared_ptr<Outcome<void>> done;
        if (op == u"update")
            done = launch(h.repo.updatePost(post, u"changed"_s, {medium}, when, {target}));
        else if (op == u"schedule")
            done = launch(h.repo.schedule(post, when));
        else if (op == u"unschedule")
            done = launch(h.repo.unschedule(post));
        else if (op == u"publish_now")
            done = launch(h.repo.publishNow(post));
        else if (op == u"retry")
            done = launch(h.repo.retry(post));
        else
            done = launch(h.repo.deletePost(post));
        QVERIFY(QTest::qWaitFor([&done] { return done->finished; }));
        QVERIFY(done->value);

        // The checks from here to the outbox row need the change to be still unanswered: once it
        // is accepted, the row is removed and the copy is no longer pending.
        const std::optional<Post> local = h.post(post.id);
        QCOMPARE(local.has_value(), !status.isEmpty());
        if (local) {
            QCOMPARE(local->status, status);
            QCOMPARE(local->scheduledAt->toIso(), scheduledAt);
            QVERIFY(local->pending);
            // The version stays at 4 until the server answers; it isn't counted up locally. The
            // drain relies on versions that come from the server, and a guessed 5 could pass for
            // one.
            QCOMPARE(local->version, 4);
            // Retry clears the old error at once, as the post is on its way again. The other
            // operations leave it for the server's answer to replace.
            QCOMPARE(local->lastError, op == u"retry" ? QString() : post.lastError);
            QCOMPARE(local->caption, op == u"update" ? u"changed"_s : u"before"_s);
        }
        const QList<OutboxData> rows = h.outbox();
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows.first().op, op);

        QVERIFY(QTest::qWaitFor([&server] { return !server.requests().isEmpty(); }));
        const auto sent = server.requests().first();
        QCOMPARE(sent.method, method);
        QCOMPARE(sent.path, path);
        // The change's own id goes with it, so that a server can tell it apart when it comes again.
        QVERIFY(QRegularExpression(u"^[0-9a-f]{32}$"_s).match(rows.first().changeId).hasMatch());
        QCOMPARE(sent.header("Idempotency-Key"), rows.first().changeId.toUtf8());
        if (op == u"delete")
            QCOMPARE(sent.query.queryItemValue(u"version"_s), u"4"_s);
        else
            QCOMPARE(sent.json(), body);
        QVERIFY(h.waitForEmptyOutbox());
        QVERIFY(QTest::qWaitFor([&h] { return !h.repo.isDraining(); }));
        if (op != u"delete")
            QCOMPARE(h.post(post.id), std::optional<Post>(answer));
        else
            QVERIFY(!h.post(post.id));
    }

    // "queue" exists on this side only: the slot is worked out here and the request says
    // "schedule" with that time, so the last column differs from the first in those rows.
    void createPost_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QStringList>("postingTimes");
        QTest::addColumn<QString>("given");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("scheduledAt");
        QTest::addColumn<QString>("sentAction");

        const QStringList times{u"09:00"_s, u"17:00"_s};
        const QString given = u"2025-07-01T10:00:00.000Z"_s;
        QTest::newRow("draft") << u"draft"_s << times << QString() << u"draft"_s << QString() << u"draft"_s;
        QTest::newRow("draft with a time")
            << u"draft"_s << times << given << u"draft"_s << given << u"draft"_s;
        // At 12:00 in New York the 09:00 slot has passed, so 17:00 is next, which is 21:00 UTC in
        // June. The given time in July is ignored, neither used as it is nor as the start of the
        // search.
        QTest::newRow("queue") << u"queue"_s << times << given << u"scheduled"_s
                               << u"2025-06-10T21:00:00.000Z"_s << u"schedule"_s;
        QTest::newRow("queue without posting times keeps the time")
            << u"queue"_s << QStringList() << given << u"scheduled"_s << given << u"schedule"_s;
        // With neither slots nor a time there is nothing to fill in: the post is still stored as
        // scheduled, without a time, and the request carries a null.
        QTest::newRow("queue without posting times or time")
            << u"queue"_s << QStringList() << QString() << u"scheduled"_s << QString() << u"schedule"_s;
        QTest::newRow("schedule") << u"schedule"_s << times << given << u"scheduled"_s << given
                                  << u"schedule"_s;
        QTest::newRow("publish now") << u"publish_now"_s << times << QString() << u"scheduled"_s
                                     << u"2025-06-10T16:00:00.000Z"_s << u"publish_now"_s;
    }

    void createPost()
    {
        QFETCH(QString, action);
        QFETCH(QStringList, postingTimes);
        QFETCH(QString, given);
        QFETCH(QString, status);
        QFETCH(QString, scheduledAt);
        QFETCH(QString, sentAction);

        ScriptedServer server;
        Harness h(server.url(), 1.0);
        h.clock.setNow(QDateTime::fromString(u"2025-06-10T16:00:00Z"_s, Qt::ISODate)); // 12:00 in New York
        // A busy answer keeps the create in the outbox, and at scale 1.0 the retry is 2 seconds
        // off, so the pending copy and the queued row can be examined without a race against
        // success.
        server.enqueue(503, "busy");
        PostTarget target;
        target.accountId = u"a1"_s;
        target.options = QJsonObject{{u"format"_s, u"feed"_s}};
        const PostMedia medium{u"m1"_s, 0, std::nullopt, MediaBrief{u"image"_s, u"k1"_s}};
        const std::optional<Timestamp> time = given.isEmpty() ? std::nullopt : Timestamp::parse(given);

        const Post post = finish(h.repo.createPost(action, u"Hello"_s, newYorkClient(postingTimes), {medium},
                                                   {target}, u"America/New_York"_s, time))
                              .result();
        QVERIFY(QRegularExpression(u"^[0-9a-f]{32}$"_s).match(post.id).hasMatch());
        QCOMPARE(post.status, status);
        QCOMPARE(post.scheduledAt ? post.scheduledAt->toIso() : QString(), scheduledAt);
        QVERIFY(post.pending);
        QCOMPARE(post.version, 1);
        QCOMPARE(post.createdAt.toIso(), u"2025-06-10T16:00:00.000Z"_s);
        // The returned post and the cached one have to be equal in full, since callers go on
        // working with the returned one, as the version and pending mark above show.
        QCOMPARE(h.post(post.id), std::optional<Post>(post));

        const QList<OutboxData> rows = h.outbox();
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows.first().op, u"create"_s);
        // The version that the next change of this post is sent with, even if a repeated create is
        // answered with a later one; see repeatedCreateDoesNotPassOverOthersChanges.
        QCOMPARE(
            QJsonDocument::fromJson(rows.first().payload.toUtf8()).object().value(u"base_version"_s).toInt(),
            1);

        QVERIFY(QTest::qWaitFor([&server] { return !server.requests().isEmpty(); }));
        // Compared as a whole object, so a surplus key fails too. Values that aren't set go as
        // explicit nulls (caption_override, crop, scheduled_at) and aren't left out.
        const QJsonObject expected{
            {u"id"_s, post.id},
            {u"client_id"_s, u"c1"_s},
            {u"caption"_s, u"Hello"_s},
            {u"targets"_s, QJsonArray{QJsonObject{{u"account_id"_s, u"a1"_s},
                                                  {u"caption_override"_s, QJsonValue()},
                                                  {u"options"_s, QJsonObject{{u"format"_s, u"feed"_s}}}}}},
            {u"media"_s, QJsonArray{QJsonObject{{u"media_id"_s, u"m1"_s}, {u"crop"_s, QJsonValue()}}}},
            {u"scheduled_at"_s, scheduledAt.isEmpty() ? QJsonValue() : QJsonValue(scheduledAt)},
            {u"timezone"_s, u"America/New_York"_s},
            {u"action"_s, sentAction},
        };
        QCOMPARE(server.requests().first().path, u"/api/posts"_s);
        QCOMPARE(server.requests().first().json(), expected);
    }

    // An empty "after" means that the search starts from now, and an empty "expected" that there
    // is no slot. New York is 4 hours behind UTC in June, so 09:00 and 17:00 there are 13:00 and
    // 21:00 UTC.
    void nextFreeSlot_data()
    {
        QTest::addColumn<QString>("zone");
        QTest::addColumn<QString>("now");
        QTest::addColumn<QStringList>("times");
        QTest::addColumn<QStringList>("held"); // "status@instant" of the client's cached posts
        QTest::addColumn<QString>("after");
        QTest::addColumn<QString>("expected");

        const QString ny = u"America/New_York"_s;
        const QString noon = u"2025-06-10T16:00:00Z"_s; // 12:00 in New York
        const QStringList times{u"09:00"_s, u"17:00"_s};
        QTest::newRow("later today") << ny << noon << times << QStringList() << QString()
                                     << u"2025-06-10T21:00:00.000Z"_s;
        QTest::newRow("today's slot held: tomorrow morning")
            << ny << noon << times << QStringList{u"scheduled@2025-06-10T21:00:00Z"_s} << QString()
            << u"2025-06-11T13:00:00.000Z"_s;
        // The post is at 21:00:42 and the slot at 21:00:00. Slots are compared by the minute, so
        // it is taken; an exact comparison would put a second post into the same minute.
        QTest::newRow("held within the minute")
            << ny << noon << times << QStringList{u"publishing@2025-06-10T21:00:42Z"_s} << QString()
            << u"2025-06-11T13:00:00.000Z"_s;
        QTest::newRow("drafts and other clients hold nothing")
            << ny << noon << times
            << QStringList{u"draft@2025-06-10T21:00:00Z"_s, u"scheduled@2025-06-10T21:00:00Z@c2"_s}
            << QString() << u"2025-06-10T21:00:00.000Z"_s;
        // A slot has to lie after the start, not on it: at 21:00 UTC sharp the 17:00 slot no
        // longer counts, and the next is 09:00 tomorrow.
        QTest::newRow("the start itself is not free")
            << ny << u"2025-06-10T21:00:00Z"_s << times << QStringList() << QString()
            << u"2025-06-11T13:00:00.000Z"_s;
        // It is 23:00 on 9 June in New York, so both of that day's times have passed. On 10 June
        // the earlier time has to win although 17:00 is listed first.
        QTest::newRow("posting times out of order")
            << ny << u"2025-06-10T03:00:00Z"_s << QStringList{u"17:00"_s, u"09:00"_s} << QStringList()
            << QString() << u"2025-06-10T13:00:00.000Z"_s;
        QTest::newRow("after a later time") << ny << noon << times << QStringList()
                                            << u"2025-06-20T00:00:00Z"_s << u"2025-06-20T13:00:00.000Z"_s;
        // The search starts from the later of now and "after", so a time in the past can't bring
        // up a slot that has already gone by.
        QTest::newRow("after an earlier time") << ny << noon << times << QStringList()
                                               << u"2025-06-01T00:00:00Z"_s << u"2025-06-10T21:00:00.000Z"_s;
        QTest::newRow("no posting times")
            << ny << noon << QStringList() << QStringList() << QString() << QString();
        // Clocks go forward on 30 March in Berlin: 09:00 is then 07:00 UTC, not 08:00.
        QTest::newRow("spring forward")
            << u"Europe/Berlin"_s << u"2025-03-29T11:00:00Z"_s << QStringList{u"09:00"_s} << QStringList()
            << QString() << u"2025-03-30T07:00:00.000Z"_s;
        // On 30 March the clocks in Berlin jump from 02:00 to 03:00, so 02:30 doesn't exist. It is
        // taken with the offset from before the jump: 02:30 less one hour is 01:30 UTC, which the
        // clocks there show as 03:30.
        QTest::newRow("a time the clocks skip")
            << u"Europe/Berlin"_s << u"2025-03-29T11:00:00Z"_s << QStringList{u"02:30"_s} << QStringList()
            << QString() << u"2025-03-30T01:30:00.000Z"_s;
        // The clocks go back in the night to 26 October, so 09:00 is 08:00 UTC. Adding 24 hours to
        // the previous day's slot would give 07:00 UTC.
        QTest::newRow("fall back") << u"Europe/Berlin"_s << u"2025-10-25T12:00:00Z"_s
                                   << QStringList{u"09:00"_s} << QStringList() << QString()
                                   << u"2025-10-26T08:00:00.000Z"_s;
        // At 13:00 UTC on 10 June it is already 01:00 on 11 June in Auckland, 12 hours ahead. That
        // day's 00:30 has passed, so the slot is 00:30 on 12 June, which is 12:30 UTC on the 11th.
        QTest::newRow("the zone's date, not UTC's")
            << u"Pacific/Auckland"_s << u"2025-06-10T13:00:00Z"_s << QStringList{u"00:30"_s} << QStringList()
            << QString() << u"2025-06-11T12:30:00.000Z"_s;
    }

    void nextFreeSlot()
    {
        QFETCH(QString, zone);
        QFETCH(QString, now);
        QFETCH(QStringList, times);
        QFETCH(QStringList, held);
        QFETCH(QString, after);
        QFETCH(QString, expected);

        // No server answers here, so the slot has to come from the client's posting times and the
        // cached posts alone.
        Harness h(refusingUrl());
        h.clock.setNow(QDateTime::fromString(now, Qt::ISODate));
        QList<Post> posts;
        for (const QString &entry : held) {
            const QStringList parts = entry.split(u'@');
            // The index in the id keeps the held posts apart: with equal ids, storing them would
            // leave one row. The third part of an entry names another client and falls back to
            // "c1", the client that is asked about.
            Post p = makePost(u"held%1"_s.arg(posts.size()), parts[0], Timestamp::parse(parts[1]).value(), {},
                              1, parts.value(2, u"c1"_s));
            // makePost gives a draft no time. Setting it here makes sure that a draft is passed
            // over because of its status and not because it has no time.
            p.scheduledAt = Timestamp::parse(parts[1]);
            posts.append(p);
        }
        h.store(posts);
        Client client = newYorkClient(times);
        client.timezone = zone;
        const std::optional<Timestamp> from = after.isEmpty() ? std::nullopt : Timestamp::parse(after);

        const auto slot = finish(h.repo.nextFreeSlot(client, from)).result();
        QCOMPARE(slot ? slot->toIso() : QString(), expected);
    }

    void duplicateMakesANewDraft()
    {
        ScriptedServer server;
        Harness h(server.url(), 1.0);
        server.enqueue(503, "busy");
        // createPost is handed a Client, but duplicate gets just the post, so the client's row is
        // put into the cache beforehand.
        const QJsonObject client = newYorkClient({u"09:00"_s}).toJson();
        const QList<CachedEntity> clients{CachedEntity{u"client"_s, u"c1"_s, {}, {}, {}, client}};
        finish(h.db.upsertAll(clients)).result();
        Post original = makePost(u"orig"_s, u"published"_s, at("2025-05-01T10:00:00Z"), u"Hello again"_s, 6);
        original.timezone = u"America/New_York"_s;
        // Filled with content to be copied (account, caption, options) and with traces of the
        // first publication (id, status, permalink) that a new draft must not inherit.
        PostTarget sent;
        sent.id = u"t1"_s;
        sent.accountId = u"a1"_s;
        sent.captionOverride = u"Hi"_s;
        sent.options = QJsonObject{{u"format"_s, u"story"_s}};
        sent.status = u"published"_s;
        sent.permalink = u"https://x.com/a/status/1"_s;
        original.targets = {sent};
        original.media = {PostMedia{u"m1"_s, 0, u"1:1"_s, MediaBrief{u"image"_s, u"k1"_s}}};
        h.store({original});

        finish(h.repo.duplicate(original)).result();

        QCOMPARE(h.notices, (QList<Notice>{Notice{u"Duplicated as a new draft"_s, false}}));
        const QList<Post> posts = h.posts();
        QCOMPARE(posts.size(), 2);
        // Picks the copy by its id, so the test doesn't depend on the order in which the posts are
        // listed.
        const Post copy = posts.first().id == u"orig"_s ? posts.last() : posts.first();
        QCOMPARE(copy.status, u"draft"_s);
        QVERIFY(!copy.scheduledAt);
        QCOMPARE(copy.caption, original.caption);
        QCOMPARE(copy.timezone, original.timezone);
        QCOMPARE(copy.media, original.media);
        QCOMPARE(copy.targets.size(), 1);
        const PostTarget &t = copy.targets.first();
        QCOMPARE(t.id, QString());
        QCOMPARE(t.status, u"pending"_s);
        QCOMPARE(t.accountId, sent.accountId);
        QCOMPARE(t.captionOverride, sent.captionOverride);
        QCOMPARE(t.options, sent.options);
        QVERIFY(!t.permalink);
        QVERIFY(QTest::qWaitFor([&server] { return !server.requests().isEmpty(); }));
        QCOMPARE(server.requests().first().json().value(u"action"_s).toString(), u"draft"_s);
    }

    void composerDrafts()
    {
        // Unfinished composer input is kept in the local cache, so saving, loading and clearing
        // have to work without a server.
        Harness h(refusingUrl());
        const QJsonObject snapshot{{u"caption"_s, u"Half written"_s}, {u"accounts"_s, QJsonArray{u"a1"_s}}};
        finish(h.repo.saveComposerDraft(u"new"_s, snapshot)).result();
        finish(h.repo.saveComposerDraft(u"p1"_s, QJsonObject{{u"caption"_s, u"Edit"_s}})).result();
        QCOMPARE(finish(h.repo.loadComposerDraft(u"new"_s)).result(), std::optional<QJsonObject>(snapshot));
        QCOMPARE(finish(h.db.getKv(u"composer:new"_s)).result().has_value(), true);

        // Clearing is limited to one key: the input for "p1" must survive when that for "new"
        // goes.
        finish(h.repo.clearComposerDraft(u"new"_s)).result();
        QCOMPARE(finish(h.repo.loadComposerDraft(u"new"_s)).result(), std::optional<QJsonObject>());
        QVERIFY(finish(h.repo.loadComposerDraft(u"p1"_s)).result().has_value());

        // Stored text that can't be parsed has to count as no draft, so that a damaged entry
        // doesn't keep the composer from opening.
        const std::optional<QString> broken = u"{not json"_s;
        finish(h.db.setKv(u"composer:p1"_s, broken)).result();
        QCOMPARE(finish(h.repo.loadComposerDraft(u"p1"_s)).result(), std::optional<QJsonObject>());
    }
};

// The guiless main creates a QCoreApplication, so the tests run without a display while still
// having the event loop that timers and sockets need. The moc file is included after the class
// because Q_OBJECT is used in a source file.
QTEST_GUILESS_MAIN(RepositoryOutboxTest)
#include "tst_repository_outbox.moc"
