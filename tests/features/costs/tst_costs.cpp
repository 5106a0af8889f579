// The costs page's model against a scripted server: amounts as the page writes them, a report
// without clients, month paging across a year end (and never past the current month), each month
// read once, and the exports with their names and queries.
#include "features/costs/costs_model.h"
#include "features/costs/costs_rules.h"

#include "core/clock.h"
#include "data/api/api_client.h"
#include "data/api/token_store.h"
#include "support/scripted_server.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QtTest>

using namespace Qt::StringLiterals;
using namespace corvanel;
using corvanel::test::ScriptedServer;

namespace {

// The token store, clock and client one test needs, pointed at the given server. Tests pass the
// same clock to CostsModel, so the current month is fixed by the test and not by the machine. The
// clock is declared before api because api is built from it.
struct Api
{
    Api(const QString &url, const QDateTime &now)
        : clock(now, 1.0), tokens(std::make_unique<MemorySecureStore>()), api(tokens, url, clock)
    {}
    ManualClock clock; // real waits: the API client's time limits are read from it
    TokenStore tokens;
    ApiClient api;
};

// Noon on the 15th is far from either end of the month, so no time zone moves it out of January.
// January also makes a single step back cross the year.
const QDateTime midJanuary(QDate(2026, 1, 15), QTime(12, 0));

// Puts the same amount on the report, its one client and that client's one account, so one
// expected text can be checked at all three levels.
QByteArray reportWith(double accountUsd)
{
    const QJsonObject account{{u"handle"_s, u"acme"_s}, {u"requests"_s, 3}, {u"total_usd"_s, accountUsd}};
    const QJsonObject client{{u"client_id"_s, u"c1"_s},
                             {u"name"_s, u"Acme Foods"_s},
                             {u"total_usd"_s, accountUsd},
                             {u"accounts"_s, QJsonArray{account}}};
    return QJsonDocument(QJsonObject{{u"total_usd"_s, accountUsd}, {u"clients"_s, QJsonArray{client}}}).toJson();
}

// value(0) on an empty list gives an invalid variant and so an empty map. A missing client then
// shows up as a failed comparison, not as an access out of range.
QVariantMap firstClient(const CostsModel &model)
{
    return model.clients().value(0).toMap();
}

} // namespace

