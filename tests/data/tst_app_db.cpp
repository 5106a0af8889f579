/*
 * Tests AppDb against a real SQLite file in a temporary folder, from filtered reads and queued
 * changes to migration, failed opens and reopening. A test starts a call and blocks on it with
 * await(), which spins a nested event loop until the task ends. Live queries are checked through
 * the watch's signals: first() waits for the initial result, and after() runs a write and waits
 * for the update that follows. Where a test needs damaged, old or inspected data, rawSql() opens
 * the same file through a second connection. The database must be closed before its folder is
 * deleted or its file is replaced.
 */
#include "core/clock.h"
#include "data/cache/app_db.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace corvanel;

namespace {

// Stores the outcome and wakes the loop. Everything is taken by reference, so the task, result,
// error and loop must outlive this coroutine; await() holds them all until it returns.
template <typename T>
QCoro::Task<> runTo(QCoro::Task<T> &task, std::optional<T> &result, std::exception_ptr &error,
                    QEventLoop &loop)
{
    try {
        result = co_await task;
    } catch (...) {
        // The exception is kept here and thrown again by await(), so a test can catch it as if the
        // call had been a plain function.
        error = std::current_exception();
    }
    // Reached on success and on failure alike. If the task ended without suspending, the loop is
    // not running yet and this quit has no lasting effect, which is why await() asks isReady()
    // before it calls exec().
    loop.quit();
}

// The overload for tasks without a value. For these, await() passes an optional<bool>; the
// template above cannot match it, as T would have to be void for the task and bool for the result.
QCoro::Task<> runTo(QCoro::Task<> &task, std::optional<bool> &done, std::exception_ptr &error,
                    QEventLoop &loop)
{
    try {
        co_await task;
        done = true;
    } catch (...) {
        error = std::current_exception();
    }
    loop.quit();
}

// Waits for the task in a nested event loop and gives its result or throws its exception (QCoro::waitFor
// would wait forever for a task that throws).
template <typename T> T await(QCoro::Task<T> task)
{
    // These locals are declared before the runner, so they are destroyed after it and its
    // references stay valid.
    QEventLoop loop;
    // std::optional<void> is not a usable type, so a task without a value gets a flag instead. The
    // conditional merely names the unused alternative and does not instantiate it.
    std::conditional_t<std::is_void_v<T>, std::optional<bool>, std::optional<T>> result;
    std::exception_ptr error;
    auto runner = runTo(task, result, error, loop);
    // A task that was already done has called quit() before the loop started. exec() would clear
    // that request and block, so the loop runs only while the runner is unfinished.
    if (!runner.isReady())
        loop.exec();
    if (error)
        std::rethrow_exception(error);
    // runTo() stores either a result or an error before it quits the loop, so with no error the
    // optional holds a value.
    if constexpr (!std::is_void_v<T>)
        return *result;
}

// Waits for the watch's first result.
template <typename T> std::optional<T> first(Watch<T> &watch)
{
    // Gives nullopt after five seconds without a result. For a watch whose own value is optional,
    // that outer nullopt means a timeout, while an inner one means there is no such row.
    QSignalSpy spy(&watch, &WatchBase::updated);
    if (!watch.hasValue() && !spy.wait(5000))
        return std::nullopt;
    return watch.value();
}

// Runs `write` and waits for the result the watch emits after it.
template <typename T, typename F> std::optional<T> after(Watch<T> &watch, F write)
{
    // The spy must exist before the write runs. `write` usually awaits, which spins the event
    // loop, so the update may arrive before write() returns; a spy made later would miss it and
    // wait for a second one.
    QSignalSpy spy(&watch, &WatchBase::updated);
    write();
    if (spy.isEmpty() && !spy.wait(5000))
        return std::nullopt;
    // Reads the watch's current value, so if several updates came in, the latest one is returned.
    return watch.value();
}

// A full hour of 1 May 2024 in UTC, the day on which m_clock starts. `h` must be 0 to 23, the
// range QTime accepts.
Timestamp hour(int h)
{
    return Timestamp::fromMSecsSinceEpoch(
        QDateTime(QDate(2024, 5, 1), QTime(h, 0), Qt::UTC).toMSecsSinceEpoch());
}

// Builds a row whose JSON holds just the id and status. That is enough for watches of plain
// objects, but a watch of Post records needs more keys, such as client_id, and has to be fed from
// Post::toJson().
CachedEntity post(const QString &id, const QString &client, const QString &status, Timestamp sortAt)
{
    return CachedEntity{.kind = u"post"_s,
                        .id = id,
                        .clientId = client,
                        .status = status,
                        .sortAt = sortAt,
                        .json = QJsonObject{{u"id"_s, id}, {u"status"_s, status}}};
}

// Keeps the order of the rows, so comparing the list checks sorting as well as content.
QStringList ids(const QList<QJsonObject> &rows)
{
    QStringList list;
    for (const QJsonObject &row : rows)
        list.append(row.value(u"id"_s).toString());
    return list;
}

// Runs statements on the cache file through a connection of its own, as another program could.
void rawSql(const QString &file, const QStringList &statements, QStringList *firstColumn = nullptr)
{
    {
        // The inner scope ends the life of `db` and `query` before removeDatabase() is called. Qt
        // expects no open handle to a connection by then, and the name "raw" has to be free for
        // the next call.
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"raw"_s);
        db.setDatabaseName(file);
        QVERIFY(db.open());
        for (const QString &statement : statements) {
            QSqlQuery query(db);
            QVERIFY2(query.exec(statement), qPrintable(statement));
            // Values of all statements go into one flat list in the order run. A statement that
            // returns no rows adds nothing, so the caller has to know how many rows to expect from
            // each.
            while (firstColumn && query.next())
                firstColumn->append(query.value(0).toString());
        }
    }
    QSqlDatabase::removeDatabase(u"raw"_s);
}

} // namespace

