// The month's X costs of the stand-in server: sums of the paid requests the dry-run publisher made
// for a scripted set of posts (captions with and without links, thread parts, a blank part, an
// Instagram target), the month's bounds at midnight in the workspace's zone, the CSV with its quoting
// and the PDF, and who may read them.
#include "local_server.h"

#include <QtTest>

using namespace Qt::StringLiterals;
using namespace corvanel;
using namespace corvanel::test;

namespace {

// The workspace reads its months in New York: midnight there is 05:00 UTC in winter, 04:00 in summer.
const QString zone = u"America/New_York"_s;

QDateTime utc(const QString &iso)
{
    return QDateTime::fromString(iso, Qt::ISODate).toUTC();
}

} // namespace

class TestServerCosts : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<LocalServer> m_server;
    QString m_bloom;
    QString m_evil;
    QHash<QString, QString> m_accounts; // handle to id

    QString addAccount(const QString &client, const QString &platform, const QString &handle)
    {
        const QString id = m_server->asOwner("POST", u"/api/clients/%1/accounts/dev"_s.arg(client),
                                             QJsonObject{{u"platform"_s, platform}, {u"handle"_s, handle}})
                               .json()[u"id"_s]
                               .toString();
        m_accounts.insert(handle, id);
        return id;
    }

    // Publishes a post at the given instant through the dry-run publisher, as the scheduler does.
    bool publishAt(const QDateTime &at, const QString &client, const QString &caption, const QJsonArray &targets)
    {
        m_server->clock.setNow(at);
        const HttpResult created = m_server->asOwner(
            "POST", u"/api/posts"_s,
            QJsonObject{{u"client_id"_s, client}, {u"caption"_s, caption}, {u"action"_s, u"publish_now"_s}, {u"targets"_s, targets}});
        if (created.status != 201)
            return false;
        m_server->clock.advance(std::chrono::seconds(2));
        const QString path = u"/api/posts/"_s + created.json()[u"id"_s].toString();
        return QTest::qWaitFor([&] { return m_server->asOwner("GET", path).json()[u"status"_s] == u"published"_s; }, 5000);
    }

    QJsonObject target(const QString &handle, const QStringList &thread = {}) const
    {
        QJsonObject t{{u"account_id"_s, m_accounts.value(handle)}};
        if (!thread.isEmpty())
            t.insert(u"options"_s, QJsonObject{{u"thread"_s, QJsonArray::fromStringList(thread)}});
        return t;
    }

