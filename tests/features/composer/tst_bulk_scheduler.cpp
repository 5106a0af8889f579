// The bulk scheduler: the slots of the picked files and the run that makes a scheduled post of each
// uploaded file, with real uploads against a scripted server and the posts queued in the outbox.
#include "composer_world.h"

#include "features/composer/bulk/bulk_scheduler.h"
#include "support/scripted_server.h"

#include <QFile>
#include <QJsonArray>

using namespace Qt::StringLiterals;
using namespace corvanel;
using namespace corvanel::test;

namespace {

const QString uploadPath = u"/api/clients/c1/media"_s;

// 10:00 in London (which keeps UTC in March) on Wednesday 4 March 2026.
QDateTime tenInTheMorning()
{
    return QDateTime(QDate(2026, 3, 4), QTime(10, 0), QTimeZone::utc());
}

QString iso(int day, int hour)
{
    return Timestamp(QDateTime(QDate(2026, 3, day), QTime(hour, 0), QTimeZone::utc())).toIso();
}

QList<QUrl> writeFiles(const QTemporaryDir &dir, const QStringList &names)
{
    QList<QUrl> urls;
    for (const QString &name : names) {
        QFile file(dir.filePath(name));
        if (!file.open(QIODevice::WriteOnly) || file.write(QByteArray(1024, 'x')) != 1024)
            qWarning("Could not write the test file");
        urls.append(QUrl::fromLocalFile(file.fileName()));
    }
    return urls;
}

QJsonObject uploadedItem(const QString &id, const QString &kind)
{
    return QJsonObject{{u"id"_s, id},         {u"client_id"_s, u"c1"_s},           {u"kind"_s, kind},
                       {u"filename"_s, id},   {u"storage_key"_s, u"media/"_s + id}, {u"thumb_key"_s, QJsonValue()},
                       {u"width"_s, 100},     {u"height"_s, 100}};
}

QStringList isoTexts(const QList<Timestamp> &slots)
{
    QStringList texts;
    for (const Timestamp &slot : slots)
        texts.append(slot.toIso());
    return texts;
}

QStringList slotTexts(const BulkScheduler &bulk)
{
    QStringList texts;
    for (const BulkFileRow &row : bulk.files()->rows<BulkFileRow>())
        texts.append(row.slotText);
    return texts;
}

Post scheduledPost(const QString &id, const QString &clientId, const QString &when)
{
    Post post;
    post.id = id;
    post.clientId = clientId;
    post.status = u"scheduled"_s;
    post.scheduledAt = Timestamp::parse(when);
    return post;
}

// The create bodies queued in the outbox, in order.
QList<QJsonObject> createdBodies(World &world)
{
    QList<QJsonObject> bodies;
    for (const OutboxData &row : world.outbox()) {
        if (row.op == u"create")
            bodies.append(QJsonDocument::fromJson(row.payload.toUtf8()).object().value(u"body"_s).toObject());
    }
    return bodies;
}

std::unique_ptr<BulkScheduler> openOn(World &world, const QString &clientId)
{
    world.clock.setNow(tenInTheMorning());
    world.seed();
    auto bulk = std::make_unique<BulkScheduler>(*world.state);
    bulk->open(clientId);
    return bulk;
}

// Picks the files and waits for their slots.
void pick(BulkScheduler &bulk, const QList<QUrl> &files)
{
    bulk.addFiles(files);
    finish(bulk.computeSlots()).result();
}

} // namespace

class BulkSchedulerTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Consecutive files take consecutive free posting times, skipping those other posts hold; every
    // pick works the whole list out again; a client without posting times has no slot at all.
    void slots_data()
    {
        QTest::addColumn<QString>("clientId");
        QTest::addColumn<QStringList>("taken");
        QTest::addColumn<int>("firstPick");
        QTest::addColumn<QStringList>("firstSlots");
        QTest::addColumn<QStringList>("takenBetween");
        QTest::addColumn<int>("secondPick");
        QTest::addColumn<QStringList>("finalSlots");
        QTest::addColumn<QStringList>("finalTexts");

        QTest::newRow("three files at 10:00 with 09:00 and 17:00")
            << u"c1"_s << QStringList() << 3 << QStringList{iso(4, 17), iso(5, 9), iso(5, 17)} << QStringList() << 0
            << QStringList{iso(4, 17), iso(5, 9), iso(5, 17)}
            << QStringList{u"Today, 17:00"_s, u"Tomorrow, 09:00"_s, u"Tomorrow, 17:00"_s};
        QTest::newRow("a time another post holds is skipped")
            << u"c1"_s << QStringList{iso(5, 9)} << 2 << QStringList{iso(4, 17), iso(5, 17)} << QStringList() << 0
            << QStringList{iso(4, 17), iso(5, 17)} << QStringList{u"Today, 17:00"_s, u"Tomorrow, 17:00"_s};
        // A post scheduled after the first pick moves every slot: the list is worked out from the start.
        QTest::newRow("more files later, all slots again")
            << u"c1"_s << QStringList() << 2 << QStringList{iso(4, 17), iso(5, 9)} << QStringList{iso(4, 17)} << 2
            << QStringList{iso(5, 9), iso(5, 17), iso(6, 9), iso(6, 17)}
            << QStringList{u"Tomorrow, 09:00"_s, u"Tomorrow, 17:00"_s, u"Fri 6 Mar, 09:00"_s, u"Fri 6 Mar, 17:00"_s};
        QTest::newRow("no posting times") << u"c2"_s << QStringList() << 2 << QStringList() << QStringList() << 0
                                          << QStringList() << QStringList{u"No slot"_s, u"No slot"_s};
    }

    void slots()
    {
        QFETCH(QString, clientId);
        QFETCH(QStringList, taken);
        QFETCH(int, firstPick);
        QFETCH(QStringList, firstSlots);
        QFETCH(QStringList, takenBetween);
        QFETCH(int, secondPick);
        QFETCH(QStringList, finalSlots);
        QFETCH(QStringList, finalTexts);

        ScriptedServer server;
        World world(server.url());
        auto bulk = openOn(world, clientId);
        int n = 0;
        for (const QString &when : taken)
            world.storePost(scheduledPost(u"t"_s + QString::number(n++), clientId, when));
        // The uploads never answer while the test looks: slots do not wait for them.
        for (int i = 0; i < firstPick + secondPick; ++i)
            server.enqueue(ScriptedServer::Answer{QByteArray(), {}, 0, true});

        QStringList names;
        for (int i = 0; i < firstPick; ++i)
            names.append(u"first"_s + QString::number(i) + u".jpg"_s);
        pick(*bulk, writeFiles(world.dir, names));
        QCOMPARE(isoTexts(bulk->slots()), firstSlots);

        for (const QString &when : takenBetween)
            world.storePost(scheduledPost(u"t"_s + QString::number(n++), clientId, when));
        if (secondPick > 0) {
            names.clear();
            for (int i = 0; i < secondPick; ++i)
                names.append(u"second"_s + QString::number(i) + u".jpg"_s);
            pick(*bulk, writeFiles(world.dir, names));
        }
        QCOMPARE(isoTexts(bulk->slots()), finalSlots);
        QCOMPARE(slotTexts(*bulk), finalTexts);
        QCOMPARE(bulk->footerText(), QString::number(finalTexts.size()) + u" posts · times in "_s
                                         + (clientId == u"c1"_s ? u"London"_s : u"New York"_s));
        QCOMPARE(bulk->noPostingTimesText().isEmpty(), clientId == u"c1"_s);
    }

    // Every uploaded file becomes a scheduled post on its own slot, in order, with the formats that
    // suit its medium; a failed upload makes no post and leaves its slot unused; a running upload is
    // waited for.
    void run_data()
    {
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QStringList>("kinds");   // the server's kind per file; empty: refused
        QTest::addColumn<QStringList>("accounts"); // the accounts left selected
        QTest::addColumn<QStringList>("slots");
        QTest::addColumn<QList<QJsonArray>>("targets");
        QTest::addColumn<bool>("closeDuringRun");

        const QJsonObject reel{{u"ig_format"_s, u"reel"_s}};
        const QJsonObject feed{{u"ig_format"_s, u"feed"_s}};
        QTest::newRow("Instagram video and photo, X without options")
            << QStringList{u"clip.mp4"_s, u"photo.jpg"_s} << QStringList{u"video"_s, u"image"_s}
            << QStringList{u"ig1"_s, u"x1"_s} << QStringList{iso(4, 17), iso(5, 9)}
            << QList<QJsonArray>{QJsonArray{reel, QJsonObject()}, QJsonArray{feed, QJsonObject()}} << false;
        // Leaving the sheet does not stop the run; it only stops telling the sheet.
        QTest::newRow("the sheet closed while it runs")
            << QStringList{u"clip.mov"_s, u"photo.png"_s} << QStringList{u"video"_s, u"image"_s}
            << QStringList{u"ig2"_s} << QStringList{iso(4, 17), iso(5, 9)}
            << QList<QJsonArray>{QJsonArray{reel}, QJsonArray{feed}} << true;
        QTest::newRow("the second of three failed")
            << QStringList{u"a.jpg"_s, u"b.jpg"_s, u"c.jpg"_s} << QStringList{u"image"_s, QString(), u"image"_s}
            << QStringList{u"x1"_s} << QStringList{iso(4, 17), iso(5, 17)}
            << QList<QJsonArray>{QJsonArray{QJsonObject()}, QJsonArray{QJsonObject()}} << false;
    }

    void run()
    {
        QFETCH(QStringList, files);
        QFETCH(QStringList, kinds);
        QFETCH(QStringList, accounts);
        QFETCH(QStringList, slots);
        QFETCH(QList<QJsonArray>, targets);
        QFETCH(bool, closeDuringRun);

        ScriptedServer server;
        World world(server.url());
        auto bulk = openOn(world, u"c1"_s);
        QCOMPARE(bulk->selectedAccounts(), (QStringList{u"ig1"_s, u"ig2"_s, u"x1"_s, u"x2"_s}));
        const QStringList all = bulk->selectedAccounts();
        for (const QString &id : all) {
            if (!accounts.contains(id))
                bulk->toggleAccount(id);
        }
        QCOMPARE(bulk->selectedAccounts(), accounts);
        bulk->setCaption(u"Spring collection"_s);

        // One file after the other, so that each answer is the one of its file; the last still
        // uploads when scheduling starts, and is tried again after a temporary failure.
        for (qsizetype i = 0; i < files.size(); ++i) {
            const bool last = i == files.size() - 1;
            if (last)
                server.enqueue(503, R"({"error":{"code":"busy","message":"Busy."}})", uploadPath);
            const QByteArray answer =
                kinds.at(i).isEmpty()
                    ? ScriptedServer::response(413, R"({"error":{"code":"too_large","message":"Too large."}})")
                    : ScriptedServer::response(
                          201, QJsonDocument(uploadedItem(u"m"_s + QString::number(i), kinds.at(i))).toJson());
            server.enqueue(ScriptedServer::Answer{answer, uploadPath, last ? 300 : 0});
            pick(*bulk, writeFiles(world.dir, {files.at(i)}));
            if (!last)
                QTRY_VERIFY(bulk->files()->at<BulkFileRow>(int(i)).uploadState != u"uploading"_s);
        }
        QCOMPARE(bulk->files()->at<BulkFileRow>(int(files.size() - 1)).uploadState, u"uploading"_s);
        // The posts wait in the outbox: the server takes them but never answers while the test looks.
        for (int i = 0; i < slots.size(); ++i)
            server.enqueue(ScriptedServer::Answer{QByteArray(), u"/api/posts"_s, 0, true});

        QSignalSpy finished(bulk.get(), &BulkScheduler::finished);
        QSignalSpy notices(bulk.get(), &BulkScheduler::notice);
        bulk->schedule();
        QVERIFY(bulk->isScheduling());
        QCOMPARE(bulk->buttonLabel(), u"Scheduling 0/"_s + QString::number(files.size()));
        if (closeDuringRun) {
            bulk->close();
            QTRY_COMPARE(createdBodies(world).size(), slots.size());
            QTRY_VERIFY(world.state->uploads()->tasks().isEmpty());
            QCOMPARE(finished.count(), 0);
        } else {
            QVERIFY(finished.wait(5000));
            QCOMPARE(finished.first().at(0).toString(),
                     u"Scheduled "_s + QString::number(slots.size()) + u" posts for Bloom"_s);
            QCOMPARE(bulk->created(), int(slots.size()));
        }
        QCOMPARE(notices.count(), 0);

        const QList<QJsonObject> bodies = createdBodies(world);
        QCOMPARE(bodies.size(), slots.size());
        for (qsizetype i = 0; i < bodies.size(); ++i) {
            const QJsonObject &body = bodies.at(i);
            QCOMPARE(body.value(u"action"_s).toString(), u"schedule"_s);
            QCOMPARE(body.value(u"scheduled_at"_s).toString(), slots.at(i));
            QCOMPARE(body.value(u"caption"_s).toString(), u"Spring collection"_s);
            QCOMPARE(body.value(u"timezone"_s).toString(), u"Europe/London"_s);
            const QJsonArray sentTargets = body.value(u"targets"_s).toArray();
            QCOMPARE(sentTargets.size(), accounts.size());
            QJsonArray options;
            for (qsizetype t = 0; t < sentTargets.size(); ++t) {
                QCOMPARE(sentTargets.at(t)[u"account_id"_s].toString(), accounts.at(t));
                options.append(sentTargets.at(t)[u"options"_s].toObject());
            }
            QCOMPARE(options, targets.at(i));
            const QJsonArray media = body.value(u"media"_s).toArray();
            QCOMPARE(media.size(), 1);
            QCOMPARE(media.at(0)[u"crop"_s].toString(), u"4:5"_s);
            QCOMPARE(media.at(0)[u"position"_s].toInt(), 0);
        }
        // The posts are in the cache at once, on their slots.
        QList<std::optional<Timestamp>> cached;
        for (const QJsonObject &body : bodies)
            cached.append(world.cachedPost(body.value(u"id"_s).toString()).value_or(Post()).scheduledAt);
        for (qsizetype i = 0; i < cached.size(); ++i)
            QCOMPARE(cached.at(i).value_or(Timestamp()).toIso(), slots.at(i));
        // The run let its uploads go.
        QVERIFY(world.state->uploads()->tasks().isEmpty());
        // The post waiting for its answer gets none: the drain stops as it does offline.
        server.closeOpen();
    }

    // Scheduling pressed before the slots of the last pick are worked out waits for them rather than
    // finding too few.
    void scheduleRightAfterAPick()
    {
        ScriptedServer server;
        World world(server.url());
        auto bulk = openOn(world, u"c1"_s);
        server.enqueueJson(201, uploadedItem(u"m0"_s, u"image"_s), uploadPath);
        server.enqueue(ScriptedServer::Answer{QByteArray(), u"/api/posts"_s, 0, true});
        bulk->addFiles(writeFiles(world.dir, {u"one.jpg"_s}));
        QVERIFY(bulk->slots().isEmpty());

        QSignalSpy notices(bulk.get(), &BulkScheduler::notice);
        QSignalSpy finished(bulk.get(), &BulkScheduler::finished);
        bulk->schedule();
        QVERIFY(finished.wait(5000));
        QCOMPARE(notices.count(), 0);
        const QList<QJsonObject> bodies = createdBodies(world);
        QCOMPARE(bodies.size(), 1);
        QCOMPARE(bodies.first().value(u"scheduled_at"_s).toString(), iso(4, 17));
        server.closeOpen();
    }

    // Without an account or with too few slots nothing is created, and the sheet stays as it was.
    void refusals_data()
    {
        QTest::addColumn<QString>("clientId");
        QTest::addColumn<bool>("deselectAll");
        QTest::addColumn<QString>("message");

        QTest::newRow("no account") << u"c1"_s << true << u"Choose at least one account."_s;
        QTest::newRow("no posting times") << u"c2"_s << false
                                          << u"Not enough free slots. Add posting times for Cedar."_s;
    }

    void refusals()
    {
        QFETCH(QString, clientId);
        QFETCH(bool, deselectAll);
        QFETCH(QString, message);

        ScriptedServer server;
        World world(server.url());
        auto bulk = openOn(world, clientId);
        if (clientId == u"c2"_s) {
            // Cedar gets an account of its own, so that only the slots are missing.
            const Account account = makeAccount(u"y1"_s, u"c2"_s, u"x"_s, u"y"_s);
            finish(world.db.upsertAll({CachedEntity{u"account"_s, account.id, account.clientId, {}, {}, account.toJson()}}))
                .result();
            QTRY_VERIFY(world.state->accountById(u"y1"_s).has_value());
            bulk->toggleAccount(u"y1"_s);
        }
        if (deselectAll) {
            const QStringList all = bulk->selectedAccounts();
            for (const QString &id : all)
                bulk->toggleAccount(id);
        }
        QVERIFY(bulk->selectedAccounts().isEmpty() == deselectAll);
        server.enqueue(ScriptedServer::Answer{QByteArray(), {}, 0, true});
        QCOMPARE(bulk->footerText(), u"Pick files to fill "_s + (clientId == u"c1"_s ? u"Bloom"_s : u"Cedar"_s)
                                         + u"'s queue"_s);
        pick(*bulk, writeFiles(world.dir, {u"one.jpg"_s}));

        QSignalSpy notices(bulk.get(), &BulkScheduler::notice);
        QSignalSpy finished(bulk.get(), &BulkScheduler::finished);
        finish(bulk->scheduleAsync()).result();
        QCOMPARE(notices.count(), 1);
        QCOMPARE(notices.first().at(0).toString(), message);
        QCOMPARE(notices.first().at(1).toBool(), true);
        QVERIFY(!bulk->isScheduling());
        QCOMPARE(bulk->buttonLabel(), u"Schedule 1"_s);
        QCOMPARE(finished.count(), 0);
        QVERIFY(world.outbox().isEmpty());
    }
};

QTEST_GUILESS_MAIN(BulkSchedulerTest)
#include "tst_bulk_scheduler.moc"