// QtTest calls init() and cleanup() around each test, and for a table-driven test around each row,
// so no cached data passes from one to the next. Tests that need a different file or folder
// replace m_db themselves.
class TestAppDb : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    // Starts at hour(9). init() does not set it back, and one object runs all the tests, so a test
    // that moves the clock affects the times seen by the tests after it.
    ManualClock m_clock{QDateTime(QDate(2024, 5, 1), QTime(9, 0), Qt::UTC)};
    std::unique_ptr<AppDb> m_db;

    // A round trip through the worker: every result of a watch that re-ran after the writes before it
    // has been delivered when this returns.
    void drain()
    {
        // Calls are carried out in the order made, so the answer to this read shows that the
        // earlier ones are done; the value itself is ignored. processEvents() then delivers
        // signals still waiting in this thread. Tests use this to show that an update did not
        // come, which cannot be waited for directly.
        await(m_db->getKv(u"-"_s));
        QCoreApplication::processEvents();
    }

    void insertFixture()
    {
        // Three posts share hour 11, so sorting needs the id to break ties, and p5 is stored after
        // p4 so that insertion order gives the wrong answer. The client row shares the table but
        // not the kind, so post queries must find five rows, not six.
        await(m_db->upsertAll({
            post(u"p1"_s, u"c1"_s, u"scheduled"_s, hour(10)),
            post(u"p2"_s, u"c1"_s, u"draft"_s, hour(11)),
            post(u"p3"_s, u"c2"_s, u"scheduled"_s, hour(11)),
            post(u"p4"_s, u"c1"_s, u"failed"_s, hour(12)),
            post(u"p5"_s, u"c1"_s, u"scheduled"_s, hour(11)),
            CachedEntity{.kind = u"client"_s, .id = u"c1"_s, .json = QJsonObject{{u"id"_s, u"c1"_s}}},
        }));
    }

    // A change to queue, with the change id "<op> <post id>" and nothing done to the cached post.
    static QueuedChange change(const QString &op, const QString &postId, int baseVersion = 1)
    {
        // The readable id repeats if the same op is queued twice for one post. The tests here do
        // that only after the earlier change has left the queue.
        return QueuedChange{.op = op,
                            .postId = postId,
                            .payload = QJsonObject{{u"base_version"_s, baseVersion}},
                            .changeId = op + u' ' + postId};
    }