private Q_SLOTS:
    void initTestCase()
    {
        server::ServerOptions options;
        options.accessTtlSeconds = 400 * 24 * 3600; // the clock moves over months
        m_server = std::make_unique<LocalServer>(options);
        m_server->clock.setNow(utc(u"2026-02-01T12:00:00Z"_s));
        QVERIFY(m_server->start());
        const auto owner = setupOwner(m_server->url({}), ownerPassword, zone);
        QVERIFY(owner);
        m_server->owner = *owner;

        // Names a spreadsheet must neither split nor run.
        m_bloom = m_server->addClient(u"Bloom & Co, \"Best\""_s);
        m_evil = m_server->addClient(u"=Evil"_s);
        addAccount(m_bloom, u"x"_s, u"bloom"_s);
        addAccount(m_bloom, u"instagram"_s, u"bloomgram"_s);
        addAccount(m_evil, u"x"_s, u"evil"_s);

        // 23:30 on the last of February in New York is already March in UTC: February's.
        QVERIFY(publishAt(utc(u"2026-03-01T04:30:00Z"_s), m_bloom, u"Hello"_s, {target(u"bloom"_s)}));
        // March: a caption with a link, a thread of a plain part, a blank part and a part with a link,
        // and an Instagram target that costs nothing.
        QVERIFY(publishAt(utc(u"2026-03-01T05:30:00Z"_s), m_bloom, u"See https://bloom.example"_s,
                          {target(u"bloom"_s, {u"Part two"_s, u"   "_s, u"More at https://x.example/a"_s}),
                           target(u"bloomgram"_s)}));
        // 23:30 on the last of March in New York is April in UTC: March's.
        QVERIFY(publishAt(utc(u"2026-04-01T03:30:00Z"_s), m_evil, u"Plain"_s, {target(u"evil"_s)}));
        // 00:30 on the first of April in New York: April's.
        QVERIFY(publishAt(utc(u"2026-04-01T04:30:00Z"_s), m_evil, u"April"_s, {target(u"evil"_s)}));
    }

    void monthTotals_data()
    {
        QTest::addColumn<QString>("month");
        QTest::addColumn<double>("total");
        QTest::addColumn<QStringList>("clients");
        QTest::newRow("February") << u"2026-02"_s << 0.015 << QStringList{u"Bloom & Co, \"Best\""_s};
        QTest::newRow("March") << u"2026-03"_s << 0.43 << QStringList{u"=Evil"_s, u"Bloom & Co, \"Best\""_s};
        QTest::newRow("April") << u"2026-04"_s << 0.015 << QStringList{u"=Evil"_s};
        QTest::newRow("nothing in May") << u"2026-05"_s << 0.0 << QStringList{};
    }
    void monthTotals()
    {
        QFETCH(QString, month);
        QFETCH(double, total);
        QFETCH(QStringList, clients);
        const HttpResult r = m_server->asOwner("GET", u"/api/reports/costs?month="_s + month);
        QCOMPARE(r.status, 200);
        QCOMPARE(r.json()[u"month"_s].toString(), month);
        QCOMPARE(r.json()[u"total_usd"_s].toDouble(), total);
        QStringList names;
        const QJsonArray listed = r.json()[u"clients"_s].toArray();
        for (const QJsonValue &c : listed)
            names.append(c[u"name"_s].toString());
        QCOMPARE(names, clients);
    }

    // Per client and account: each paid request counted, thread parts included, blank parts and
    // Instagram not.
    void perClientAndAccount()
    {
        const QJsonArray clients = m_server->asOwner("GET", u"/api/reports/costs?month=2026-03"_s).json()[u"clients"_s].toArray();
        QCOMPARE(clients.size(), 2);
        const QJsonObject bloom = clients[1].toObject();
        QCOMPARE(bloom[u"client_id"_s].toString(), m_bloom);
        QCOMPARE(bloom[u"total_usd"_s].toDouble(), 0.415);
        const QJsonArray accounts = bloom[u"accounts"_s].toArray();
        QCOMPARE(accounts.size(), 1);
        QCOMPARE(accounts[0][u"handle"_s].toString(), u"bloom"_s);
        QCOMPARE(accounts[0][u"requests"_s].toInt(), 3);
        QCOMPARE(accounts[0][u"total_usd"_s].toDouble(), 0.415);
        QCOMPARE(clients[0][u"accounts"_s][0][u"requests"_s].toInt(), 1);
        QCOMPARE(clients[0][u"total_usd"_s].toDouble(), 0.015);
    }

    // Without a month, the current one in the workspace's zone: at 03:30 UTC on the first of April
    // it is still March in New York.
    void currentMonthInTheWorkspaceZone()
    {
        m_server->clock.setNow(utc(u"2026-04-01T03:30:00Z"_s));
        QCOMPARE(m_server->asOwner("GET", u"/api/reports/costs"_s).json()[u"month"_s].toString(), u"2026-03"_s);
        m_server->clock.setNow(utc(u"2026-04-01T04:30:00Z"_s));
        QCOMPARE(m_server->asOwner("GET", u"/api/reports/costs"_s).json()[u"month"_s].toString(), u"2026-04"_s);
    }

    void refusals_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("status");
        QTest::newRow("month 13") << u"/api/reports/costs?month=2026-13"_s << 400;
        QTest::newRow("one-digit month") << u"/api/reports/costs?month=2026-3"_s << 400;
        QTest::newRow("a day") << u"/api/reports/costs.csv?month=2026-03-01"_s << 400;
        QTest::newRow("a word") << u"/api/reports/costs.pdf?month=march"_s << 400;
        QTest::newRow("unknown client") << u"/api/reports/costs.csv?month=2026-03&client_id=nobody"_s << 404;
    }
    void refusals()
    {
        QFETCH(QString, path);
        QFETCH(int, status);
        QCOMPARE(m_server->asOwner("GET", path).status, status);
    }

    // Cells quoted when they hold a comma or a quote (quotes doubled), a name starting like a formula
    // kept from running, CR LF line ends, amounts with three decimals and a total row.
    void csv()
    {
        const HttpResult all = m_server->asOwner("GET", u"/api/reports/costs.csv?month=2026-03"_s);
        QCOMPARE(all.status, 200);
        QCOMPARE(all.body, QByteArray("Month,Client,Account,Requests,Amount (USD)\r\n"
                                      "2026-03,'=Evil,evil,1,0.015\r\n"
                                      "2026-03,\"Bloom & Co, \"\"Best\"\"\",bloom,3,0.415\r\n"
                                      "2026-03,All clients,Total,4,0.430\r\n"));
        const HttpResult one = m_server->asOwner("GET", u"/api/reports/costs.csv?month=2026-03&client_id="_s + m_bloom);
        QCOMPARE(one.body, QByteArray("Month,Client,Account,Requests,Amount (USD)\r\n"
                                      "2026-03,\"Bloom & Co, \"\"Best\"\"\",bloom,3,0.415\r\n"
                                      "2026-03,\"Bloom & Co, \"\"Best\"\"\",Total,3,0.415\r\n"));
    }

    void pdf()
    {
        const HttpResult r = m_server->asOwner("GET", u"/api/reports/costs.pdf?month=2026-03&client_id="_s + m_bloom);
        QCOMPARE(r.status, 200);
        QVERIFY(r.body.startsWith("%PDF-"));
        bool typed = false;
        for (const auto &[name, value] : r.headers)
            typed = typed || (name.compare("Content-Type", Qt::CaseInsensitive) == 0 && value == "application/pdf");
        QVERIFY(typed);
    }

    // The agency's team reads costs; a client's own login reads none of them.
    void staffOnly()
    {
        const ServerTokens login = m_server->addClientLogin(m_bloom, u"ann@bloom.example"_s);
        QVERIFY(!login.accessToken.isEmpty());
        for (const QString &path : {u"/api/reports/costs?month=2026-03"_s, u"/api/reports/costs.csv?month=2026-03"_s,
                                    u"/api/reports/costs.pdf?month=2026-03&client_id="_s + m_bloom})
            QCOMPARE(m_server->as(login, "GET", path).status, 403);
    }
};

QTEST_MAIN(TestServerCosts)
#include "tst_server_costs.moc"
