// The activity screen's rules: what a row and the detail sheet show, the export's file name and
// period, the timeline bar's clamps and the strip's status; and the log model against a scripted
// server: the search delay, the end of paging and the live top-up.
#include "features/activity/activity_export.h"
#include "features/activity/activity_log_model.h"
#include "features/activity/activity_rules.h"
#include "features/activity/presence_model.h"

#include "core/clock.h"
#include "data/api/api_client.h"
#include "data/api/token_store.h"
#include "support/scripted_server.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QtTest>

using namespace Qt::StringLiterals;
using namespace corvanel;
using namespace corvanel::activity;
using corvanel::test::ScriptedServer;

namespace {

// Builds one log entry as the server sends it. The time and the actor are fixed, so entries made
// here differ in their id, their action and the summary made from the id: entry(1) reads "Entry
// 1", the text rowsAndWho() expects in the spoken label.
QJsonObject entry(qint64 id, const QString &action = u"post.updated"_s)
{
    return QJsonObject{{u"id"_s, id},
                       {u"ts"_s, u"2026-03-04T10:00:00Z"_s},
                       {u"actor"_s, u"u1"_s},
                       {u"action"_s, action},
                       {u"summary"_s, u"Entry %1"_s.arg(id)}};
}

// Keeps the ids in the order given, so a caller lists them newest first, as the log shows them.
// The cursor is a QJsonValue because it has two forms: page({9, 8}, 8) says that older entries
// follow below id 8, and a null says that paging has ended.
QJsonObject page(QList<qint64> ids, QJsonValue next)
{
    QJsonArray items;
    for (qint64 id : ids)
        items.append(entry(id));
    return QJsonObject{{u"items"_s, items}, {u"next_before_id"_s, next}};
}

// The client is built from the clock and the token store, so it must stay the last member: members
// are built in the order they are declared, whatever the initialiser list says, and destroyed in
// reverse.
struct Api
{
    explicit Api(const QString &url)
        : clock(QDateTime::currentDateTimeUtc(), 1.0), tokens(std::make_unique<MemorySecureStore>()),
          api(tokens, url, clock)
    {}
    ManualClock clock; // real waits: the API client's time limits are read from it
    TokenStore tokens;
    ApiClient api;
};

} // namespace