private Q_SLOTS:
    // The folder is new for every run, so AppDb starts without a cache file.
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        m_db = std::make_unique<AppDb>(m_dir->path(), m_clock);
    }

    void cleanup()
    {
        // The database goes first, because its file lies in the folder that the next line deletes,
        // and some platforms refuse to delete an open file.
        m_db.reset();
        m_dir.reset();
    }

    // Each row runs against insertFixture(), whose posts lie at 10:00 (p1), 11:00 (p2, p3, p5) and
    // 12:00 (p4). The filters put their limits exactly on those hours to pin down which side is
    // included.
    void postsAtTheirBoundaries_data()
    {
        QTest::addColumn<PostsFilter>("filter");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("all, by time then id")
            << PostsFilter{} << QStringList{u"p1"_s, u"p2"_s, u"p3"_s, u"p5"_s, u"p4"_s};
        // Only the time is reversed. The posts at 11:00 still come as p2, p3, p5, so this is not
        // the ascending list read backwards.
        QTest::newRow("descending, ties by id")
            << PostsFilter{.descending = true} << QStringList{u"p4"_s, u"p2"_s, u"p3"_s, u"p5"_s, u"p1"_s};
        QTest::newRow("one client") << PostsFilter{.clientId = u"c1"_s}
                                    << QStringList{u"p1"_s, u"p2"_s, u"p5"_s, u"p4"_s};
        QTest::newRow("after is inclusive")
            << PostsFilter{.after = hour(11)} << QStringList{u"p2"_s, u"p3"_s, u"p5"_s, u"p4"_s};
        // Together with `after` this makes a half-open range: a post at exactly 11:00 belongs to
        // the range that starts there and not to the one that ends there, so adjoining ranges
        // never share a post.
        QTest::newRow("to is exclusive") << PostsFilter{.to = hour(11)} << QStringList{u"p1"_s};
        QTest::newRow("statuses") << PostsFilter{.statuses = QStringList{u"scheduled"_s, u"failed"_s}}
                                  << QStringList{u"p1"_s, u"p3"_s, u"p5"_s, u"p4"_s};
        // An empty list is not the same as an unset one: unset means no filter on status, while a
        // list with no entries lets nothing through.
        QTest::newRow("no status matches nothing") << PostsFilter{.statuses = QStringList{}} << QStringList{};
        // The limit applies after filtering and sorting. For c1 in descending order the rows are
        // p4, p2, p5, p1, and the first two remain.
        QTest::newRow("limit keeps the first")
            << PostsFilter{.clientId = u"c1"_s, .limit = 2, .descending = true}
            << QStringList{u"p4"_s, u"p2"_s};
        // The client leaves p1, p2, p5 and p4, the status cuts that to p1 and p5, and both lie
        // from 10:00 up to 12:00, so the limit of 2 removes nothing.
        QTest::newRow("every filter") << PostsFilter{.clientId = u"c1"_s,
                                                     .after = hour(10),
                                                     .limit = 2,
                                                     .statuses = QStringList{u"scheduled"_s},
                                                     .to = hour(12)}
                                      << QStringList{u"p1"_s, u"p5"_s};
    }

    void postsAtTheirBoundaries()
    {
        QFETCH(PostsFilter, filter);
        QFETCH(QStringList, expected);
        insertFixture();
        const auto watch = m_db->watchPosts(filter);
        const auto rows = first(*watch);
        // On a timeout `rows` is empty; this check ends the test before the next line reads it.
        QVERIFY(rows);
        QCOMPARE(ids(*rows), expected);
    }

    void upsertReplacesTheRow()
    {
        insertFixture();
        // Same kind and id, so the old row must go as a whole: client, status, time and JSON all
        // change, and the checks below look at each of them.
        await(m_db->upsertAll({post(u"p1"_s, u"c2"_s, u"draft"_s, hour(13))}));

        // p3 also belongs to c2 but is scheduled, so p1 alone matches, and only if both its client
        // and its status were rewritten.
        const auto watch = m_db->watchPosts({.clientId = u"c2"_s, .statuses = QStringList{u"draft"_s}});
        QCOMPARE(ids(first(*watch).value_or(QList<QJsonObject>{})), QStringList{u"p1"_s});
        QCOMPARE(await(m_db->getEntity(u"p1"_s)),
                 std::optional(post(u"p1"_s, u"c2"_s, u"draft"_s, hour(13)).json));

        // p1 has moved to 13:00 and p4 sits on the excluded end at 12:00, which leaves the three
        // posts at 11:00. They are sorted because this test makes no demand on the order they come
        // in.
        QStringList window = await(m_db->postIdsInWindow(hour(10), hour(12)));
        window.sort();
        QCOMPARE(window, (QStringList{u"p2"_s, u"p3"_s, u"p5"_s}));

        // Only posts are found by id.
        QCOMPARE(await(m_db->getEntity(u"c1"_s)), std::nullopt);
    }

    // A post the server sends while a change of it is queued keeps the local copy (as the caller makes
    // it); once the change is gone the server's copy is stored; a queued post deleted here stays gone.
    void serverRowsRespectTheOutbox()
    {
        // Sets up the three cases: p1 is cached with a queued update, p2 is cached with nothing
        // queued, and p9 has a queued delete and no cached row.
        await(m_db->upsertAll({post(u"p1"_s, u"c1"_s, u"draft"_s, hour(9)), post(u"p2"_s, u"c1"_s, u"draft"_s, hour(9))}));
        const qint64 queued = await(m_db->enqueue(change(u"update"_s, u"p1"_s)));
        await(m_db->enqueue(change(u"delete"_s, u"p9"_s)));
        // The caller's merge step, given the server's row and the cached JSON. The extra "kept"
        // key shows in the stored result whether it was used.
        const auto keepLocal = [](const CachedEntity &fromServer, const QJsonObject &cached) {
            CachedEntity kept = fromServer;
            kept.json = cached;
            kept.json.insert(u"kept"_s, true);
            return kept;
        };
        const QList<CachedEntity> fromServer{post(u"p1"_s, u"c1"_s, u"scheduled"_s, hour(10)),
                                             post(u"p2"_s, u"c1"_s, u"scheduled"_s, hour(10)),
                                             post(u"p9"_s, u"c1"_s, u"scheduled"_s, hour(10))};
        // p1 goes through keepLocal, p2 is overwritten with the server's copy, and p9 is not
        // stored, as that would bring back a post the user has deleted.
        await(m_db->upsertFromServer(fromServer, keepLocal));
        QCOMPARE(await(m_db->getEntity(u"p1"_s))->value(u"kept"_s), QJsonValue(true));
        QCOMPARE(await(m_db->getEntity(u"p2"_s)), std::optional(fromServer.at(1).json));
        QCOMPARE(await(m_db->getEntity(u"p9"_s)), std::nullopt);

        // Accepting the change takes it off the queue, so the same server row for p1, sent again
        // alone, now replaces the cached copy.
        await(m_db->acceptOp(queued, u"p1"_s, 2));
        await(m_db->upsertFromServer(fromServer.mid(0, 1), keepLocal));
        QCOMPARE(await(m_db->getEntity(u"p1"_s)), std::optional(fromServer.at(0).json));
    }

    // Watches on posts, one post, clients and the queue length run side by side, and each must
    // report changes to its own data without waking for the other table.
    void watchesFollowTheirTable()
    {
        const auto posts = m_db->watchPosts<Post>({.clientId = u"c1"_s});
        const auto one = m_db->watchEntity(u"p1"_s);
        const auto clients = m_db->watchKind(u"client"_s);
        const auto pending = m_db->watchPendingCount();
        QCOMPARE(first(*posts), std::optional(QList<Post>{}));
        // The watch did deliver a result, and the result is that there is no such post.
        // make_optional is needed to wrap it, since std::optional(x) with an optional `x` makes a
        // copy instead of a nested one.
        QCOMPARE(first(*one), std::make_optional(std::optional<QJsonObject>()));
        QCOMPARE(first(*clients), std::optional(QList<QJsonObject>{}));
        QCOMPARE(first(*pending), 0);

        // A complete record, because this watch turns each row into a Post. With no scheduled or
        // published time its sortAt() is the creation time.
        Post p{.id = u"p1"_s,
               .clientId = u"c1"_s,
               .status = u"draft"_s,
               .createdAt = hour(8),
               .updatedAt = hour(8)};
        const auto stored = after(*posts, [&] {
            await(m_db->upsertAll({CachedEntity{.kind = u"post"_s,
                                                .id = p.id,
                                                .clientId = p.clientId,
                                                .status = p.status,
                                                .sortAt = p.sortAt(),
                                                .json = p.toJson()}}));
        });
        QCOMPARE(stored, std::optional(QList<Post>{p}));
        // after() waited for the list watch alone, so the single-post watch may deliver a little
        // later and is polled.
        QTRY_COMPARE(one->value(), std::optional(p.toJson()));

        // Writes to the outbox and the settings leave entity watches alone, and the other way round.
        QSignalSpy postUpdates(posts.get(), &WatchBase::updated);
        QSignalSpy pendingUpdates(pending.get(), &WatchBase::updated);
        QCOMPARE(after(*pending, [&] { await(m_db->enqueue(change(u"create"_s, u"p1"_s))); }), 1);
        await(m_db->setKv(u"theme"_s, u"dark"_s));
        // The post watch must have had the chance to report before a count of zero means anything.
        drain();
        QCOMPARE(postUpdates.count(), 0);
        // Forgets the update caused by the enqueue above, so that the count below covers the
        // entity write alone.
        pendingUpdates.clear();
        await(m_db->upsertAll({post(u"p9"_s, u"c3"_s, u"draft"_s, hour(8))}));
        drain();
        QCOMPARE(pendingUpdates.count(), 0);

        QCOMPARE(after(*pending, [&] { await(m_db->enqueue(change(u"update"_s, u"p1"_s))); }), 2);
        const qint64 seq = await(m_db->pendingOps()).first().seq;
        // `seq` names the oldest change. Accepting it removes it, and the count goes from 2 to 1.
        QCOMPARE(after(*pending, [&] { await(m_db->acceptOp(seq, u"p1"_s, 2)); }), 1);

        QCOMPARE(after(*one, [&] { await(m_db->deleteEntity(u"post"_s, u"p1"_s)); }),
                 std::make_optional(std::optional<QJsonObject>()));
        QTRY_COMPARE(posts->value(), QList<Post>{});
    }

    void outboxKeepsOrder()
    {
        const qint64 a = await(m_db->enqueue(change(u"create"_s, u"p1"_s, 1)));
        // Gives the second change a creation time 5000 ms after the first, which shows that times
        // come from the injected clock.
        m_clock.advance(std::chrono::seconds(5));
        const qint64 b = await(m_db->enqueue(change(u"update"_s, u"p2"_s, 3)));
        const qint64 c = await(m_db->enqueue(change(u"delete"_s, u"p1"_s, 2)));
        QVERIFY(a < b && b < c);
        await(m_db->bumpAttempts(b));
        await(m_db->bumpAttempts(b));

        QList<OutboxData> ops = await(m_db->pendingOps());
        QCOMPARE(ops.size(), 3);
        // The whole row is compared, including the payload as exact compact JSON text, so extra
        // spaces in how it is written would fail here.
        QCOMPARE(ops[0], (OutboxData{.seq = a,
                                     .op = u"create"_s,
                                     .postId = u"p1"_s,
                                     .payload = u"{\"base_version\":1}"_s,
                                     .createdAt = hour(9).toMSecsSinceEpoch(),
                                     .attempts = 0,
                                     .changeId = u"create p1"_s}));
        QCOMPARE(ops[1].createdAt, hour(9).toMSecsSinceEpoch() + 5000);
        QCOMPARE(ops[1].attempts, 2);
        QCOMPARE(ops[2].seq, c);

        // p1 has two changes, `a` and `c`, lying on both sides of `b`. Removing them must take
        // both and leave the change of p2 in place.
        QVERIFY(await(m_db->hasPendingFor(u"p1"_s)));
        await(m_db->removeOpsFor(u"p1"_s));
        QVERIFY(!await(m_db->hasPendingFor(u"p1"_s)));
        ops = await(m_db->pendingOps());
        QCOMPARE(ops.size(), 1);
        QCOMPARE(ops[0].seq, b);
    }

    // The version the server gave a post with the last change it accepted goes with every later change
    // of that post, and only of that post, until the post's changes are dropped or it is deleted.
    void acceptedVersionsFollowTheirPost()
    {
        // Queue order is update p1, update p2, schedule p1. Accepting the first with version 7
        // leaves the p2 change without a version and hands 7 to the p1 change behind it.
        const qint64 a = await(m_db->enqueue(change(u"update"_s, u"p1"_s)));
        await(m_db->enqueue(change(u"update"_s, u"p2"_s)));
        await(m_db->enqueue(change(u"schedule"_s, u"p1"_s)));
        await(m_db->acceptOp(a, u"p1"_s, 7));
        QList<OutboxData> ops = await(m_db->pendingOps());
        QCOMPARE(ops.size(), 2);
        QCOMPARE(ops[0].acceptedVersion, std::nullopt);
        QCOMPARE(ops[1].acceptedVersion, std::optional(7));

        // It outlives the post's queue: a change queued later still goes with it.
        await(m_db->acceptOp(ops[1].seq, u"p1"_s, 8));
        const qint64 d = await(m_db->enqueue(change(u"delete"_s, u"p1"_s)));
        QCOMPARE(await(m_db->pendingOps()).last().acceptedVersion, std::optional(8));

        // Survives reopening.
        m_db = std::make_unique<AppDb>(m_dir->path(), m_clock);
        // The queue and the accepted version were read back through a new AppDb, so both are kept
        // in the file and not just in memory.
        QCOMPARE(await(m_db->pendingOps()).last().acceptedVersion, std::optional(8));

        // nullopt stands for a post that no longer has a version on the server. The create queued
        // next must therefore not inherit 8.
        await(m_db->acceptOp(d, u"p1"_s, std::nullopt)); // deleted: forgotten
        const qint64 e = await(m_db->enqueue(change(u"create"_s, u"p1"_s)));
        QCOMPARE(await(m_db->pendingOps()).last().acceptedVersion, std::nullopt);
        // Builds up a remembered version 1 once more, this time to show that removeOpsFor() clears
        // it along with the queued changes.
        await(m_db->acceptOp(e, u"p1"_s, 1));
        await(m_db->enqueue(change(u"update"_s, u"p1"_s)));
        await(m_db->removeOpsFor(u"p1"_s)); // dropped: forgotten
        await(m_db->enqueue(change(u"update"_s, u"p1"_s)));
        QCOMPARE(await(m_db->pendingOps()).last().acceptedVersion, std::nullopt);
    }

    // A change and what it does to the cached post are written together or not at all.
    void changeAndLocalCopyInOneTransaction()
    {
        insertFixture();
        const auto posts = m_db->watchPosts({});
        const auto pending = m_db->watchPendingCount();
        QCOMPARE(first(*pending), 0);
        QCOMPARE(first(*posts).value_or(QList<QJsonObject>{}).size(), 5);

        QueuedChange edit = change(u"update"_s, u"p2"_s);
        // Moving p2 from 11:00 to 14:00 puts it behind p4 at 12:00, so the edited copy is expected
        // as the last row.
        edit.local = post(u"p2"_s, u"c1"_s, u"scheduled"_s, hour(14));
        QCOMPARE(after(*posts, [&] { await(m_db->enqueue(edit)); }).value_or(QList<QJsonObject>{}).last(),
                 edit.local->json);
        // The list and the count are separate watches, and after() waited for the list only.
        QTRY_COMPARE(pending->value(), 1);

        QueuedChange deletion = change(u"delete"_s, u"p3"_s);
        // Removes the cached row in the same step that queues the deletion, so the list drops from
        // five posts to four while the count rises to 2.
        deletion.removesPost = true;
        QCOMPARE(after(*posts, [&] { await(m_db->enqueue(deletion)); }).value_or(QList<QJsonObject>{}).size(),
                 4);
        QTRY_COMPARE(pending->value(), 2);

        // The outbox refuses the row: the local copy is not stored either.
        rawSql(m_db->filePath(),
               {u"CREATE TRIGGER full BEFORE INSERT ON outbox BEGIN SELECT RAISE(FAIL, 'disk full'); END"_s});
        // The trigger raises FAIL, which in SQLite aborts the statement but leaves the transaction
        // open with its earlier changes. A local copy written before the refused insert thus
        // disappears only if enqueue() rolls back.
        QueuedChange refused = change(u"update"_s, u"p4"_s);
        refused.local = post(u"p4"_s, u"c1"_s, u"draft"_s, hour(15));
        try {
            await(m_db->enqueue(refused));
            QFAIL("the outbox took a row it should have refused");
        } catch (const CacheError &e) {
            QVERIFY2(e.message().contains(u"disk full"_s), qPrintable(e.message()));
        }
        // p4 still has its fixture status and time, and the queue still holds just the two changes
        // accepted earlier.
        QCOMPARE(await(m_db->getEntity(u"p4"_s)),
                 std::optional(post(u"p4"_s, u"c1"_s, u"failed"_s, hour(12)).json));
        QCOMPARE(await(m_db->pendingOps()).size(), 2);
    }

    // Wiping clears posts, queued changes, accepted versions and the settings tied to the user or
    // to unsaved text, but keeps the server address and the theme.
    void settingsAndWipe()
    {
        await(m_db->setKv(u"gone"_s, std::nullopt)); // deleting a missing key is no failure
        await(m_db->setKv(u"server_url"_s, u"https://old.example"_s));
        await(m_db->setKv(u"server_url"_s, u"https://corvanel.example"_s));
        // The settings that wipe() must remove. The two composer keys differ after the colon, so
        // both a new post and an existing one are covered.
        const QStringList removed{u"me"_s, u"selected_client"_s, u"composer:new"_s, u"composer:p1"_s};
        for (const QString &key : removed)
            await(m_db->setKv(key, QString())); // the empty text is a value
        await(m_db->setKv(u"theme"_s, u"dark"_s));
        QCOMPARE(await(m_db->getKv(u"selected_client"_s)), std::optional(u""_s));
        insertFixture();
        await(m_db->enqueue(change(u"create"_s, u"p1"_s)));
        // Leaves version 1 remembered for p1, and the next line queues another change behind it,
        // so the wipe has both kinds of outbox state to clear.
        await(m_db->acceptOp(await(m_db->pendingOps()).first().seq, u"p1"_s, 1));
        await(m_db->enqueue(change(u"update"_s, u"p1"_s)));

        const auto posts = m_db->watchPosts({});
        const auto pending = m_db->watchPendingCount();
        QCOMPARE(first(*pending), 1);
        QCOMPARE(first(*posts).value_or(QList<QJsonObject>{}).size(), 5);

        QCOMPARE(after(*posts, [&] { await(m_db->wipe()); }), std::optional(QList<QJsonObject>{}));
        QTRY_COMPARE(pending->value(), 0);
        // A version that survived the wipe would show up on this new change of p1.
        await(m_db->enqueue(change(u"update"_s, u"p1"_s)));
        QCOMPARE(await(m_db->pendingOps()).first().acceptedVersion, std::nullopt);
        QCOMPARE(await(m_db->getKv(u"server_url"_s)), std::optional(u"https://corvanel.example"_s));
        QCOMPARE(await(m_db->getKv(u"theme"_s)), std::optional(u"dark"_s));
        for (const QString &key : removed)
            QCOMPARE(await(m_db->getKv(key)), std::nullopt);
        QCOMPARE(await(m_db->getEntity(u"p1"_s)), std::nullopt);
        await(m_db->setKv(u"theme"_s, std::nullopt));
        QCOMPARE(await(m_db->getKv(u"theme"_s)), std::nullopt);
    }

    void callsRunInTheOrderMade()
    {
        // Not awaited: each call is queued when made.
        for (int i = 1; i <= 20; ++i)
            m_db->setKv(u"n"_s, QString::number(i));
        // Reading 20 shows that no earlier write landed after the last one and that the read
        // waited for them all, even though the tasks returned by setKv() were dropped.
        QCOMPARE(await(m_db->getKv(u"n"_s)), std::optional(u"20"_s));
    }

    void unreadableRowsFailWithoutCrashing()
    {
        insertFixture();
        // Damages two rows in different ways: p2 holds valid JSON that is not an object, while p4
        // holds an object that lacks the keys of a post.
        rawSql(m_db->filePath(), {u"UPDATE entities SET json = '[1, 2]' WHERE id = 'p2'"_s,
                                  u"UPDATE entities SET json = '{\"id\": \"p4\"}' WHERE id = 'p4'"_s});

        try {
            await(m_db->getEntity(u"p2"_s));
            QFAIL("a list was read as a post");
        } catch (const CacheError &e) {
            QVERIFY2(e.message().contains(u"p2"_s), qPrintable(e.message()));
        }

        // One unreadable row fails the whole result rather than being left out, so the watch has
        // no value, and its error names the row to look for.
        const auto json = m_db->watchPosts({.clientId = u"c1"_s});
        QSignalSpy jsonFailed(json.get(), &WatchBase::failed);
        QVERIFY(jsonFailed.wait(5000));
        QVERIFY(!json->hasValue());
        QVERIFY(json->error().contains(u"p2"_s));

        // An object that is not a post fails a watch of posts with the key that is wrong.
        const auto records = m_db->watchPosts<Post>({.after = hour(12)});
        // Starting at 12:00 selects p4 alone, so the damaged p2 cannot be the cause of this
        // failure.
        QSignalSpy recordFailed(records.get(), &WatchBase::failed);
        QVERIFY(recordFailed.wait(5000));
        QVERIFY2(records->error().contains(u"client_id"_s), qPrintable(records->error()));

        // The watch recovers once the row is gone.
        QCOMPARE(after(*json, [&] { await(m_db->deleteEntity(u"post"_s, u"p2"_s)); })
                     .value_or(QList<QJsonObject>{})
                     .size(),
                 3);
        // The three rows were p1, p5 and p4; the bare p4 is fine here because this watch reads
        // plain objects. A good result must also clear the earlier error.
        QVERIFY(json->error().isEmpty());
    }

    void unopenableCacheFailsEveryCall()
    {
        // A file where the folder should be.
        const QString blocker = m_dir->filePath(u"blocker"_s);
        // With a plain file at this path, no folder can be made beneath it. Constructing AppDb
        // still succeeds, and the failure comes with the calls.
        QFile file(blocker);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        AppDb db(blocker + u"/cache"_s, m_clock);

        // The second attempt shows that a failed open is reported again, and does not leave later
        // calls hanging or seemingly successful.
        for (int attempt = 0; attempt < 2; ++attempt) {
            try {
                await(db.getKv(u"server_url"_s));
                QFAIL("read from a cache that cannot exist");
            } catch (const CacheError &e) {
                QVERIFY(!e.message().isEmpty());
            }
        }
        // A watch has no caller to throw to, so the same failure arrives as a signal.
        const auto watch = db.watchPendingCount();
        QSignalSpy failed(watch.get(), &WatchBase::failed);
        QVERIFY(failed.wait(5000));
        QVERIFY(!watch->hasValue());
    }

    void fileSchemaAndReopening()
    {
        m_db.reset();
        // The default constructor takes its folder from this variable. It is unset again straight
        // after construction so that it cannot leak into other tests.
        qputenv("CORVANEL_CACHE_DIR", m_dir->filePath(u"from-env"_s).toUtf8());
        m_db = std::make_unique<AppDb>();
        qunsetenv("CORVANEL_CACHE_DIR");
        QCOMPARE(m_db->filePath(), m_dir->filePath(u"from-env/tamvo_cache.sqlite"_s));
        insertFixture();
        await(m_db->setKv(u"theme"_s, u"light"_s));
        // Closing must come before the folder is listed: SQLite's side files, such as a -wal or
        // journal file, may exist while a connection is open and would appear in the list.
        m_db.reset();
        // Closed cleanly: nothing but the cache file is left in the user's folder.
        QCOMPARE(QDir(m_dir->filePath(u"from-env"_s)).entryList(QDir::Files),
                 QStringList{u"tamvo_cache.sqlite"_s});

        QStringList found;
        rawSql(m_dir->filePath(u"from-env/tamvo_cache.sqlite"_s),
               {u"PRAGMA user_version"_s,
                u"SELECT name FROM sqlite_master WHERE name LIKE 'ix_%' ORDER BY name"_s,
                u"PRAGMA temp_store_directory"_s},
               &found);
        // The flat list holds the schema version, the two index names in alphabetical order and
        // the temporary folder. SQLite keeps temp_store_directory for the whole process, which is
        // how this second connection can see the value AppDb set.
        QCOMPARE(found,
                 (QStringList{u"2"_s, u"ix_entities_kind_client_sort"_s, u"ix_entities_kind_status_sort"_s,
                              QDir::toNativeSeparators(QDir::tempPath())}));

        m_db = std::make_unique<AppDb>(m_dir->filePath(u"from-env"_s), m_clock);
        QCOMPARE(await(m_db->getKv(u"theme"_s)), std::optional(u"light"_s));
        QCOMPARE(await(m_db->postIdsInWindow(hour(0), hour(23))).size(), 5);
    }

    // A cache written by the program before changes had ids: its queued changes keep their order and
    // content and each gets an id of its own; nothing is accepted yet. A cache of a newer program is
    // not touched.
    void migratesFromTheFirstVersion()
    {
        // The file must be closed and removed before an older one can be built in its place under
        // the same name.
        m_db.reset();
        const QString file = m_dir->filePath(u"tamvo_cache.sqlite"_s);
        QFile::remove(file);
        // Builds a version 1 cache by hand: its outbox has no column for change ids. The two
        // queued rows get ascending numbers from AUTOINCREMENT, and user_version = 1 marks the
        // file as needing the upgrade.
        rawSql(
            file,
            {u"CREATE TABLE entities (kind TEXT NOT NULL, id TEXT NOT NULL, client_id TEXT, sort_at INTEGER,"
             " status TEXT, json TEXT NOT NULL, PRIMARY KEY (kind, id))"_s,
             u"CREATE INDEX ix_entities_kind_client_sort ON entities (kind, client_id, sort_at)"_s,
             u"CREATE INDEX ix_entities_kind_status_sort ON entities (kind, status, sort_at)"_s,
             u"CREATE TABLE outbox (seq INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, op TEXT NOT NULL,"
             " post_id TEXT NOT NULL, payload TEXT NOT NULL, created_at INTEGER NOT NULL,"
             " attempts INTEGER NOT NULL DEFAULT 0)"_s,
             u"CREATE TABLE kv (key TEXT NOT NULL PRIMARY KEY, value TEXT NOT NULL)"_s,
             u"INSERT INTO outbox (op, post_id, payload, created_at, attempts) VALUES"
             " ('create', 'p1', '{\"base_version\":1}', 1000, 0),"
             " ('update', 'p1', '{\"base_version\":1,\"body\":{\"caption\":\"b\"}}', 2000, 3)"_s,
             u"INSERT INTO kv (key, value) VALUES ('theme', 'dark')"_s, u"PRAGMA user_version = 1"_s});

        m_db = std::make_unique<AppDb>(m_dir->path(), m_clock);
        const QList<OutboxData> ops = await(m_db->pendingOps());
        QCOMPARE(ops.size(), 2);
        QCOMPARE(ops[0].op, u"create"_s);
        QCOMPARE(ops[1].payload, u"{\"base_version\":1,\"body\":{\"caption\":\"b\"}}"_s);
        QCOMPARE(ops[1].createdAt, 2000);
        QCOMPARE(ops[1].attempts, 3);
        // Ids made during the upgrade differ from run to run, so the test checks their form, 32
        // lower-case hexadecimal digits, and that the two are different.
        const QRegularExpression id(u"^[0-9a-f]{32}$"_s);
        QVERIFY2(id.match(ops[0].changeId).hasMatch(), qPrintable(ops[0].changeId));
        QVERIFY2(id.match(ops[1].changeId).hasMatch(), qPrintable(ops[1].changeId));
        QVERIFY(ops[0].changeId != ops[1].changeId);
        QCOMPARE(ops[0].acceptedVersion, std::nullopt);
        QCOMPARE(await(m_db->getKv(u"theme"_s)), std::optional(u"dark"_s));
        // Shows that the upgraded file can also remember accepted versions: after the create is
        // accepted as version 1, the update behind it carries that version.
        await(m_db->acceptOp(ops[0].seq, u"p1"_s, 1));
        QCOMPARE(await(m_db->pendingOps()).first().acceptedVersion, std::optional(1));
        // Closes the database so that the version is read from a file no longer in use.
        m_db.reset();
        QStringList version;
        rawSql(file, {u"PRAGMA user_version"_s}, &version);
        QCOMPARE(version, QStringList{u"2"_s});

        // One above the version this program writes. Opening must fail with a message that gives
        // the number found.
        rawSql(file, {u"PRAGMA user_version = 3"_s});
        m_db = std::make_unique<AppDb>(m_dir->path(), m_clock);
        try {
            await(m_db->getKv(u"theme"_s));
            QFAIL("a cache of a newer program was opened");
        } catch (const CacheError &e) {
            QVERIFY2(e.message().contains(u"schema version 3"_s), qPrintable(e.message()));
        }
    }
};

// Runs the tests under QCoreApplication, which supplies the event handling that await() and the
// signals need without a display. The moc include is required because the Q_OBJECT class is
// defined in a .cpp file.
QTEST_GUILESS_MAIN(TestAppDb)
#include "tst_app_db.moc"
