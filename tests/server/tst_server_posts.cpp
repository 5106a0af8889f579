// Posts of the stand-in server over HTTP: changes with version checks, repeated creates and changes
// sent again with their idempotency keys, paging, the dry-run publisher and the check of a post being
// written.
#include "local_server.h"

#include "core/text_count.h"
#include "data/models.h"
#include "server/idempotency.h"
#include "server/store.h"

#include <QSet>
#include <QtTest>

using namespace Qt::StringLiterals;
using namespace corvanel;
using namespace corvanel::test;

// The functions share one server with one client, an Instagram and an X account and one picture,
// and reach it over HTTP through create() and fetch(), so they see what a user of the API sees.
// Time is the server's own clock: a post being published stays so until letPublisherFinish() moves
// that clock. Paging and the time window use clients of their own, because posts left by other
// functions would upset their results. The test of kept idempotency keys works on the store
// directly, without this server.
class TestServerPosts : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<LocalServer> m_server;
    QString m_client;
    QString m_instagram;
    QString m_x;
    QString m_mediaId;

    // Going through Timestamp gives the text form that a parsed post's toIso() gives, so the two
    // can be compared as strings.
    QString iso(const QDateTime &t) const { return Timestamp(t).toIso(); }
    // Times are counted from the server's clock, since that clock decides what is due or still
    // ahead.
    QDateTime now() const { return m_server->clock.now(); }

    // The options carry what belongs to one platform, such as the "thread" list that preview()
    // fills in for X.
    QJsonObject target(const QString &accountId, const QJsonObject &options = {})
    {
        return QJsonObject{
            {u"account_id"_s, accountId}, {u"caption_override"_s, QJsonValue::Null}, {u"options"_s, options}};
    }

    // A null scheduledAt with the action "schedule" asks for the client's next free posting time.
    // An empty id is left out of the body, so that the server chooses one.
    QJsonObject createBody(const QString &action, const QJsonValue &scheduledAt = QJsonValue::Null,
                           const QString &id = {})
    {
        QJsonObject body{
            {u"client_id"_s, m_client},
            {u"caption"_s, u"Fresh buns today"_s},
            {u"targets"_s, QJsonArray{target(m_instagram), target(m_x)}},
            {u"media"_s, QJsonArray{QJsonObject{{u"media_id"_s, m_mediaId}, {u"crop"_s, u"4:5"_s}}}},
            {u"scheduled_at"_s, scheduledAt},
            {u"timezone"_s, u"Europe/London"_s},
            {u"action"_s, action}};
        if (!id.isEmpty())
            body[u"id"_s] = id;
        return body;
    }

    // A new post answers 201 and a repeated id 200. Any other status only prints a warning,
    // because QVERIFY returns without a value and cannot be used in a function that returns a
    // Post; the caller has to check the result.
    Post create(const QJsonObject &body)
    {
        const HttpResult r = m_server->asOwner("POST", u"/api/posts"_s, body);
        if (r.status != 201 && r.status != 200)
            qWarning("create answered %d: %s", r.status, r.body.constData());
        return Post::fromJson(r.json());
    }

    // Each call reads the post again, which is what lets QTRY_COMPARE(fetch(id).status, ...)
    // follow the publisher.
    Post fetch(const QString &id)
    {
        return Post::fromJson(m_server->asOwner("GET", u"/api/posts/"_s + id).json());
    }

    // An empty list of times makes a client without a queue. If the request is refused, the
    // missing "id" turns into an empty string instead of an error.
    QString addClient(const QString &name, const QJsonArray &times)
    {
        return m_server
            ->asOwner("POST", u"/api/clients"_s,
                      QJsonObject{{u"name"_s, name},
                                  {u"color"_s, u"#007AFF"_s},
                                  {u"timezone"_s, u"Europe/London"_s},
                                  {u"posting_times"_s, times}})
            .json()
            .value(u"id"_s)
            .toString();
    }

    // Calling this again with the same client, platform and handle connects a disconnected account
    // again, which publisherFailsForAccountsToReconnect() relies on.
    QString addAccount(const QString &client, const QString &platform, const QString &handle)
    {
        return m_server
            ->asOwner("POST", u"/api/clients/%1/accounts/dev"_s.arg(client),
                      QJsonObject{{u"platform"_s, platform}, {u"handle"_s, handle}})
            .json()
            .value(u"id"_s)
            .toString();
    }

    // Lets the dry-run publisher finish: posts stay "publishing" for a moment of the server's clock.
    void letPublisherFinish() { m_server->clock.advance(std::chrono::seconds(2)); }

