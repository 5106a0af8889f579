// What leaves the composer: the post (through the repository's outbox, so without a server), the
// server's check of the post being written, and the uploads of the media strip.
#include "composer_world.h"

#include "support/scripted_server.h"

#include <QFile>
#include <QPointer>
#include <QJsonArray>

using namespace Qt::StringLiterals;
using namespace corvanel;
using namespace corvanel::test;

namespace {

// One outbox row cut down to what the tests compare: the operation's name and the "body" object
// inside its payload. Other parts of the payload are dropped.
struct Op
{
    QString op;
    QJsonObject body;
};

// Keeps the order of the outbox, which the callers rely on when they read first() as the create or
// update and last() as the change that follows it. A payload that does not parse, or has no "body"
// object, gives an empty body, so a later comparison of its fields fails instead of the parsing.
QList<Op> queuedOps(World &world)
{
    QList<Op> ops;
    for (const OutboxData &row : world.outbox()) {
        const QJsonObject payload = QJsonDocument::fromJson(row.payload.toUtf8()).object();
        ops.append(Op{row.op, payload.value(u"body"_s).toObject()});
    }
    return ops;
}

QStringList opNames(const QList<Op> &ops)
{
    QStringList names;
    for (const Op &op : ops)
        names.append(op.op);
    return names;
}

// A preview answer for one target, x1. "ok" follows from the issue list being empty, so even a
// non-blocking issue makes it false. The cost appears twice, as the total and as the target's
// share, which agree because there is one target. The character count stays 5 whatever caption is
// being checked.
QJsonObject previewReply(const QString &handle, const QJsonArray &issues, double cost)
{
    return QJsonObject{
        {u"ok"_s, issues.isEmpty()},
        {u"confirmation"_s, u"Posting to @"_s + handle + u" on X"_s},
        {u"estimated_cost_usd"_s, cost},
        {u"targets"_s, QJsonArray{QJsonObject{{u"account_id"_s, u"x1"_s},
                                              {u"platform"_s, u"x"_s},
                                              {u"handle"_s, handle},
                                              {u"char_count"_s, 5},
                                              {u"char_limit"_s, 280},
                                              {u"estimated_cost_usd"_s, cost},
                                              {u"issues"_s, issues}}}},
    };
}

QJsonObject issue(const QString &message, bool blocking)
{
    return QJsonObject{{u"message"_s, message}, {u"blocking"_s, blocking}};
}

// The content is 2048 bytes of 'x', so only the name's extension tells one kind of file from
// another. A failed write gives a warning and the path is returned all the same. The file lives as
// long as the caller's temporary folder.
QString writeFile(const QTemporaryDir &dir, const QString &name)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(QByteArray(2048, 'x')) != 2048)
        qWarning("Could not write the test file");
    return path;
}

// The server's description of a stored upload. The kind is "image" whatever was sent, and the id
// doubles as file name, so a test can tell from mediaId which answer reached which tile.
QJsonObject uploadedItem(const QString &id)
{
    return QJsonObject{{u"id"_s, id},           {u"client_id"_s, u"c1"_s},      {u"kind"_s, u"image"_s},
                       {u"filename"_s, id},     {u"storage_key"_s, u"media/"_s + id}, {u"thumb_key"_s, QJsonValue()},
                       {u"width"_s, 100},       {u"height"_s, 100}};
}

// The seeded world's first client selected and the composer open on its one X account (@b) alone.
std::unique_ptr<Composer> openOnOneXAccount(World &world)
{
    // The client must exist before it can be selected, and the composer opens for the selected
    // client with its accounts already chosen. Toggling therefore turns these three off and leaves
    // x1.
    world.seed();
    world.selectClient(u"c1"_s);
    auto composer = world.open();
    for (const QString &id : {u"ig1"_s, u"ig2"_s, u"x2"_s})
        composer->toggleAccount(id);
    return composer;
}

} // namespace

class ComposerSubmitTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Each row pairs a choice of time with the action and time the queued post must carry. In the
    // last row the asDraft argument wins over When::Queue: the action is "draft" and no time is
    // sent. The empty QString() stands for that, since toString() on a missing or null JSON value
    // also compares equal to it.
    void newPostByMode_data()
    {
        QTest::addColumn<Composer::When>("when");
        QTest::addColumn<bool>("asDraft");
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("scheduledAt");
        QTest::addColumn<QString>("doneWord");

        // The repository takes the client's next free slot (17:00 London) for the queue itself.
        QTest::newRow("queue") << Composer::When::Queue << false << u"schedule"_s << u"2026-03-04T17:00:00.000Z"_s
                               << u"Scheduled"_s;
        QTest::newRow("pick") << Composer::When::Pick << false << u"schedule"_s << u"2026-03-05T09:00:00.000Z"_s
                              << u"Scheduled"_s;
        QTest::newRow("now") << Composer::When::Now << false << u"publish_now"_s << u"2026-03-04T14:07:00.000Z"_s
                             << u"Publishing"_s;
        QTest::newRow("the header's Draft while queueing")
            << Composer::When::Queue << true << u"draft"_s << QString() << u"Saved"_s;
    }

    // Follows a new post from its edits, through the stored draft, to a single outbox row, then
    // checks that the composer has cleaned up after itself.
    void newPostByMode()
    {
        QFETCH(Composer::When, when);
        QFETCH(bool, asDraft);
        QFETCH(QString, action);
        QFETCH(QString, scheduledAt);
        QFETCH(QString, doneWord);

        World world;
        world.seed();
        world.selectClient(u"c1"_s);
        auto composer = world.open();
        // Turning off ig2 and x2 leaves one account of each platform, ig1 and x1, which are the
        // two targets expected below in that order.
        for (const QString &id : {u"ig2"_s, u"x2"_s})
            composer->toggleAccount(id);
        composer->setCaption(u"Fresh flowers"_s);
        composer->setIgFormat(u"ig1"_s, u"story"_s);
        composer->addLibraryItems(QList<MediaItem>{makeItem(u"m1"_s)});
        composer->setWhen(when);
        if (when == Composer::When::Pick)
            composer->pickTime(QDateTime(QDate(2026, 3, 5), QTime(9, 0), QTimeZone::utc()));
        // Saving happens after a pause, so the signal cannot have fired during the edits above and
        // a spy created here still catches it. Waiting for it matters: the later check that the
        // draft is gone would prove nothing if none had been stored.
        QSignalSpy saved(composer.get(), &Composer::draftSaved);
        QVERIFY(saved.wait(2000));
        QVERIFY(world.storedDraft());

        // Created before the submission so that the request to close is counted whether it comes
        // during the submission or after it.
        QSignalSpy closing(composer.get(), &Composer::closeRequested);
        const auto outcome = finish(composer->submitAsync(asDraft));
        // A true value does not show that a post was sent: issuesStopAllButDrafts gets the same
        // value when nothing is queued. The outbox below is what proves it.
        QVERIFY(outcome.value);

        const QList<Op> ops = queuedOps(world);
        // Exactly one row is expected. The action and time travel inside the create, unlike an
        // edited post, which needs a second operation to change its schedule.
        QCOMPARE(opNames(ops), QStringList{u"create"_s});
        const QJsonObject body = ops.first().body;
        QCOMPARE(body.value(u"action"_s).toString(), action);
        QCOMPARE(body.value(u"scheduled_at"_s).toString(), scheduledAt);
        QCOMPARE(body.value(u"caption"_s).toString(), u"Fresh flowers"_s);
        QCOMPARE(body.value(u"timezone"_s).toString(), u"Europe/London"_s);
        const QJsonArray targets = body.value(u"targets"_s).toArray();
        QCOMPARE(targets.size(), 2);
        QCOMPARE(targets.at(0)[u"account_id"_s].toString(), u"ig1"_s);
        // The story format was set for ig1 alone, so it must appear in that target's options. The
        // extra parentheses keep the commas in the braces from splitting the macro's arguments.
        QCOMPARE(targets.at(0)[u"options"_s].toObject(), (QJsonObject{{u"ig_format"_s, u"story"_s}}));
        QCOMPARE(targets.at(1)[u"account_id"_s].toString(), u"x1"_s);
        QCOMPARE(body.value(u"media"_s).toArray().size(), 1);

        QVERIFY(!world.storedDraft());
        QVERIFY(composer->isDone());
        QVERIFY(!composer->isBusy());
        QCOMPARE(composer->doneWord(), doneWord);
        // The request to close may come some time after the submission has finished, hence the
        // retrying comparison.
        QTRY_COMPARE(closing.count(), 1);
    }

    // The update comes first in each row, and a second operation follows only when the choice
    // calls for one. A scheduled post given a new time needs just the update, which carries the
    // time. A draft or failed post also needs "schedule". Choosing Draft for a scheduled post adds
    // "unschedule", while choosing it for a draft adds nothing.
    void editedPostSequence_data()
    {
        QTest::addColumn<QString>("status");
        QTest::addColumn<Composer::When>("when");
        QTest::addColumn<QStringList>("ops");
        QTest::addColumn<QString>("updateTime");
        QTest::addColumn<QString>("scheduleTime");
        QTest::addColumn<QString>("statusAfter");

        const QString picked = u"2026-03-06T12:00:00.000Z"_s;
        const QString slot = u"2026-03-04T17:00:00.000Z"_s;
        const QStringList update{u"update"_s};
        QTest::newRow("scheduled, new time") << u"scheduled"_s << Composer::When::Pick << update << picked
                                             << QString() << u"scheduled"_s;
        // Queueing a post that is already scheduled sends no time and no second operation, and the
        // post stays scheduled.
        QTest::newRow("scheduled, queue") << u"scheduled"_s << Composer::When::Queue << update << QString()
                                          << QString() << u"scheduled"_s;
        // The update carries no time here. The free slot, 17:00, goes out with the "schedule" that
        // follows it.
        QTest::newRow("draft, queue") << u"draft"_s << Composer::When::Queue
                                      << QStringList{u"update"_s, u"schedule"_s} << QString() << slot
                                      << u"scheduled"_s;
        // The picked time is sent twice, in the update and again in the "schedule" that brings the
        // failed post back.
        QTest::newRow("failed, new time") << u"failed"_s << Composer::When::Pick
                                          << QStringList{u"update"_s, u"schedule"_s} << picked << picked
                                          << u"scheduled"_s;
        QTest::newRow("scheduled, draft") << u"scheduled"_s << Composer::When::Draft
                                          << QStringList{u"update"_s, u"unschedule"_s} << QString() << QString()
                                          << u"draft"_s;
        QTest::newRow("draft, draft") << u"draft"_s << Composer::When::Draft << update << QString() << QString()
                                      << u"draft"_s;
        // The cached copy is expected to read "scheduled" after "publish_now", just as it does
        // after "schedule".
        QTest::newRow("draft, now") << u"draft"_s << Composer::When::Now
                                    << QStringList{u"update"_s, u"publish_now"_s} << QString() << QString()
                                    << u"scheduled"_s;
        QTest::newRow("scheduled, now") << u"scheduled"_s << Composer::When::Now
                                        << QStringList{u"update"_s, u"publish_now"_s} << QString() << QString()
                                        << u"scheduled"_s;
    }

    // Opens a stored post that also has an unsent edit, changes it, submits it, and compares the
    // queued operations and the cached copy with the row.
    void editedPostSequence()
    {
        QFETCH(QString, status);
        QFETCH(Composer::When, when);
        QFETCH(QStringList, ops);
        QFETCH(QString, updateTime);
        QFETCH(QString, scheduleTime);
        QFETCH(QString, statusAfter);

        World world;
        world.seed();
        Post post;
        post.id = u"p1"_s;
        post.clientId = u"c1"_s;
        post.status = status;
        post.caption = u"Before"_s;
        post.version = 3;
        post.createdAt = worldStart().addDays(-1);
        post.updatedAt = post.createdAt;
        // Only a post that is not a draft has a time, one day after the world's start. The stored
        // edit below copies that time, or holds null for a draft.
        if (status != u"draft")
            post.scheduledAt = Timestamp(worldStart().addDays(1));
        PostTarget target;
        target.accountId = u"x1"_s;
        post.targets = {target};
        world.storePost(post);
        // Stored under the post's own id, apart from the draft of a new post. Its caption differs
        // from the post's "Before", so the first comparison after opening shows that the unsent
        // edit was loaded over the stored post.
        world.storeDraft(QJsonObject{{u"caption"_s, u"Unsent edit"_s}, {u"accounts"_s, QJsonArray{u"x1"_s}},
                                     {u"when"_s, status == u"draft" ? u"draft"_s : u"pick"_s},
                                     {u"picked"_s, post.scheduledAt ? QJsonValue(post.scheduledAt->toIso())
                                                                    : QJsonValue()}},
                         post.id);

        auto composer = world.open({}, post);
        QCOMPARE(composer->caption(), u"Unsent edit"_s);
        composer->setCaption(u"After"_s);
        composer->setWhen(when);
        if (when == Composer::When::Pick)
            composer->pickTime(QDateTime(QDate(2026, 3, 6), QTime(12, 0), QTimeZone::utc()));
        // The free slot is looked up in the background. The submission waits until the composer
        // has it, because the "draft, queue" row expects that slot in its "schedule" operation.
        if (when == Composer::When::Queue)
            QTRY_VERIFY(composer->queueSlot().isValid());
        QVERIFY(finish(composer->submitAsync(false)).value);

        const QList<Op> queued = queuedOps(world);
        QCOMPARE(opNames(queued), ops);
        const QJsonObject update = queued.first().body;
        QCOMPARE(update.value(u"caption"_s).toString(), u"After"_s);
        QCOMPARE(update.value(u"scheduled_at"_s).toString(), updateTime);
        // scheduleTime has a meaning only in rows that queue a "schedule", which is then the last
        // operation. In the other rows the column is empty and not compared.
        if (ops.contains(u"schedule"_s))
            QCOMPARE(queued.last().body.value(u"scheduled_at"_s).toString(), scheduleTime);

        // Shown at once as edited, whatever change followed the update.
        const std::optional<Post> cached = world.cachedPost(post.id);
        QVERIFY(cached);
        QCOMPARE(cached->caption, u"After"_s);
        QCOMPARE(cached->status, statusAfter);
        QVERIFY(cached->pending);
        // The unsent edit was stored under the post's id, so it has to be looked up, and found
        // gone, under the same id.
        QVERIFY(!world.storedDraft(post.id));
        QVERIFY(composer->isDone());
    }

    // One problem, a picked time an hour before the world's start, is submitted twice. The normal
    // submission stops with a notice and leaves the outbox empty. The same post then passes as a
    // draft with nothing corrected in between.
    void issuesStopAllButDrafts()
    {
        World world;
        world.seed();
        world.selectClient(u"c1"_s);
        auto composer = world.open();
        // Leaves the two X accounts, x1 and x2, as the targets.
        composer->toggleAccount(u"ig1"_s);
        composer->toggleAccount(u"ig2"_s);
        composer->setCaption(u"Too late"_s);
        composer->setWhen(Composer::When::Pick);
        composer->pickTime(worldStart().addSecs(-3600));
        QSignalSpy notices(composer.get(), &Composer::notice);

        QVERIFY(finish(composer->submitAsync(false)).value);
        QCOMPARE(notices.count(), 1);
        QCOMPARE(notices.first().at(0).toString(), u"That time has passed."_s);
        QCOMPARE(notices.first().at(1).toBool(), true);
        QVERIFY(world.outbox().isEmpty());
        // The composer must remain open for work after a stopped submission, otherwise the draft
        // below could not be submitted from it.
        QVERIFY(!composer->isDone());

        QVERIFY(finish(composer->submitAsync(true)).value);
        QCOMPARE(opNames(queuedOps(world)), QStringList{u"create"_s});
        QCOMPARE(composer->doneWord(), u"Saved"_s);
        // Done is final: a second press sends nothing more.
        composer->submit(false);
        // submit() is called without anything to wait on, and an operation that must not appear
        // gives no signal. A fixed pause gives a wrong second row time to show up before the
        // count.
        QTest::qWait(50);
        QCOMPARE(world.outbox().size(), 1);
    }

    // The server's check, 700 ms after the last change: its blocking issues stop sending until the
    // next change, and its failures leave the local checks in charge.
    void serverCheck()
    {
        ScriptedServer server;
        World world(server.url());
        auto composer = openOnOneXAccount(world);
        // The exact comparison of the request below relies on x1 being the only target.
        QCOMPARE(composer->draft().accounts, QStringList{u"x1"_s});

        // The answer has to be waiting in the server before the caption changes, as that change is
        // what sets off the request.
        server.enqueueJson(200,
                           previewReply(u"b"_s, QJsonArray{issue(u"Looks like a duplicate."_s, true)}, 0.5),
                           u"/api/posts/preview"_s);
        composer->setCaption(u"Hello"_s);
        QTRY_VERIFY(composer->facts().serverPreview.has_value());
        // Opening, the three toggles and the caption were separate changes, yet they led to one
        // request, because the check waits for a pause in the changes.
        QCOMPARE(server.requestsFor(u"/api/posts/preview"_s).size(), 1);
        const QJsonObject sent = server.requestsFor(u"/api/posts/preview"_s).first().json();
        // Compares the whole body, so an added or missing field fails too. An account without its
        // own caption sends an explicit null, and one without options sends an empty object.
        QCOMPARE(sent, (QJsonObject{{u"client_id"_s, u"c1"_s},
                                    {u"caption"_s, u"Hello"_s},
                                    {u"targets"_s, QJsonArray{QJsonObject{{u"account_id"_s, u"x1"_s},
                                                                          {u"caption_override"_s, QJsonValue()},
                                                                          {u"options"_s, QJsonObject()}}}},
                                    {u"media"_s, QJsonArray()}}));
        // A blocking issue takes over the footer's first line, with the account's handle in front.
        QCOMPARE(composer->footerFirstLine(), u"@b: Looks like a duplicate."_s);
        QVERIFY(composer->footerFirstIsIssue());
        QCOMPARE(corvanel::estimatedCost(composer->facts()), 0.5);

        QSignalSpy notices(composer.get(), &Composer::notice);
        // The stopped submission shows the same text as a notice that the footer already shows.
        QVERIFY(finish(composer->submitAsync(false)).value);
        QCOMPARE(notices.count(), 1);
        QCOMPARE(notices.first().at(0).toString(), u"@b: Looks like a duplicate."_s);

        // Typing hides the server's issue at once; its cost stays until the next answer.
        server.enqueueJson(200, previewReply(u"b"_s, QJsonArray{issue(u"Reconnect soon."_s, false)}, 0.015),
                           u"/api/posts/preview"_s);
        composer->setCaption(u"Hello!"_s);
        // No event loop runs between setCaption() and these two comparisons, so the second answer
        // cannot have arrived yet. What they see is the state right after typing.
        QCOMPARE(composer->footerFirstLine(), u"Posting to @b on X"_s);
        QCOMPARE(corvanel::estimatedCost(composer->facts()), 0.5);
        QTRY_VERIFY(!composer->facts().stale);
        // The second line joins the slot's time, the cost and the issue. The slot and the server's
        // answer arrive independently, so both must be in before the text is compared.
        QTRY_VERIFY(composer->queueSlot().isValid());
        QCOMPARE(composer->footerSecondLine(), u"Today, 17:00 London  ·  X cost ≈ $0.015  ·  Reconnect soon."_s);
    }

    // "Pick time" without a time asks for the time sheet first: nothing is saved or checked until it
    // answers with a time, and a cancelled sheet leaves the stored post and the server alone.
    void pickTimeWaitsForTheSheet()
    {
        ScriptedServer server;
        World world(server.url());
        auto composer = openOnOneXAccount(world);
        server.enqueueJson(200, previewReply(u"b"_s, QJsonArray(), 0.015), u"/api/posts/preview"_s);
        QSignalSpy saved(composer.get(), &Composer::draftSaved);
        composer->setCaption(u"Hello"_s);
        // Lets the first check and the first save finish, so that the counts of one below are a
        // settled starting point and not a passing state.
        QTRY_VERIFY(!composer->facts().stale);
        QTRY_COMPARE(saved.count(), 1);
        const std::optional<QJsonObject> before = world.storedDraft();
        QCOMPARE(before.value_or(QJsonObject()).value(u"when"_s).toString(), u"queue"_s);

        QSignalSpy sheet(composer.get(), &Composer::timeSheetRequested);
        QVERIFY(composer->setWhen(Composer::When::Pick));
        QCOMPARE(sheet.count(), 1);
        QCOMPARE(composer->whenText(), u"Choose a date and time"_s);
        // Many times the save and check pauses; the sheet was then cancelled (it answers nothing).
        QTest::qWait(300);
        QCOMPARE(saved.count(), 1);
        // The whole stored object is compared: it still says "queue" although the composer already
        // shows the prompt to choose a time.
        QCOMPARE(world.storedDraft(), before);
        QCOMPARE(server.requestsFor(u"/api/posts/preview"_s).size(), 1);
        QVERIFY(!composer->facts().stale);

        // The sheet answers: now the choice and the time are saved and checked.
        server.enqueueJson(200, previewReply(u"b"_s, QJsonArray(), 0.015), u"/api/posts/preview"_s);
        // Asks for the sheet again while "Pick time" is still chosen without a time, so the second
        // request comes from this call and not from a change of mode.
        composer->chooseTime();
        QCOMPARE(sheet.count(), 2);
        composer->pickTime(QDateTime(QDate(2026, 3, 5), QTime(9, 0), QTimeZone::utc()));
        QTRY_COMPARE(saved.count(), 2);
        const QJsonObject after = world.storedDraft().value_or(QJsonObject());
        QCOMPARE(after.value(u"when"_s).toString(), u"pick"_s);
        QCOMPARE(after.value(u"picked"_s).toString(), u"2026-03-05T09:00:00.000Z"_s);
        // The caption and accounts did not change, so this second request shows that the picked
        // time alone sets off a new check.
        QTRY_COMPARE(server.requestsFor(u"/api/posts/preview"_s).size(), 2);
    }

    // While a file uploads the post cannot be sent (it would go out without the file); the header's
    // "Draft" still keeps it.
    void sendingWaitsForUploads()
    {
        ScriptedServer server;
        World world(server.url());
        auto composer = openOnOneXAccount(world);
        composer->setCaption(u"With a picture"_s);
        // The upload's answer never comes while the test looks.
        server.enqueue(ScriptedServer::Answer{QByteArray(), u"/api/clients/c1/media"_s, 0, true});
        composer->addFiles({QUrl::fromLocalFile(writeFile(world.dir, u"one.jpg"_s))});
        // The upload counts as running as soon as addFiles() returns; no event loop is needed in
        // between.
        QVERIFY(composer->media()->isUploading());
        QVERIFY(!composer->primaryActionEnabled());

        // The submission ends normally without doing anything. Only the composer's state and the
        // empty outbox show that it was held back.
        QVERIFY(finish(composer->submitAsync(false)).value);
        QVERIFY(!composer->isDone());
        QVERIFY(world.outbox().isEmpty());

        QVERIFY(finish(composer->submitAsync(true)).value);
        QVERIFY(composer->isDone());
        QCOMPARE(opNames(queuedOps(world)), QStringList{u"create"_s});
        QCOMPARE(queuedOps(world).first().body.value(u"action"_s).toString(), u"draft"_s);
    }

    // An error status throws away the earlier check, so the composer falls back to its own
    // figures. A 200 whose content is not a usable preview (here its target list is empty) leaves
    // the earlier check in place.
    void serverCheckFailures_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("keepsEarlierCheck");

        QTest::newRow("server error") << 503 << QByteArray(R"({"error":{"code":"down","message":"Down."}})")
                                      << false;
        QTest::newRow("refused") << 422 << QByteArray(R"({"error":{"code":"bad","message":"No."}})") << false;
        QTest::newRow("reply of another shape") << 200 << QByteArray(R"({"ok":true,"targets":[]})") << true;
    }

    void serverCheckFailures()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(bool, keepsEarlierCheck);

        ScriptedServer server;
        World world(server.url());
        auto composer = openOnOneXAccount(world);

        // The cost of 9.5 is far from the composer's own estimate of 0.20 for this post, so the
        // last comparison can tell which of the two is in use.
        server.enqueueJson(200, previewReply(u"b"_s, QJsonArray(), 9.5), u"/api/posts/preview"_s);
        composer->setCaption(u"Read bloom.com"_s);
        QTRY_VERIFY(!composer->facts().stale);

        server.enqueue(status, body, u"/api/posts/preview"_s);
        composer->setCaption(u"Read bloom.com now"_s);
        QTRY_COMPARE(server.requestsFor(u"/api/posts/preview"_s).size(), 2);
        // In the row that keeps the earlier check this is true before the answer has been read, so
        // it passes at once. That is why the pause and the second comparison follow.
        QTRY_COMPARE(composer->facts().serverPreview.has_value(), keepsEarlierCheck);
        // Long enough for the answer to have been read in every case.
        QTest::qWait(200);
        QCOMPARE(composer->facts().serverPreview.has_value(), keepsEarlierCheck);
        // Neither kind of failure counts as a check of the present caption, so the facts stay
        // stale even when an earlier preview is kept.
        QVERIFY(composer->facts().stale);
        QVERIFY(corvanel::serverIssues(composer->facts()).isEmpty());
        QCOMPARE(corvanel::estimatedCost(composer->facts()), keepsEarlierCheck ? 9.5 : 0.20);
    }

    // Takes the media strip through a mixed batch, a retry and a removal during an upload. The
    // parts build on each other: two tiles remain from the first, both are ready after the second,
    // and the third must leave them as they were.
    void uploads()
    {
        ScriptedServer server;
        World world(server.url());
        world.seed();
        world.selectClient(u"c1"_s);
        auto composer = world.open();
        QSignalSpy notices(composer.get(), &Composer::notice);
        const QString uploadPath = u"/api/clients/c1/media"_s;

        // A file whose type is not taken is skipped without a word.
        server.enqueue(ScriptedServer::Answer{
            ScriptedServer::response(201, QJsonDocument(uploadedItem(u"m1"_s)).toJson()), uploadPath, 300});
        server.enqueue(ScriptedServer::Answer{
            ScriptedServer::response(415, "{\"error\":{\"code\":\"type\",\"message\":\"Not a supported type.\"}}"),
            uploadPath, 300});
        composer->addFiles({QUrl::fromLocalFile(writeFile(world.dir, u"one.jpg"_s)),
                            QUrl::fromLocalFile(writeFile(world.dir, u"notes.txt"_s)),
                            QUrl::fromLocalFile(writeFile(world.dir, u"two.png"_s))});
        // Three files were given, but notes.txt gets no tile.
        QCOMPARE(composer->media()->attachments()->count(), 2);
        QVERIFY(composer->media()->isUploading());
        QCOMPARE(composer->buttonLabel(), u"Uploading…"_s);
        QVERIFY(!composer->primaryActionEnabled());
        QVERIFY(composer->draftEnabled());
        QVERIFY(composer->footerSecondLine().endsWith(u"Uploading…"_s));

        QTRY_VERIFY(!composer->media()->isUploading());
        QStringList states;
        for (const AttachmentRow &row : composer->media()->attachments()->rows<AttachmentRow>())
            states.append(row.state);
        states.sort();
        QCOMPARE(states, (QStringList{u"failed"_s, u"ready"_s}));
        QCOMPARE(notices.count(), 1);
        QCOMPARE(notices.first().at(0).toString(), u"Not a supported type."_s);
        QCOMPARE(notices.first().at(1).toBool(), true);
        // The failed tile stays in the strip but is not part of the ready media, which is what a
        // post can carry.
        QCOMPARE(composer->media()->readyMedia().size(), 1);
        QCOMPARE(composer->media()->readyMedia().first().mediaId, u"m1"_s);
        QVERIFY(composer->primaryActionEnabled());
        // Saved with the uploaded file once it is ready.
        QTRY_COMPARE(world.storedDraft().value_or(QJsonObject()).value(u"media"_s).toArray().size(), 1);

        // Retrying the failed one.
        const int failed = composer->media()->attachments()->at<AttachmentRow>(0).state == u"failed"_s ? 0 : 1;
        server.enqueueJson(201, uploadedItem(u"m2"_s), uploadPath);
        composer->media()->retry(failed);
        // Holds even though this answer has no delay, because the server cannot reply before the
        // event loop runs again.
        QVERIFY(composer->media()->isUploading());
        QTRY_COMPARE(composer->media()->readyMedia().size(), 2);

        // Removing a tile while its file uploads cancels the upload; its answer changes nothing.
        server.enqueue(ScriptedServer::Answer{
            ScriptedServer::response(201, QJsonDocument(uploadedItem(u"m3"_s)).toJson()), uploadPath, 300});
        composer->addFiles({QUrl::fromLocalFile(writeFile(world.dir, u"three.mov"_s))});
        // The newest task is the last in the list. QPointer turns null when the task is deleted,
        // which lets the test tell cancelling from deletion.
        QPointer<UploadTask> task = world.state->uploads()->tasks().last();
        QCOMPARE(task->fileName(), u"three.mov"_s);
        QCOMPARE(composer->media()->attachments()->at<AttachmentRow>(2).state, u"uploading"_s);
        composer->media()->remove(2);
        // The task is cancelled and off the list at once, but it must still exist here, since the
        // test reads it. Its deletion comes later, once the event loop runs, and is awaited below.
        QVERIFY(task->isCancelled());
        QVERIFY(!world.state->uploads()->tasks().contains(task.data()));
        QVERIFY(!composer->media()->isUploading());
        QTRY_VERIFY(!task);
        QCOMPARE(composer->media()->attachments()->count(), 2);
        QCOMPARE(composer->media()->readyMedia().size(), 2);
    }

    // Covers duplicates, crops, removal and order in the strip, without a server, since library
    // items need no upload.
    void stripEdits()
    {
        World world;
        world.seed();
        world.selectClient(u"c1"_s);
        auto composer = world.open();
        composer->addLibraryItems(QList<MediaItem>{makeItem(u"a"_s), makeItem(u"b"_s), makeItem(u"c"_s)});
        // "a" is already in the strip and is not added twice, so 3 + 2 items give 4 tiles: a, b, c
        // and the video v at index 3.
        composer->addLibraryItems(QList<MediaItem>{makeItem(u"a"_s), makeItem(u"v"_s, u"video"_s)});
        QCOMPARE(composer->media()->attachments()->count(), 4);

        QStringList seen;
        // Three steps go once round the crops and end at 4:5, the value the untouched video also
        // has.
        for (int i = 0; i < 3; ++i) {
            composer->media()->cycleCrop(0);
            seen.append(composer->media()->crops().first());
        }
        QCOMPARE(seen, (QStringList{u"9:16"_s, u"1:1"_s, u"4:5"_s}));
        QVERIFY(!composer->media()->attachments()->at<AttachmentRow>(3).showsCrop);
        // Changing the crop of a video does nothing: a real step from 4:5 would have given 9:16.
        composer->media()->cycleCrop(3);
        QCOMPARE(composer->media()->crops().last(), u"4:5"_s);
        QCOMPARE(composer->media()->attachments()->at<AttachmentRow>(0).cropAccessibleLabel,
                 u"Crop 4:5. Change crop"_s);

        composer->media()->remove(3);
        QSignalSpy saved(composer.get(), &Composer::draftSaved);
        // The second number is the index where the tile ends up: a, b, c becomes b, c, a. The
        // removal just before falls into the same delayed save, so one signal covers both changes.
        composer->media()->move(0, 2);
        QVERIFY(saved.wait(2000));
        QStringList order;
        for (const QJsonValue &m : world.storedDraft()->value(u"media"_s).toArray())
            order.append(m[u"media_id"_s].toString());
        QCOMPARE(order, (QStringList{u"b"_s, u"c"_s, u"a"_s}));
        QList<int> positions;
        // Positions follow the present order of the strip, so they run 0, 1, 2 again after the
        // move and are not carried along with the items.
        for (const PostMedia &m : composer->media()->readyMedia())
            positions.append(m.position);
        QCOMPARE(positions, (QList<int>{0, 1, 2}));
    }
};

QTEST_MAIN(ComposerSubmitTest)
#include "tst_composer_submit.moc"