class TestCosts : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Below a dollar three decimals, from a dollar on two.
    void amounts_data()
    {
        QTest::addColumn<double>("usd");
        QTest::addColumn<QString>("shown");
        QTest::newRow("one post") << 0.015 << u"$0.015"_s;
        QTest::newRow("one post with a link") << 0.2 << u"$0.200"_s;
        // Exactly 1.0 already takes two decimals, while 0.2 above keeps three and reads $0.200.
        QTest::newRow("a dollar") << 1.0 << u"$1.00"_s;
        QTest::newRow("dollars and cents") << 12.5 << u"$12.50"_s;
    }
    void amounts()
    {
        QFETCH(double, usd);
        QFETCH(QString, shown);
        ScriptedServer server;
        server.enqueue(200, reportWith(usd), u"/api/reports/costs"_s);
        Api api(server.url(), midJanuary);
        // Building the model is enough to load the clock's month, as no other call comes before
        // the wait. The answer is therefore queued first.
        CostsModel model(api.api, api.clock);
        QTRY_VERIFY(!model.loading());
        QCOMPARE(model.total(), shown);
        QCOMPARE(firstClient(model)[u"total"_s].toString(), shown);
        const QVariantMap account = firstClient(model)[u"accounts"_s].toList().value(0).toMap();
        // An account keeps its sum under "amount", where the client map uses "total".
        QCOMPARE(account[u"amount"_s].toString(), shown);
        QCOMPARE(account[u"title"_s].toString(), u"@acme"_s);
        QCOMPARE(account[u"subtitle"_s].toString(), u"3 requests"_s);
    }

    void reportWithoutClients()
    {
        ScriptedServer server;
        // Neither total_usd nor clients is present, yet this is a valid report and no failure. The
        // missing total counts as 0, which is below a dollar and so reads $0.000.
        server.enqueue(200, "{}", u"/api/reports/costs"_s);
        Api api(server.url(), midJanuary);
        CostsModel model(api.api, api.clock);
        QTRY_VERIFY(!model.loading());
        QVERIFY(!model.failed());
        QCOMPARE(model.total(), u"$0.000"_s);
        QVERIFY(model.clients().isEmpty());
    }

    void paging_data()
    {
        QTest::addColumn<QDate>("month");
        QTest::addColumn<QDate>("before");
        QTest::addColumn<QDate>("after");
        QTest::newRow("January") << QDate(2026, 1, 1) << QDate(2025, 12, 1) << QDate(2026, 2, 1);
        QTest::newRow("December") << QDate(2025, 12, 1) << QDate(2025, 11, 1) << QDate(2026, 1, 1);
        // 31 March has no counterpart in February or April, so both steps land on the first of the
        // month: 1 February and 1 April.
        QTest::newRow("a day within the month") << QDate(2026, 3, 31) << QDate(2026, 2, 1) << QDate(2026, 4, 1);
    }
    void paging()
    {
        QFETCH(QDate, month);
        QFETCH(QDate, before);
        QFETCH(QDate, after);
        QCOMPARE(costs::previousMonth(month), before);
        QCOMPARE(costs::nextMonth(month), after);
        // Compares keys, not dates, because the way back ends on the first: from 31 March the
        // round trip gives 1 March, and both have the same month key.
        QCOMPARE(costs::monthKey(costs::nextMonth(before)), costs::monthKey(month));
    }

    // On the current month "Next month" leads nowhere; across the year end and back, each month is
    // asked for once, by its key.
    void pagingAcrossTheYearEnd()
    {
        ScriptedServer server;
        // Both answers share one path, so their order decides: January gets 1 and December 12.5. A
        // third request would find nothing queued.
        server.enqueue(200, reportWith(1), u"/api/reports/costs"_s);
        server.enqueue(200, reportWith(12.5), u"/api/reports/costs"_s);
        Api api(server.url(), midJanuary);
        CostsModel model(api.api, api.clock);
        QTRY_VERIFY(!model.loading());
        QCOMPARE(model.monthTitle(), u"January 2026"_s);
        QVERIFY(!model.canGoForward());
        // The call itself must do nothing here; the limit does not rest on callers asking
        // canGoForward first.
        model.showNextMonth();
        QCOMPARE(model.monthTitle(), u"January 2026"_s);

        model.showPreviousMonth();
        QCOMPARE(model.monthTitle(), u"December 2025"_s);
        QVERIFY(model.canGoForward());
        // The title moves to December at once, while the report is still on its way.
        QVERIFY(model.loading());
        QTRY_COMPARE(model.total(), u"$12.50"_s);

        model.showNextMonth();
        QCOMPARE(model.monthTitle(), u"January 2026"_s);
        // January comes back without a load, and its total is its own $1.00 again, not December's
        // $12.50.
        QVERIFY(!model.loading());
        QCOMPARE(model.total(), u"$1.00"_s);
        QStringList asked;
        for (const auto &r : server.requests())
            asked.append(r.query.queryItemValue(u"month"_s));
        QCOMPARE(asked, (QStringList{u"2026-01"_s, u"2025-12"_s}));
    }

    // One client's PDF and every client's CSV, each with the shown month; a refusal says why.
    void exports()
    {
        ScriptedServer server;
        server.enqueue(200, reportWith(1), u"/api/reports/costs"_s);
        Api api(server.url(), midJanuary);
        CostsModel model(api.api, api.clock);
        // The model's one FileDownload serves each export in this test, so both spies are attached
        // before the first export and their counts add up across the three.
        FileDownload &download = *model.download();
        QSignalSpy ready(&download, &FileDownload::ready);
        QSignalSpy failed(&download, &FileDownload::failed);
        QTRY_VERIFY(!model.loading());

        server.enqueue(ScriptedServer::Answer{ScriptedServer::response(200, "%PDF-1.4 costs", "application/pdf"),
                                              u"/api/reports/costs.pdf"_s});
        model.exportReport(u"c1"_s, u"Acme Foods"_s, u"pdf"_s);
        // Ignored while the PDF is in progress, not put in a queue: the CSV path is later found to
        // have had just one request, the one for all clients.
        model.exportReport(u"c1"_s, u"Acme Foods"_s, u"csv"_s); // one at a time
        QTRY_COMPARE(ready.count(), 1);
        // The second argument of ready is a URL that ends in the suggested file name: "Acme Foods"
        // becomes acme-foods, followed by the key of the shown month.
        QCOMPARE(ready.first().at(1).toUrl().fileName(), u"tamvo-costs-acme-foods-2026-01.pdf"_s);
        const auto pdf = server.requestsFor(u"/api/reports/costs.pdf"_s);
        QCOMPARE(pdf.size(), 1);
        QCOMPARE(pdf.first().query.queryItemValue(u"client_id"_s), u"c1"_s);
        QCOMPARE(pdf.first().query.queryItemValue(u"month"_s), u"2026-01"_s);
        QTemporaryDir dir;
        QVERIFY(download.save(QUrl::fromLocalFile(dir.filePath(u"costs.pdf"_s))));
        // Called once the file is saved, and before the next export is started.
        download.finish();
        QFile written(dir.filePath(u"costs.pdf"_s));
        QVERIFY(written.open(QIODevice::ReadOnly));
        QCOMPARE(written.readAll(), QByteArray("%PDF-1.4 costs"));

        server.enqueue(ScriptedServer::Answer{ScriptedServer::response(200, "Month\r\n", "text/csv"),
                                              u"/api/reports/costs.csv"_s});
        // An empty client id and name stand for all clients: the file name says "all", and
        // client_id is left out of the query, not sent empty.
        model.exportReport({}, {}, u"csv"_s);
        QTRY_COMPARE(ready.count(), 2);
        QCOMPARE(ready.last().at(1).toUrl().fileName(), u"tamvo-costs-all-2026-01.csv"_s);
        const auto csv = server.requestsFor(u"/api/reports/costs.csv"_s);
        QCOMPARE(csv.size(), 1);
        QVERIFY(!csv.first().query.hasQueryItem(u"client_id"_s));
        download.finish();

        server.enqueue(ScriptedServer::Answer{
            ScriptedServer::response(403, "{\"error\":{\"code\":\"forbidden\",\"message\":\"Only staff can do that.\"}}"),
            u"/api/reports/costs.csv"_s});
        model.exportReport({}, {}, u"csv"_s);
        QTRY_COMPARE(failed.count(), 1);
        QCOMPARE(failed.first().first().toString(), u"Only staff can do that."_s);
        // A refused export ends by itself: busy is off again although finish was not called.
        QVERIFY(!download.busy());
    }
};

QTEST_MAIN(TestCosts)
#include "tst_costs.moc"