private Q_SLOTS:
    void initTestCase()
    {
        m_server = std::make_unique<LocalServer>();
        QVERIFY(m_server->startWithOwner());
        // createByAction() expects exactly these two times from the queue, so change them
        // together.
        m_client = addClient(u"Bloom Bakery"_s, QJsonArray{u"09:00"_s, u"17:00"_s});
        m_instagram = addAccount(m_client, u"instagram"_s, u"bloombakery"_s);
        m_x = addAccount(m_client, u"x"_s, u"bloombakes"_s);
        const HttpResult up = m_server->upload(m_client, u"bun.png"_s, testPicture("PNG"), "image/png");
        QCOMPARE(up.status, 201);
        m_mediaId = up.json().value(u"id"_s).toString();
        // A failure in initTestCase() makes Qt Test skip the other functions, so a failed setup is
        // reported once here and not as many odd failures later.
        QVERIFY(!m_client.isEmpty() && !m_instagram.isEmpty() && !m_x.isEmpty());
    }

    void createByAction()
    {
        const QDateTime at = now().addDays(2);
        Post p = create(createBody(u"draft"_s));
        QCOMPARE(p.status, u"draft"_s);
        // Versions start at 1. The rows of changes_data() and the fixed version numbers in the
        // idempotency test build on that.
        QCOMPARE(p.version, 1);
        QCOMPARE(p.targets.size(), 2);
        QVERIFY(!p.targets[0].id.isEmpty());
        QCOMPARE(p.targets[0].status, u"pending"_s);
        QCOMPARE(p.media.size(), 1);
        QVERIFY(p.media[0].item.thumbKey.has_value());

        p = create(createBody(u"schedule"_s, iso(at)));
        QCOMPARE(p.status, u"scheduled"_s);
        QCOMPARE(p.scheduledAt->toIso(), iso(at));

        // Without a time the post takes the client's next free posting time.
        p = create(createBody(u"schedule"_s));
        QCOMPARE(p.status, u"scheduled"_s);
        QVERIFY(p.scheduledAt.has_value());
        // Posting times are local to the client, so the moment is turned into London time first.
        // In summer 09:00 there is 08:00 UTC, and a comparison in UTC would fail for half the
        // year.
        const QDateTime local = p.scheduledAt->toDateTime().toTimeZone(QTimeZone("Europe/London"));
        QVERIFY(local.time() == QTime(9, 0) || local.time() == QTime(17, 0));
        QVERIFY(p.scheduledAt->toDateTime() > now());
        // The post before it has taken its slot, so the same request must now get a different one.
        const Post next = create(createBody(u"schedule"_s));
        QVERIFY(next.scheduledAt != p.scheduledAt);

        // A client without posting times has no free time to offer.
        const QString bare = addClient(u"No Queue"_s, {});
        QJsonObject body = createBody(u"schedule"_s);
        body[u"client_id"_s] = bare;
        // The accounts and the picture belong to the other client. They are taken out so that the
        // 400 can only mean that there is no free time.
        body[u"targets"_s] = QJsonArray();
        body[u"media"_s] = QJsonArray();
        const HttpResult r = m_server->asOwner("POST", u"/api/posts"_s, body);
        QCOMPARE(r.status, 400);
        QVERIFY(!r.json()[u"error"_s][u"message"_s].toString().isEmpty());
    }

    void repeatedCreateAnswersTheStoredPost()
    {
        // The caller chooses the id here, so a create whose answer got lost can be sent again
        // without making a second post.
        const QString id = u"0123456789abcdef0123456789abcdef"_s;
        HttpResult first =
            m_server->asOwner("POST", u"/api/posts"_s, createBody(u"draft"_s, QJsonValue::Null, id));
        QCOMPARE(first.status, 201);
        // The repeat carries another caption on purpose: an equal reply shows that the stored post
        // is answered and the new content is ignored.
        QJsonObject changed = createBody(u"draft"_s, QJsonValue::Null, id);
        changed[u"caption"_s] = u"Another caption"_s;
        HttpResult second = m_server->asOwner("POST", u"/api/posts"_s, changed);
        QCOMPARE(second.status, 200);
        QCOMPARE(second.json(), first.json());

        // The list spans all clients, so the post is counted by its id. A second copy would give 2
        // even though both replies looked right.
        const QJsonArray drafts =
            m_server->asOwner("GET", u"/api/posts?status=draft&limit=200"_s).json()[u"items"_s].toArray();
        int copies = 0;
        for (const QJsonValue &p : drafts)
            copies += p[u"id"_s].toString() == id ? 1 : 0;
        QCOMPARE(copies, 1);

        // The id of another client's post is not taken over.
        const QString other = addClient(u"Other"_s, {});
        QJsonObject foreign = createBody(u"draft"_s, QJsonValue::Null, id);
        foreign[u"client_id"_s] = other;
        // Without targets and media, nothing but the id itself can clash, so the 409 is about the
        // id's owner.
        foreign[u"targets"_s] = QJsonArray();
        foreign[u"media"_s] = QJsonArray();
        QCOMPARE(m_server->asOwner("POST", u"/api/posts"_s, foreign).status, 409);
    }

    void changes_data()
    {
        QTest::addColumn<QString>("start"); // "draft" or "scheduled"
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("suffix");   // after /api/posts/<id>
        QTest::addColumn<QJsonObject>("body"); // "version" is added: the current one plus versionOffset
        QTest::addColumn<int>("versionOffset");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("after"); // the post's status afterwards; empty when not checked

        const QJsonObject none;
        const QString later = Timestamp(QDateTime::currentDateTimeUtc().addDays(3)).toIso();
        // The values must follow the order and types of the columns above, as Qt Test checks each
        // one against its column. Keeping them in one lambda leaves a single place to change when
        // a column is added.
        auto row = [](const char *name, const char *start, const char *method, const QString &suffix,
                      const QJsonObject &body, int offset, int status, const char *after) {
            QTest::newRow(name) << QString::fromLatin1(start) << QByteArray(method) << suffix << body
                                << offset << status << QString::fromLatin1(after);
        };
        row("edit the caption", "draft", "PATCH", {}, QJsonObject{{u"caption"_s, u"New words"_s}}, 0, 200,
            "draft");
        // A new post has version 1, so the offset -1 sends 0 and, in the next row, +1 sends 2.
        // Both are conflicts: the version must match exactly, not just be recent enough.
        row("edit with a stale version", "draft", "PATCH", {}, QJsonObject{{u"caption"_s, u"x"_s}}, -1, 409,
            "draft");
        row("edit with a future version", "draft", "PATCH", {}, QJsonObject{{u"caption"_s, u"x"_s}}, 1, 409,
            "draft");
        // The version is right and the post exists, so an account the client does not have is a
        // fault of the body, 400, and not a 404 or 409.
        row("edit to another client's account", "draft", "PATCH", {},
            QJsonObject{{u"targets"_s, QJsonArray{QJsonObject{{u"account_id"_s, u"nope"_s}}}}}, 0, 400,
            "draft");
        row("schedule a draft", "draft", "POST", u"/schedule"_s, QJsonObject{{u"scheduled_at"_s, later}}, 0,
            200, "scheduled");
        // A null time is accepted because this client has posting times; the queue picks the
        // moment.
        row("schedule into the queue", "draft", "POST", u"/schedule"_s,
            QJsonObject{{u"scheduled_at"_s, QJsonValue::Null}}, 0, 200, "scheduled");
        row("schedule with a stale version", "draft", "POST", u"/schedule"_s,
            QJsonObject{{u"scheduled_at"_s, later}}, -1, 409, "draft");
        row("schedule at a bad time", "draft", "POST", u"/schedule"_s,
            QJsonObject{{u"scheduled_at"_s, u"soon"_s}}, 0, 400, "draft");
        row("move to drafts", "scheduled", "POST", u"/unschedule"_s, none, 0, 200, "draft");
        // 409 also stands for a change that does not fit the post's status, even when the version
        // sent is the current one.
        row("move a draft to drafts", "draft", "POST", u"/unschedule"_s, none, 0, 409, "draft");
        row("retry a draft", "draft", "POST", u"/retry"_s, none, 0, 409, "draft");
        // The publisher changes this post on its own after the reply, so its later status depends
        // on timing and the last column stays empty.
        row("post now", "draft", "POST", u"/publish-now"_s, none, 0, 200, "");
        row("retry a scheduled post", "scheduled", "POST", u"/retry"_s, none, 0, 409, "scheduled");
        row("post now, stale", "scheduled", "POST", u"/publish-now"_s, none, -1, 409, "scheduled");
    }

    void changes()
    {
        QFETCH(QString, start);
        QFETCH(QByteArray, method);
        QFETCH(QString, suffix);
        QFETCH(QJsonObject, body);
        QFETCH(int, versionOffset);
        QFETCH(int, status);
        QFETCH(QString, after);

        // Drafts get tomorrow's time too. A day ahead is out of the publisher's reach, as the
        // tests move the clock by only seconds.
        const Post p =
            create(createBody(start == u"draft"_s ? u"draft"_s : u"schedule"_s, iso(now().addDays(1))));
        QCOMPARE(p.status, start);
        // QFETCH made a copy, so adding the version here leaves the row's data alone.
        body[u"version"_s] = p.version + versionOffset;
        const HttpResult r = m_server->asOwner(method, u"/api/posts/"_s + p.id + suffix, body);
        QCOMPARE(r.status, status);
        // The post is read back after refusals as well, since an error status alone does not prove
        // that nothing was written.
        const Post stored = fetch(p.id);
        if (status == 200) {
            // An accepted change raises the version by one and answers the post as stored.
            const Post answer = Post::fromJson(r.json());
            QCOMPARE(answer.version, p.version + 1);
            QCOMPARE(stored.caption, answer.caption);
            // A post due now moves on to the publisher at once, so only the answer is compared then.
            if (!after.isEmpty()) {
                QCOMPARE(stored.version, answer.version);
                QCOMPARE(stored.status, answer.status);
            }
        } else {
            // An unchanged version shows that the refused request was not counted as a change.
            QCOMPARE(stored.version, p.version);
            const QString message = r.json()[u"error"_s][u"message"_s].toString();
            // The length asks for a readable sentence and not a bare code word, without fixing the
            // wording.
            QVERIFY2(message.size() > 15, qPrintable(message));
        }
        if (!after.isEmpty())
            QCOMPARE(stored.status, after);
    }

    void deleteChecksTheVersion()
    {
        // The order matters: the delete without a version and the one with the wrong version must
        // both leave the post in place for the third, which removes it. After that the same delete
        // gives 404 and not 409, because there is no version left to compare with.
        const Post p = create(createBody(u"draft"_s));
        QCOMPARE(m_server->asOwner("DELETE", u"/api/posts/"_s + p.id).status, 400);
        QCOMPARE(
            m_server->asOwner("DELETE", u"/api/posts/%1?version=%2"_s.arg(p.id).arg(p.version + 1)).status,
            409);
        QCOMPARE(m_server->asOwner("DELETE", u"/api/posts/%1?version=%2"_s.arg(p.id).arg(p.version)).status,
                 200);
        QCOMPARE(m_server->asOwner("GET", u"/api/posts/"_s + p.id).status, 404);
        QCOMPARE(m_server->asOwner("DELETE", u"/api/posts/%1?version=%2"_s.arg(p.id).arg(p.version)).status,
                 404);
        QCOMPARE(m_server->asOwner("PATCH", u"/api/posts/"_s + p.id, QJsonObject{{u"version"_s, 1}}).status,
                 404);
    }

    // A change sent again with its Idempotency-Key gets the answer it got the first time instead of a
    // conflict. A key belongs to one user and one request; a refusal is not kept.
    void idempotencyKeyAnswersARepeat()
    {
        const Post p = create(createBody(u"draft"_s));
        const QString path = u"/api/posts/"_s + p.id;
        const QString token = m_server->owner.accessToken;
        const HttpHeaders key{{"Idempotency-Key", "edit-1"}};
        // The edit names version 1. Run a second time it would meet version 2 and conflict, so a
        // 200 for the repeat can only be the kept answer.
        const QJsonObject edit{{u"caption"_s, u"Once"_s}, {u"version"_s, p.version}};

        const HttpResult first = m_server->call("PATCH", path, edit, token, key);
        QCOMPARE(first.status, 200);
        const HttpResult again = m_server->call("PATCH", path, edit, token, key);
        QCOMPARE(again.status, 200);
        // Bodies are compared as bytes: the kept reply is sent as it was, not built again from the
        // post.
        QCOMPARE(again.body, first.body);
        QVERIFY(again.headers.contains(std::pair<QByteArray, QByteArray>("Idempotent-Replayed", "true")));
        // One step up and not two, so the repeat did not touch the post.
        QCOMPARE(fetch(p.id).version, p.version + 1);
        QCOMPARE(m_server->asOwner("PATCH", path, edit).status, 409); // without the key: a conflict

        // The same key with a different body is no repeat. Answering it with the old reply would
        // hide that the new caption was never stored.
        QJsonObject other = edit;
        other[u"caption"_s] = u"Twice"_s;
        const HttpResult reused = m_server->call("PATCH", path, other, token, key);
        QCOMPARE(reused.status, 422);
        QCOMPARE(reused.json()[u"error"_s][u"code"_s].toString(), u"idempotency_key_reused"_s);
        // Version 2 is current by now, so without the key this delete would succeed. The 422 shows
        // that the method and path count as part of the request too.
        QCOMPARE(m_server->call("DELETE", path + u"?version=2"_s, {}, token, key).status, 422);
        QCOMPARE(fetch(p.id).caption, u"Once"_s);

        // Another user's keys are their own.
        const ServerTokens login = m_server->addClientLogin(m_client, u"keys@bloom.example"_s);
        // This login sends the same key "edit-1" with another body. The owner would get 422 for
        // that; here the edit runs and takes the post from version 2 to 3.
        const QJsonObject theirs{{u"caption"_s, u"Theirs"_s}, {u"version"_s, p.version + 1}};
        QCOMPARE(m_server->call("PATCH", path, theirs, login.accessToken, key).status, 200);

        // A refusal changed nothing and is not kept: sent again, the request runs again.
        const QString later = u"fedcba9876543210fedcba9876543210"_s;
        const HttpHeaders laterKey{{"Idempotency-Key", "edit-later"}};
        const QJsonObject early{{u"caption"_s, u"Early"_s}, {u"version"_s, 1}};
        // The post does not exist yet, hence 404. Once it is created under this id, the identical
        // request with the same key must run; had the 404 been kept, it would come back here
        // again.
        QCOMPARE(m_server->call("PATCH", u"/api/posts/"_s + later, early, token, laterKey).status, 404);
        create(createBody(u"draft"_s, QJsonValue::Null, later));
        QCOMPARE(m_server->call("PATCH", u"/api/posts/"_s + later, early, token, laterKey).status, 200);

        const HttpHeaders long_{{"Idempotency-Key", QByteArray(256, 'k')}};
        // The post is at version 3 and this body names 2, so a 400 instead of a 409 shows that the
        // overlong key is refused before the version is looked at.
        QCOMPARE(m_server->call("PATCH", path, theirs, token, long_).status, 400);
    }

    // Each user's newest keys are kept and the oldest forgotten, across restarts of the server.
    void idempotencyKeysKeepTheNewest()
    {
        // Both stores below open this one folder, one after the other, which stands for a restart.
        QTemporaryDir dir;
        // The test never moves this clock, so which key is newest has to follow from the order in
        // which they are remembered.
        ManualClock clock;
        // Method, path and body are the same each time, so only the user and the key tell these
        // requests apart.
        const auto request = [](const QString &user, const QByteArray &key) {
            server::Request r;
            r.method = QHttpServerRequest::Method::Post;
            r.path = u"/api/posts"_s;
            r.body = "{}";
            r.headers.insert("idempotency-key", key);
            server::Caller caller;
            caller.userId = user;
            r.caller = caller;
            return r;
        };
        const server::Reply created = server::Reply::json(QJsonObject{{u"id"_s, u"p"_s}}, 201);
        {
            // The block ends the first store's life before the second one opens the same folder,
            // so whatever is found later was read from disk.
            server::Store store(dir.path());
            QString error;
            QVERIFY2(store.open(&error), qPrintable(error));
            // The 2 is how many keys are kept for each user. Remembering a, b and c for u1
            // therefore drops a.
            server::IdempotencyKeys keys(store, clock, 2);
            for (const QByteArray key : {"a", "b", "c"})
                keys.remember(request(u"u1"_s, key), created);
            // The same key for another user has its own count. If the limit covered both users
            // together, this entry would push out u1's b and the loop at the end would fail.
            keys.remember(request(u"u2"_s, "a"), created);
            // An error reply must not take a place either: if it were kept as the newest, b would
            // be gone.
            keys.remember(request(u"u1"_s, "refused"), server::Reply::error(409, u"c"_s, u"No."_s));
        }
        server::Store store(dir.path());
        QString error;
        QVERIFY2(store.open(&error), qPrintable(error));
        server::IdempotencyKeys keys(store, clock, 2);
        // An empty result means that nothing is kept for the request and it has to run as new.
        QVERIFY(!keys.replay(request(u"u1"_s, "a")));
        QVERIFY(!keys.replay(request(u"u1"_s, "refused")));
        for (const auto &[user, key] :
             {std::pair{u"u1"_s, "b"}, std::pair{u"u1"_s, "c"}, std::pair{u"u2"_s, "a"}}) {
            const auto kept = keys.replay(request(user, key));
            QVERIFY(kept);
            QCOMPARE(kept->status, 201);
            QCOMPARE(kept->body, created.body);
        }
    }

    // Pages of a list, read while posts are added before and after the page boundary, hold every
    // post that was there from the start exactly once.
    void pagingNeitherSkipsNorRepeats_data()
    {
        QTest::addColumn<QString>("order");
        QTest::newRow("ascending") << u"asc"_s;
        QTest::newRow("descending") << u"desc"_s;
    }

    void pagingNeitherSkipsNorRepeats()
    {
        QFETCH(QString, order);
        // Each order has a client of its own, so the second row does not find the posts of the
        // first.
        const QString client = addClient(u"Paging "_s + order, {});
        const QDateTime base = now().addDays(10);
        QSet<QString> original;
        // With i / 3, posts 3, 4 and 5 share the time base + 1 h. In ascending order the first
        // page of five ends after post 4, in the middle of that group, so a cursor that held only
        // the time would skip or repeat a post.
        for (int i = 0; i < 23; ++i) {
            // Groups of three share one time, so the page boundary falls between equal times.
            QJsonObject body{{u"client_id"_s, client},
                             {u"action"_s, u"draft"_s},
                             {u"scheduled_at"_s, iso(base.addSecs(3600 * (i / 3)))}};
            original.insert(create(body).id);
        }
        QSet<QString> seen;
        QString cursor;
        int pages = 0;
        do {
            // The three values are put in by one arg() call, so a percent sign in the cursor is
            // not taken for another placeholder. The first request has no cursor.
            const QString path = u"/api/posts?client_id=%1&order=%2&limit=5%3"_s.arg(
                client, order, cursor.isEmpty() ? QString() : u"&cursor="_s + cursor);
            const QJsonObject page = m_server->asOwner("GET", path).json();
            const QList<Post> posts = recordsFromJson<Post>(page[u"items"_s].toArray());
            QVERIFY(posts.size() <= 5);
            // Neighbours are compared with <= and >=, as posts with equal times are allowed next
            // to each other in either order.
            for (qsizetype i = 1; i < posts.size(); ++i) {
                const bool inOrder = order == u"asc"_s ? posts[i - 1].sortAt() <= posts[i].sortAt()
                                                       : posts[i - 1].sortAt() >= posts[i].sortAt();
                QVERIFY(inOrder);
            }
            for (const Post &p : posts) {
                QVERIFY2(!seen.contains(p.id), "a post came twice");
                seen.insert(p.id);
            }
            // The last page answers null, which toString() turns into an empty string, and that
            // ends the loop.
            cursor = page[u"next_cursor"_s].toString();
            // Between pages, one post lands at the very start and one at the very end of the list.
            create(QJsonObject{{u"client_id"_s, client},
                               {u"action"_s, u"draft"_s},
                               {u"scheduled_at"_s, iso(base.addDays(-1 - pages))}});
            create(QJsonObject{{u"client_id"_s, client},
                               {u"action"_s, u"draft"_s},
                               {u"scheduled_at"_s, iso(base.addDays(1 + pages))}});
            // A full page takes five posts and one new post appears ahead, so the rest shrinks by
            // four each time and the loop ends after a few pages. The limit of 50 stops a cursor
            // that never runs out.
            ++pages;
        } while (!cursor.isEmpty() && pages < 50);
        // The reader also meets some of the posts added on the way, so the set may be larger than
        // the original; only a missing post is an error.
        QVERIFY(seen.contains(original));
        // A cursor that cannot be read is refused. Starting again from the first page would look
        // like success and repeat posts.
        QCOMPARE(m_server->asOwner("GET", u"/api/posts?cursor=not-a-cursor"_s).status, 400);
    }

    void windowIncludesFromAndExcludesTo()
    {
        const QString client = addClient(u"Window"_s, {});
        const QDateTime from = now().addDays(20);
        // The second post lies exactly on this end. Leaving it out lets windows that touch, such
        // as one day and the next, hold each post once.
        const QDateTime to = from.addDays(1);
        const QString atFrom =
            create(QJsonObject{
                       {u"client_id"_s, client}, {u"action"_s, u"draft"_s}, {u"scheduled_at"_s, iso(from)}})
                .id;
        create(
            QJsonObject{{u"client_id"_s, client}, {u"action"_s, u"draft"_s}, {u"scheduled_at"_s, iso(to)}});
        const QJsonObject page =
            m_server
                ->asOwner("GET", u"/api/posts?client_id=%1&from=%2&to=%3&limit=200"_s.arg(client, iso(from),
                                                                                          iso(to)))
                .json();
        const QJsonArray items = page[u"items"_s].toArray();
        QCOMPARE(items.size(), 1);
        QCOMPARE(items[0][u"id"_s].toString(), atFrom);
        QVERIFY(page[u"next_cursor"_s].isNull());
    }

    void publisherPublishesDuePosts()
    {
        // The reader is opened before the post is created, since events sent earlier might be
        // missed.
        EventReader events(m_server->url(u"/api/events"_s), m_server->owner.accessToken);
        // No event has this name, so the call waits its full time and gives the stream a chance to
        // connect before the post is made.
        QVERIFY(events.waitFor(u"never"_s, {}, 200) == std::nullopt);
        const Post p = create(createBody(u"publish_now"_s));
        // The stream carries events about other posts too, such as those left by earlier
        // functions, so each wait filters by id.
        auto isThis = [&p](const QJsonObject &d) {
            return d[u"id"_s].toString() == p.id;
        };
        QVERIFY(events.waitFor(u"post.updated"_s, isThis));
        // The publisher works beside the requests, so the status is polled. This state cannot slip
        // by unseen, because the server's clock stands still until the next line moves it.
        QTRY_COMPARE(fetch(p.id).status, u"publishing"_s);
        letPublisherFinish();
        QTRY_COMPARE(fetch(p.id).status, u"published"_s);

        const Post done = fetch(p.id);
        QVERIFY(done.publishedAt.has_value());
        QVERIFY(done.lastError.isEmpty());
        for (const PostTarget &t : done.targets) {
            QCOMPARE(t.status, u"published"_s);
            // The permalink is optional, so it is tested before it is read.
            QVERIFY(t.permalink && t.permalink->startsWith(u"https://"_s));
            QVERIFY(t.platformPostId.has_value());
        }
        // Notifications name the post in "post_id", while "post.updated" carries the post itself
        // with its "id".
        const auto note = events.waitFor(
            u"notification"_s, [&p](const QJsonObject &d) { return d[u"post_id"_s].toString() == p.id; });
        QVERIFY(note);
        QVERIFY(!(*note)[u"title"_s].toString().isEmpty());
        QVERIFY(!(*note)[u"kind"_s].toString().contains(u"fail"_s));
    }

    // A post to an account that needs reconnecting fails with a reason naming it; after the account
    // is connected again, a retry publishes it.
    void publisherFailsForAccountsToReconnect()
    {
        const QString client = addClient(u"Kumo Ramen"_s, {});
        const QString account = addAccount(client, u"x"_s, u"kumo_ramen"_s);
        // Deleting an account disconnects it but keeps its record: the id can still be used as a
        // target, and the failure below can still name the handle.
        QCOMPARE(m_server->asOwner("DELETE", u"/api/clients/%1/accounts/%2"_s.arg(client, account)).status,
                 200);
        EventReader events(m_server->url(u"/api/events"_s), m_server->owner.accessToken);
        // The create is accepted although the account is disconnected. The problem shows only when
        // the publisher reaches the post.
        const Post p = create(QJsonObject{{u"client_id"_s, client},
                                          {u"caption"_s, u"Ramen"_s},
                                          {u"targets"_s, QJsonArray{target(account)}},
                                          {u"action"_s, u"publish_now"_s}});
        QTRY_COMPARE(fetch(p.id).status, u"publishing"_s);
        letPublisherFinish();
        QTRY_COMPARE(fetch(p.id).status, u"failed"_s);
        const Post failed = fetch(p.id);
        QVERIFY2(failed.lastError.contains(u"@kumo_ramen"_s), qPrintable(failed.lastError));
        QCOMPARE(failed.targets[0].status, u"failed"_s);
        const auto note = events.waitFor(
            u"notification"_s, [&p](const QJsonObject &d) { return d[u"post_id"_s].toString() == p.id; });
        QVERIFY(note);
        QVERIFY((*note)[u"kind"_s].toString().contains(u"fail"_s));
        // The notification repeats the stored reason word for word, so both places tell the user
        // the same thing.
        QCOMPARE((*note)[u"body"_s].toString(), failed.lastError);

        // The post keeps its old target, so the retry can work only if connecting the same handle
        // restores the same account and does not add a new one.
        addAccount(client, u"x"_s, u"kumo_ramen"_s);
        // The version comes from the post read after the failure, as the one create() returned may
        // be out of date by now.
        const HttpResult r = m_server->asOwner("POST", u"/api/posts/%1/retry"_s.arg(p.id),
                                               QJsonObject{{u"version"_s, failed.version}});
        QCOMPARE(r.status, 200);
        QTRY_COMPARE(fetch(p.id).status, u"publishing"_s);
        // The retry goes through the publisher from the start, so the clock has to move a second
        // time.
        letPublisherFinish();
        QTRY_COMPARE(fetch(p.id).status, u"published"_s);
        // Success must also clear the reason left by the failed attempt.
        QVERIFY(fetch(p.id).lastError.isEmpty());
    }

    void preview_data()
    {
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("platform");
        QTest::addColumn<QStringList>("thread");
        QTest::addColumn<bool>("withMedia");
        QTest::addColumn<double>("cost");
        QTest::addColumn<QStringList>("blocking"); // messages of the blocking issues

        const QString link = u"Order at bloombakery.com/order"_s;
        QTest::newRow("short text on X")
            << u"Hello"_s << u"x"_s << QStringList() << false << 0.015 << QStringList();
        QTest::newRow("link on X") << link << u"x"_s << QStringList() << false << 0.20 << QStringList();
        // The caption with its link costs 0.20 and the two written parts 0.015 each: 0.20 + 2 *
        // 0.015 = 0.23. The part of blanks is not counted.
        QTest::newRow("thread parts counted")
            << link << u"x"_s << QStringList{u"Part two"_s, u"   "_s, u"Part three"_s} << false << 0.23
            << QStringList();
        // One letter above the limit of 280. The cost is still worked out for a post that cannot
        // be sent.
        QTest::newRow("281 on X") << QString(281, u'a') << u"x"_s << QStringList() << false << 0.015
                                  << QStringList{u"1 characters over the X limit."_s};
        // The caption is part 1, so the first entry of the thread is called part 2. It has 300
        // letters, 300 - 280 = 20 over, and the cost is 2 * 0.015 = 0.03.
        QTest::newRow("long thread part")
            << u"Hi"_s << u"x"_s << QStringList{QString(300, u'b')} << false << 0.03
            << QStringList{u"Part 2 of the thread is 20 characters over the X limit."_s};
        QTest::newRow("Instagram without media")
            << u"Hi"_s << u"instagram"_s << QStringList() << false << 0.0
            << QStringList{u"Instagram needs at least one photo or video."_s};
        // 2201 letters are one above Instagram's 2200. The row has a picture because the list of
        // issues must match exactly, and without one a second message would appear.
        QTest::newRow("Instagram with media, long")
            << QString(2201, u'c') << u"instagram"_s << QStringList() << true << 0.0
            << QStringList{u"1 characters over the Instagram limit."_s};
    }

    void preview()
    {
        QFETCH(QString, caption);
        QFETCH(QString, platform);
        QFETCH(QStringList, thread);
        QFETCH(bool, withMedia);
        QFETCH(double, cost);
        QFETCH(QStringList, blocking);

        QJsonObject options;
        // Rows without a thread send no "thread" key at all, rather than an empty list.
        if (!thread.isEmpty())
            options[u"thread"_s] = QJsonArray::fromStringList(thread);
        const QString account = platform == u"x"_s ? m_x : m_instagram;
        const QJsonObject body{{u"client_id"_s, m_client},
                               {u"caption"_s, caption},
                               {u"targets"_s, QJsonArray{target(account, options)}},
                               {u"media"_s, withMedia ? QJsonArray{QJsonObject{{u"media_id"_s, m_mediaId},
                                                                               {u"crop"_s, u"4:5"_s}}}
                                                      : QJsonArray()}};
        const HttpResult r = m_server->asOwner("POST", u"/api/posts/preview"_s, body);
        // A post with blocking issues still answers 200: the preview reports them in its body, and
        // "ok" tells whether the post could go out.
        QCOMPARE(r.status, 200);
        const QJsonObject o = r.json();
        // QCOMPARE allows for rounding in doubles, so a sum such as 0.20 + 0.015 + 0.015 need not
        // be exact to the last bit. An expected 0.0 must be exactly zero.
        QCOMPARE(o[u"estimated_cost_usd"_s].toDouble(), cost);
        const QJsonObject t = o[u"targets"_s].toArray().first().toObject();
        QCOMPARE(t[u"account_id"_s].toString(), account);
        // The count and the limit must agree with countFor() and limitFor(), so a change to the
        // counting rules has to reach the server's preview too.
        QCOMPARE(t[u"char_count"_s].toInt(), countFor(platform, caption));
        QCOMPARE(t[u"char_limit"_s].toInt(), limitFor(platform));
        QStringList found;
        // Each issue needs a message, but only the blocking ones are collected. Others may turn up
        // without failing the row, and they must not make "ok" false.
        for (const QJsonValue &i : t[u"issues"_s].toArray()) {
            QVERIFY(i[u"message"_s].isString());
            if (i[u"blocking"_s].toBool())
                found << i[u"message"_s].toString();
        }
        QCOMPARE(found, blocking);
        QCOMPARE(o[u"ok"_s].toBool(), blocking.isEmpty());
    }

    void previewOfSeveralAccounts()
    {
        const QString client = addClient(u"Preview"_s, {});
        const QString ig = addAccount(client, u"instagram"_s, u"preview_ig"_s);
        const QString x = addAccount(client, u"x"_s, u"preview_x"_s);
        // X is disconnected while Instagram stays connected, so the two targets must be judged
        // separately.
        QCOMPARE(m_server->asOwner("DELETE", u"/api/clients/%1/accounts/%2"_s.arg(client, x)).status, 200);
        // The emoji lies outside the basic plane and takes two QChars, so the X count has to come
        // from weights and not from counting visible characters.
        const QJsonObject body{{u"client_id"_s, client},
                               {u"caption"_s, u"Hi 👋"_s},
                               {u"targets"_s, QJsonArray{target(ig), target(x)}},
                               {u"media"_s, QJsonArray()}};
        const QJsonObject o = m_server->asOwner("POST", u"/api/posts/preview"_s, body).json();
        // The sentence keeps the order of the targets and still names the disconnected account.
        QCOMPARE(o[u"confirmation"_s].toString(),
                 u"Posting to @preview_ig on Instagram and @preview_x on X"_s);
        const QJsonArray targets = o[u"targets"_s].toArray();
        QCOMPARE(targets.size(), 2);
        QCOMPARE(targets[0][u"handle"_s].toString(), u"preview_ig"_s);
        QCOMPARE(targets[1][u"char_count"_s].toInt(), xWeightedLength(u"Hi 👋"_s));
        // X accepts short text without media, so the one issue left is the lost connection, and it
        // must block.
        QCOMPARE(targets[1][u"issues"_s].toArray().size(), 1);
        QVERIFY(targets[1][u"issues"_s][0][u"blocking"_s].toBool());
        QCOMPARE(o[u"ok"_s].toBool(), false);

        // m_x belongs to the client from initTestCase(). A preview must refuse another client's
        // account with 400 instead of describing it.
        QCOMPARE(m_server
                     ->asOwner("POST", u"/api/posts/preview"_s,
                               QJsonObject{{u"client_id"_s, client}, {u"targets"_s, QJsonArray{target(m_x)}}})
                     .status,
                 400);
    }
};

// The tests need an event loop for the network and the timers but no window system, so a
// QCoreApplication does.
QTEST_GUILESS_MAIN(TestServerPosts)
#include "tst_server_posts.moc"
