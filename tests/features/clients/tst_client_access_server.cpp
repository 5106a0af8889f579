// The share-link and login lists of a client's page against the stand-in server over HTTP: what they
// list, the link handed out once, and what a change or a refusal leaves.
#include "core/clock.h"
#include "core/widgets/feedback.h"
#include "data/api/task_outcome.h"
#include "data/api/token_store.h"
#include "data/cache/app_db.h"
#include "data/repository.h"
#include "features/clients/client_access_models.h"
#include "server/local_server.h"
#include "state/app_state.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QtTest>

using namespace Qt::StringLiterals;
using namespace corvanel;
using namespace corvanel::test;

namespace {

QJsonArray listOf(const HttpResult &answer)
{
    return QJsonDocument::fromJson(answer.body).array();
}

bool settled(const ServerListModel &list)
{
    return QTest::qWaitFor([&] { return !list.loading(); }, 10000);
}

QStringList column(const QAbstractItemModel &list, int role)
{
    QStringList values;
    for (int row = 0; row < list.rowCount(); ++row)
        values << list.index(row, 0).data(role).toString();
    return values;
}

} // namespace

class TestClientAccessServer : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<LocalServer> m_server;
    QTemporaryDir m_dir;
    std::unique_ptr<AppDb> m_db;
    std::unique_ptr<TokenStore> m_tokens;
    std::unique_ptr<AppState> m_state;
    // Stands for the window, so that notices and questions are kept.
    QObject m_host;

    // A new client on the server, as the page hands it to the sections.
    ClientView newClient(const QString &name)
    {
        ClientView client;
        client.valid = true;
        client.id = m_server->addClient(name, u"Europe/London"_s);
        client.name = name;
        client.timezone = u"Europe/London"_s;
        return client;
    }