// Qt Test runs each private slot as a test, and a slot ending in _data supplies the rows for the
// slot of the same name. A plain QCOMPARE looks once; the QTRY_ forms keep the event loop running
// until the condition holds, which the network answers need. Each test that talks to a server
// makes its own, so no queued answer or counted request carries over.
class TestActivity : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void rowsAndWho()
    {
        QCOMPARE(iconFor(u"publish.failed"_s), u"paperplane"_s);
        QCOMPARE(iconFor(u"approval.approved"_s), u"hand_thumbsup"_s);
        QCOMPARE(iconFor(u"backup.done"_s), u"gear_alt"_s);
        // The part before the dot cannot decide this alone: publish.failed is a problem and
        // publish.succeeded is not.
        QVERIFY(isProblem(u"account.reconnect_needed"_s));
        QVERIFY(isProblem(u"publish.failed"_s));
        QVERIFY(!isProblem(u"publish.succeeded"_s));

        // A link approval and a client's own login both read "Client" in a row, but not in the detail.
        QCOMPARE(rowWho(u"client_link"_s), u"Client"_s);
        QCOMPARE(detailWho(u"client_link"_s), u"Client via approval link"_s);
        QCOMPARE(rowWho(u"client_user"_s), u"Client"_s);
        QCOMPARE(detailWho(u"client_user"_s), u"You"_s);

        // The system's rows never show a device, even one that was sent.
        ActivityEntry e = *ActivityEntry::fromJson(entry(1));
        // The same entry is used for both rows. Its device stays set while the actor goes from
        // system to u1, so the missing "Laptop" in the first result comes from the actor alone.
        e.actor = u"system"_s;
        e.sourceDevice = u"Laptop"_s;
        // The time shown is the one passed in, not the entry's own: the entry carries 10:00 UTC,
        // yet the rows read 09:05. That keeps the expected texts the same in any time zone.
        const QDateTime at(QDate(2026, 3, 4), QTime(9, 5));
        QCOMPARE(rowMeta(e, at), u"09:05 · System"_s);
        e.actor = u"u1"_s;
        QCOMPARE(rowMeta(e, at), u"09:05 · You · Laptop"_s);
        // The spoken label leaves out the device, although the entry still has one, and puts the
        // summary first.
        QCOMPARE(accessibleLabel(e, at), u"Entry 1. By you. 09:05"_s);

        // An object with nothing but an id is refused with an empty result. The entry above can be
        // dereferenced unchecked because entry() fills in the other fields as well.
        QVERIFY(!ActivityEntry::fromJson(QJsonObject{{u"id"_s, 1}}));
        // A filter's value gives the label of its chip. The value "all" gives an empty text, as
        // there is no restriction to show.
        QCOMPARE(chipOf(actorFilters(), u"operator"_s), u"By me"_s);
        QCOMPARE(chipOf(actionFilters(), u"all"_s), QString());
    }

    void values_data()
    {
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<QString>("shown");
        QTest::newRow("missing") << QJsonValue(QJsonValue::Undefined) << u"—"_s;
        QTest::newRow("null") << QJsonValue(QJsonValue::Null) << u"—"_s;
        QTest::newRow("text") << QJsonValue(u"Hello"_s) << u"Hello"_s;
        // A list is shown as compact JSON, with no blanks after the commas.
        QTest::newRow("list") << QJsonValue(QJsonArray{u"a"_s, 1}) << u"[\"a\",1]"_s;
        QTest::newRow("number") << QJsonValue(2.5) << u"2.5"_s;
        QTest::newRow("flag") << QJsonValue(true) << u"true"_s;
        // These two rows hold the limit from both sides: 400 characters are shown whole, while 401
        // are cut to the first 400 and an ellipsis is added.
        QTest::newRow("400 characters") << QJsonValue(QString(400, u'x')) << QString(400, u'x');
        QTest::newRow("401 characters") << QJsonValue(QString(401, u'x')) << QString(400, u'x') + u"…"_s;
    }

    void values()
    {
        QFETCH(QJsonValue, value);
        QFETCH(QString, shown);
        QJsonObject side;
        // A missing field is tested by leaving the key out of the object, since Undefined is not a
        // value that JSON can hold. It must look the same as a field that is there and null.
        if (!value.isUndefined())
            side.insert(u"f"_s, value);
        QCOMPARE(valueText(side, u"f"_s), shown);
    }

    void changes()
    {
        // The status is on both sides and "at" only in after, so the blocks must be the union of
        // the two sides' fields. That makes two blocks, with a dash for the side that lacks the
        // field.
        const QJsonObject diff{{u"before"_s, QJsonObject{{u"status"_s, u"draft"_s}}},
                               {u"after"_s, QJsonObject{{u"status"_s, u"scheduled"_s}, {u"at"_s, u"09:00"_s}}}};
        QCOMPARE(diffShape(diff), DiffShape::Fields);
        const QList<ChangeBlock> blocks = changeBlocks(diff);
        QCOMPARE(blocks.size(), 2);
        QCOMPARE(blocks[0].field, u"status"_s); // the fields of before first
        QCOMPARE(blocks[1].field, u"at"_s);
        QCOMPARE(blocks[1].before, u"—"_s); // only after has it

        // The shape depends on what the object holds. No diff at all is None; a before that is a
        // list has no fields to compare and falls back to Json; an object with neither before nor
        // after is shown as Details.
        QCOMPARE(diffShape(std::nullopt), DiffShape::None);
        QCOMPARE(diffShape(QJsonObject{{u"before"_s, QJsonArray{1}}}), DiffShape::Json);
        QCOMPARE(diffShape(QJsonObject{{u"reason"_s, u"x"_s}}), DiffShape::Details);
        // The text has two blanks for each level and no line break at the end. QJsonDocument's own
        // indented form uses four blanks and ends with a line break, so it would not pass here.
        QCOMPARE(indentedJson(QJsonObject{{u"a"_s, QJsonObject{{u"b"_s, 1}}}}), u"{\n  \"a\": {\n    \"b\": 1\n  }\n}"_s);
    }

    void days()
    {
        // Today is passed in, so the result does not depend on when the test runs. March 4, 2026
        // is a Wednesday; two days back is the first day without a word of its own and gets its
        // weekday, Monday, and date.
        const QDate today(2026, 3, 4);
        QCOMPARE(dayHeader(today, today), u"Today"_s);
        QCOMPARE(dayHeader(today.addDays(-1), today), u"Yesterday"_s);
        QCOMPARE(dayHeader(today.addDays(-2), today), u"Monday, March 2"_s);
    }

    void exportNameAndPeriod()
    {
        // The activity kind is called "work-log" in the name, and the client's name becomes lower
        // case with hyphens for blanks. With no client the name says "all" in that place, so the
        // parts keep their order.
        QCOMPARE(exportFileName(u"activity"_s, u"Acme Foods"_s, QDate(2026, 3, 4), u"pdf"_s),
                 u"tamvo-work-log-acme-foods-20260304.pdf"_s);
        QCOMPARE(exportFileName(u"sessions"_s, QString(), QDate(2026, 3, 4), u"csv"_s),
                 u"tamvo-sessions-all-20260304.csv"_s);
        const QDateTime now(QDate(2026, 3, 10), QTime(12, 30, 15, 250), Qt::UTC);
        // The period ends at the given moment and starts whole days earlier at the same time of
        // day, milliseconds included: 7 days before March 10, 12:30:15.250 is March 3,
        // 12:30:15.250. With no client the key is left out of the query altogether, not sent
        // empty.
        const ApiQuery q = exportQuery(now, 7, {});
        QCOMPARE(q.value(u"from"_s).toString(), u"2026-03-03T12:30:15.250Z"_s);
        QCOMPARE(q.value(u"to"_s).toString(), u"2026-03-10T12:30:15.250Z"_s);
        QVERIFY(!q.contains(u"client_id"_s));
        QCOMPARE(exportQuery(now, 30, u"c1"_s).value(u"client_id"_s).toString(), u"c1"_s);
    }

    // "Sessions" shows and uses CSV only; back on the work log the earlier PDF is chosen again.
    void sessionsForceCsv()
    {
        // The model needs a client to be built, but no export is started in this test, so nothing
        // has to answer at this address.
        Api api(u"http://127.0.0.1:9"_s);
        ActivityExportModel model(api.api, api.clock);
        QCOMPARE(model.format(), u"pdf"_s);
        model.setKind(u"sessions"_s);
        QCOMPARE(model.format(), u"csv"_s);
        QCOMPARE(model.formats(), QStringList{u"csv"_s});
        // Choosing CSV while "Sessions" is selected must not replace the remembered PDF. The check
        // after the switch back to the work log would fail if it did.
        model.setFormat(u"csv"_s);
        model.setKind(u"activity"_s);
        QCOMPARE(model.format(), u"pdf"_s);
        // The id decides, not the name: with an empty id the subtitle says "All clients" although
        // a name was given.
        model.open({}, u"Acme"_s);
        QCOMPARE(model.subtitle(), u"All clients"_s);
    }

    // One export at a time; a refusal keeps the choices and says why; a report is saved as sent.
    void exportRuns()
    {
        ScriptedServer server;
        Api api(server.url());
        ActivityExportModel model(api.api, api.clock);
        FileDownload &download = *model.download();
        // Both spies are attached before the first start, so no signal can be missed.
        QSignalSpy failed(&download, &FileDownload::failed);
        QSignalSpy ready(&download, &FileDownload::ready);
        model.open(u"c1"_s, u"Acme Foods"_s);
        model.setDays(90);
        server.enqueue(ScriptedServer::Answer{
            ScriptedServer::response(400, R"({"error":{"code":"period_too_long","message":"Choose a period of at most one year."}})"),
            u"/api/reports/activity.pdf"_s, 200});
        model.start();
        // The second start comes while the first export is still under way and must be ignored.
        // The count of one request, taken after the failure has arrived, proves it.
        model.start();
        QVERIFY(download.busy());
        QTRY_COMPARE(failed.count(), 1);
        // The text is the message from the server's error body, passed on unchanged.
        QCOMPARE(failed.first().first().toString(), u"Choose a period of at most one year."_s);
        QCOMPARE(server.requests().size(), 1);
        QCOMPARE(server.requests().first().query.queryItemValue(u"client_id"_s), u"c1"_s);
        QVERIFY(!download.busy());
        QCOMPARE(model.days(), 90);

        server.enqueue(ScriptedServer::Answer{ScriptedServer::response(200, "%PDF-1.4 report", "application/pdf"),
                                              u"/api/reports/activity.pdf"_s});
        model.start();
        QTRY_COMPARE(ready.count(), 1);
        // The signal carries two addresses: the folder to begin in, then the suggested file. The
        // date in the suggested name comes from the running clock, so the checks cover just the
        // parts before and after it.
        QCOMPARE(ready.first().at(0).toUrl(), QUrl::fromLocalFile(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)));
        const QUrl suggested = ready.first().at(1).toUrl();
        QVERIFY2(suggested.fileName().startsWith(u"tamvo-work-log-acme-foods-"_s), qPrintable(suggested.fileName()));
        QVERIFY(suggested.fileName().endsWith(u".pdf"_s));
        QTemporaryDir dir;
        const QString target = dir.filePath(u"log.pdf"_s);
        // A file address, and the bare path Qt's own save dialog gives for a typed name.
        const QString typed = dir.filePath(u"typed.pdf"_s);
        QVERIFY(download.save(QUrl::fromLocalFile(target)));
        // A bare path has no file scheme, and QUrl::toLocalFile() gives an empty text for it, so
        // save() has to accept this form separately. Saving twice also shows that the report is
        // still held after the first save; finish() comes after both.
        QVERIFY(download.save(QUrl(typed)));
        download.finish();
        for (const QString &path : {target, typed}) {
            QFile written(path);
            QVERIFY(written.open(QIODevice::ReadOnly));
            QCOMPARE(written.readAll(), QByteArray("%PDF-1.4 report"));
        }
        QVERIFY(!download.busy());
    }

    void timeline_data()
    {
        QTest::addColumn<QTime>("start");
        QTest::addColumn<int>("startDay"); // days after the bar's day
        QTest::addColumn<QTime>("end");    // invalid: open
        QTest::addColumn<int>("endDay");
        QTest::addColumn<double>("x");
        QTest::addColumn<double>("width");
        // The bar is 1440 wide for the 1440 minutes of a day, so one unit is one minute: 09:00
        // lies at 9 × 60 = 540, and three and a half hours are 210 wide.
        QTest::newRow("morning") << QTime(9, 0) << 0 << QTime(12, 30) << 0 << 540.0 << 210.0;
        // The session lasts 60 minutes, but the bar ends at 1440: from 1410 there is room for 30.
        QTest::newRow("across midnight") << QTime(23, 30) << 0 << QTime(0, 30) << 1 << 1410.0 << 30.0;
        // The start on the day before is moved to 0, so just the hour after midnight is drawn.
        QTest::newRow("from the day before") << QTime(22, 0) << -1 << QTime(1, 0) << 0 << 0.0 << 60.0;
        // To scale this would be 1 wide; the smallest width is 3.
        QTest::newRow("one minute is 3 wide") << QTime(10, 0) << 0 << QTime(10, 1) << 0 << 600.0 << 3.0;
        // The test passes 15:00 as now, which is 900 on the bar, so the width is 900 - 840 = 60.
        QTest::newRow("open reaches now") << QTime(14, 0) << 0 << QTime() << 0 << 840.0 << 60.0;
    }

    void timeline()
    {
        QFETCH(QTime, start);
        QFETCH(int, startDay);
        QFETCH(QTime, end);
        QFETCH(int, endDay);
        QFETCH(double, x);
        QFETCH(double, width);
        const QDate day(2026, 3, 4);
        const QDateTime midnight(day, QTime(0, 0));
        presence::Session s{u"Desk"_s, {}, QDateTime(day.addDays(startDay), start), std::nullopt, 0};
        // An invalid end time leaves the session without an end, which makes it open; the row's
        // endDay is then not used.
        if (end.isValid())
            s.end = QDateTime(day.addDays(endDay), end);
        const presence::Segment seg = presence::segmentOf(s, midnight, QDateTime(day, QTime(15, 0)), 1440);
        QCOMPARE(seg.x, x);
        QCOMPARE(seg.width, width);
    }

    void presenceFigures()
    {
        const QDateTime now = QDateTime::currentDateTimeUtc();
        // No answer yet and an answer without a last-seen time are different states: the first
        // reads "Checking…", the second, further down, "Not seen yet".
        QCOMPARE(presence::statusText(std::nullopt, now), u"Checking…"_s);
        QCOMPARE(presence::statusText(QJsonObject{{u"online"_s, true}, {u"device"_s, u"Laptop"_s}}, now),
                 u"Online now · Laptop"_s);
        QCOMPARE(presence::statusText(QJsonObject{{u"online"_s, true}}, now), u"Online now · "_s);
        QCOMPARE(presence::statusText(QJsonObject{{u"online"_s, false}, {u"last_seen_at"_s, QJsonValue::Null}}, now),
                 u"Not seen yet"_s);
        // The time shown after these words depends on when the test runs, so just the beginning is
        // compared.
        QVERIFY(presence::statusText(QJsonObject{{u"online"_s, false},
                                                 {u"last_seen_at"_s, now.addSecs(-600).toString(Qt::ISODate)}},
                                     now)
                    .startsWith(u"Last seen "_s));

        const auto day = presence::Day::fromJson(QJsonObject{
            {u"date"_s, u"2026-03-04"_s},
            {u"active_seconds"_s, 59.9},
            {u"sessions"_s, QJsonArray{QJsonObject{{u"start"_s, u"2026-03-04T09:00:00Z"_s}}}}});
        QVERIFY(day);
        QCOMPARE(day->activeSeconds, 59); // truncated
        QVERIFY(!day->sessions.first().end);
        QVERIFY(presence::sessionTimes(day->sessions.first()).endsWith(u" – now"_s));
        // Fewer than seven days: all of them count.
        QCOMPARE(presence::recentActiveSeconds({*day, *day}, 7), 118);
    }

    // Three changes of the search within the delay send one request, with the last text trimmed.
    void searchDelay()
    {
        ScriptedServer server;
        Api api(server.url());
        ActivityLogModel model(api.api, nullptr, api.clock);
        // The texts come at about 0, 100 and 200 ms, and at about 400 ms nothing may have been
        // sent. The wait therefore counts from the latest change and is longer than the 200 ms
        // that have passed since then.
        model.setSearch(u"a"_s);
        QTest::qWait(100);
        model.setSearch(u"ac"_s);
        QTest::qWait(100);
        // The answer is queued before the last text is set, so it is ready whenever the delay runs
        // out.
        server.enqueueJson(200, page({3, 2}, QJsonValue::Null), u"/api/activity"_s);
        model.setSearch(u"  acme  "_s);
        QTest::qWait(200);
        QCOMPARE(server.requests().size(), 0);
        QTRY_COMPARE(model.count(), 2);
        QCOMPARE(server.requests().size(), 1);
        QCOMPARE(server.requests().first().query.queryItemValue(u"q"_s), u"acme"_s);
        QCOMPARE(server.requests().first().query.queryItemValue(u"limit"_s), u"50"_s);
    }

    // A page with a cursor leads on; a null cursor ends paging.
    void paging()
    {
        ScriptedServer server;
        Api api(server.url());
        ActivityLogModel model(api.api, nullptr, api.clock);
        model.setActionFilter(u"post.*"_s);
        // The cursor is the id of the last entry on the page, and more() sends it back as
        // before_id, so the next page starts right below 8.
        server.enqueueJson(200, page({9, 8}, 8), u"/api/activity"_s);
        model.reload();
        QTRY_COMPARE(model.count(), 2);
        // The value is fully decoded, so the comparison holds whether or not the asterisk was sent
        // percent-encoded.
        QCOMPARE(server.requests().first().query.queryItemValue(u"action"_s, QUrl::FullyDecoded), u"post.*"_s);
        QVERIFY(model.hasMore());
        server.enqueueJson(200, page({7}, QJsonValue::Null), u"/api/activity"_s);
        model.more();
        QTRY_COMPARE(model.count(), 3);
        QCOMPARE(server.requests().last().query.queryItemValue(u"before_id"_s), u"8"_s);
        QVERIFY(!model.hasMore());
        // With no cursor left this call must send nothing. There is no event to wait for, so the
        // test waits a moment and counts: one request for the first page and one for the second.
        model.more();
        QTest::qWait(100);
        QCOMPARE(server.requests().size(), 2);
    }

    // A new entry announced live: with nothing shown the log reloads; otherwise only the entries newer
    // than the first shown are put on top, from one read of at most 20.
    void liveTopUp()
    {
        ScriptedServer server;
        Api api(server.url());
        ActivityLogModel model(api.api, nullptr, api.clock);
        server.enqueueJson(200, page({}, QJsonValue::Null), u"/api/activity"_s);
        model.reload();
        QTRY_VERIFY(model.empty());

        server.enqueueJson(200, page({5, 4}, QJsonValue::Null), u"/api/activity"_s);
        // The list is empty, so this is a full reload, which the limit of 50 tells apart from the
        // top-up's 20.
        model.refreshTop();
        QTRY_COMPARE(model.count(), 2);
        QCOMPARE(server.requests().last().query.queryItemValue(u"limit"_s), u"50"_s);

        // The answer overlaps what is shown: 5 and 4 are there already, so 7 and 6 are added and
        // the count is 4, not 6. The old first entry, 5, moves to index 2.
        server.enqueueJson(200, page({7, 6, 5, 4}, QJsonValue::Null), u"/api/activity"_s);
        model.refreshTop();
        QTRY_COMPARE(model.count(), 4);
        QCOMPARE(server.requests().last().query.queryItemValue(u"limit"_s), u"20"_s);
        QVERIFY(!server.requests().last().query.hasQueryItem(u"before_id"_s));
        QCOMPARE(model.rows().first().id, 7);
        QCOMPARE(model.rows().at(2).id, 5);

        // A failed top-up changes nothing.
        server.enqueue(500, "{}", u"/api/activity"_s);
        model.refreshTop();
        // A fixed wait, because a failed top-up gives no change to wait for. The error stays empty
        // as well, so the rows already shown remain without a message.
        QTest::qWait(200);
        QCOMPARE(model.count(), 4);
        QVERIFY(model.error().isEmpty());
    }
};

// The models need an application object and its event loop for their timers and network answers,
// which this macro provides. The moc file is included below because the Q_OBJECT class is defined
// in this source file and not in a header.
QTEST_MAIN(TestActivity)
#include "tst_activity.moc"