private Q_SLOTS:
    void initTestCase()
    {
        m_server = std::make_unique<LocalServer>();
        QVERIFY(m_server->startWithOwner());
        m_db = std::make_unique<AppDb>(m_dir.path());
        m_tokens = std::make_unique<TokenStore>(std::make_unique<MemorySecureStore>());
        m_state = std::make_unique<AppState>(*m_db, *m_tokens, AppSettings{m_server->url({}), ThemeMode::System},
                                             Clock::system());
        QVERIFY(finish(m_state->api().signIn({}, ownerPassword, false, u"UTC"_s)).value);
        Feedback::instance()->attachHost(&m_host);
    }

    void cleanupTestCase()
    {
        Feedback::instance()->detachHost(&m_host);
        m_state->repository()->dispose();
        m_state.reset();
    }

    void links_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("validity");
        QTest::addColumn<QString>("address");
        QTest::newRow("connect") << u"connect-links"_s << u"Connect link"_s << u"Valid for 7 days"_s
                                 << u"/links/connect/"_s;
        QTest::newRow("approval") << u"approval-links"_s << u"Approval link"_s << u"Valid for 14 days"_s
                                  << u"/links/approval/"_s;
    }

    // A new link is handed out once with its full address and then listed without it, with the
    // kind's label; revoking it, here or elsewhere, takes it off the list at once.
    void links()
    {
        QFETCH(QString, kind);
        QFETCH(QString, title);
        QFETCH(QString, validity);
        QFETCH(QString, address);
        const ClientView client = newClient(u"Links "_s + kind);
        ShareLinksModel list(*m_state);
        QSignalSpy ready(&list, &ShareLinksModel::linkReady);
        list.setKind(kind);
        list.setClient(client);
        QVERIFY(settled(list));
        QCOMPARE(list.rowCount(), 0);
        QVERIFY(list.error().isEmpty());

        list.create();
        list.create();
        QTRY_COMPARE_WITH_TIMEOUT(ready.size(), 2, 10000);
        const QList<QVariant> shown = ready.first();
        QCOMPARE(shown[0].toString(), title);
        QCOMPARE(shown[1].toString(), validity);
        QCOMPARE(shown[2].toString(),
                 u"This is the only time the full link is shown. Send it to "_s + client.name + u" privately."_s);
        QVERIFY2(shown[3].toString().startsWith(m_server->url(address)), qPrintable(shown[3].toString()));
        QTRY_COMPARE_WITH_TIMEOUT(list.rowCount(), 2, 10000);
        const QString label = LinkKind::of(kind)->newLabel(QDate::currentDate());
        QCOMPARE(column(list, ShareLinksModel::TitleRole), (QStringList{label, label}));
        QVERIFY(column(list, ShareLinksModel::SubtitleRole).first().startsWith(u"Expires "_s));

        // Newest first: the second link made is listed first, and only its page stops working.
        const QStringList ids = column(list, ShareLinksModel::LinkIdRole);
        list.revoke(ids[0]);
        QTRY_COMPARE_WITH_TIMEOUT(column(list, ShareLinksModel::LinkIdRole), QStringList{ids[1]}, 10000);
        QCOMPARE(m_server->call("GET", QUrl(ready.last()[3].toString()).path()).status, 410);
        QCOMPARE(m_server->call("GET", QUrl(shown[3].toString()).path()).status, 200);

        QCOMPARE(m_server->asOwner("DELETE", u"/api/"_s + kind + u'/' + ids[1]).status, 200);
        list.invalidate();
        QTRY_COMPARE_WITH_TIMEOUT(list.rowCount(), 0, 10000);
    }

    // A list gone before the creation's answer hands out nothing; the link is still made and is
    // listed without its address.
    void linkOfAGoneListIsNotShown()
    {
        const ClientView client = newClient(u"Gone"_s);
        bool shown = false;
        {
            ShareLinksModel list(*m_state);
            list.setKind(u"connect-links"_s);
            list.setClient(client);
            connect(&list, &ShareLinksModel::linkReady, this, [&shown] { shown = true; });
            list.create();
        }
        const QString path = u"/api/clients/"_s + client.id + u"/connect-links"_s;
        QTRY_COMPARE_WITH_TIMEOUT(listOf(m_server->asOwner("GET", path)).size(), 1, 10000);
        QTest::qWait(200);
        QVERIFY(!shown);
        QVERIFY(!listOf(m_server->asOwner("GET", path)).first().toObject().contains(u"url"_s));
    }

    // Inviting, using the invitation, turning off after the question and a new link that turns the
    // login back on, each seen in the list; a refused invitation is an error notice and no link.
    void logins()
    {
        const ClientView client = newClient(u"Bakery"_s);
        ClientLoginsModel list(*m_state);
        QSignalSpy ready(&list, &ClientLoginsModel::linkReady);
        list.setClient(client);
        QVERIFY(settled(list));
        QCOMPARE(list.rowCount(), 0);

        list.invite(u"  Ana Ruiz "_s, u" ana@bakery.test "_s);
        QTRY_COMPARE_WITH_TIMEOUT(ready.size(), 1, 10000);
        QCOMPARE(ready[0][0].toString(), u"Login link"_s);
        QCOMPARE(ready[0][1].toString(), u"Valid for 7 days, works once"_s);
        QVERIFY(ready[0][2].toString().startsWith(u"Send this to Ana Ruiz privately."_s));
        QTRY_COMPARE_WITH_TIMEOUT(list.rowCount(), 1, 10000);
        QCOMPARE(column(list, ClientLoginsModel::TitleRole), QStringList{u"Ana Ruiz"_s});
        QCOMPARE(column(list, ClientLoginsModel::SubtitleRole), QStringList{u"ana@bakery.test · invite not used yet"_s});

        list.invite(QString(), u"bo@bakery.test"_s);
        QTRY_COMPARE_WITH_TIMEOUT(ready.size(), 2, 10000);
        QVERIFY(ready[1][2].toString().startsWith(u"Send this to bo@bakery.test privately."_s));
        QTRY_COMPARE_WITH_TIMEOUT(list.rowCount(), 2, 10000);
        QCOMPARE(column(list, ClientLoginsModel::TitleRole)[1], u"bo@bakery.test"_s);

        QCOMPARE(m_server->choosePassword(ready[0][3].toString(), LocalServer::clientPassword), 200);
        list.invalidate();
        QTRY_COMPARE_WITH_TIMEOUT(column(list, ClientLoginsModel::SubtitleRole)[0], u"ana@bakery.test"_s, 10000);

        const QString ana = column(list, ClientLoginsModel::LoginIdRole)[0];
        list.turnOff(ana);
        QVERIFY(Feedback::instance()->confirmOpen());
        QCOMPARE(Feedback::instance()->confirmTitle(), u"Turn off Ana Ruiz's login?"_s);
        Feedback::instance()->answerConfirm(false);
        QTest::qWait(200);
        QCOMPARE(column(list, ClientLoginsModel::SubtitleRole)[0], u"ana@bakery.test"_s);
        list.turnOff(ana);
        Feedback::instance()->answerConfirm(true);
        QTRY_COMPARE_WITH_TIMEOUT(column(list, ClientLoginsModel::SubtitleRole)[0], u"ana@bakery.test · turned off"_s,
                                  10000);
        QCOMPARE(list.index(0, 0).data(ClientLoginsModel::OffersTurnOffRole).toBool(), false);
        QVERIFY(m_server->signIn(u"ana@bakery.test"_s, LocalServer::clientPassword).accessToken.isEmpty());

        list.newLink(ana);
        QTRY_COMPARE_WITH_TIMEOUT(ready.size(), 3, 10000);
        QVERIFY(ready[2][2].toString().startsWith(u"Send this to Ana Ruiz privately."_s));
        QTRY_COMPARE_WITH_TIMEOUT(list.index(0, 0).data(ClientLoginsModel::OffersTurnOffRole).toBool(), true, 10000);

        // "Copy link" on the sheet: the address goes to the clipboard, and a notice says so.
        LinkClipboard::copy(ready[2][3].toString());
        QCOMPARE(QGuiApplication::clipboard()->text(), ready[2][3].toString());
        QCOMPARE(Feedback::instance()->noticeMessage(), u"Link copied"_s);
        QVERIFY(!Feedback::instance()->noticeError());

        list.invite(u"Again"_s, u"ana@bakery.test"_s);
        QTRY_VERIFY_WITH_TIMEOUT(Feedback::instance()->noticeError(), 10000);
        QVERIFY(!Feedback::instance()->noticeMessage().isEmpty());
        QTest::qWait(200);
        QCOMPARE(ready.size(), 3);
        QCOMPARE(list.rowCount(), 2);
    }
};

QTEST_MAIN(TestClientAccessServer)
#include "tst_client_access_server.moc"
