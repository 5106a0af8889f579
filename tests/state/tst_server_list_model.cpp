// The shared model of server-only lists: paging, reading again, errors, and which answer may land.
#include "state/server_list_model.h"

#include <QAbstractItemModelTester>
#include <QHash>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>

#include <qcoro/qcorotimer.h>

#include <chrono>

using namespace Qt::StringLiterals;
using namespace corvanel;

namespace {

struct Entry
{
    Q_GADGET
    Q_PROPERTY(QString id MEMBER id)
    Q_PROPERTY(QString text MEMBER text)

public:
    QString id{};
    QString text{};
};

// One scripted answer: the page, or the message of a refusal, after a delay.
struct Answer
{
    QStringList ids{};
    QString next{};
    QString error{};
    int delayMs = 0;
    QString text = u"t"_s;
};

class ScriptedList : public ServerList<Entry>
{
public:
    // The answers for each cursor, taken in turn.
    QHash<QString, QList<Answer>> script;
    QStringList asked;

protected:
    QCoro::Task<Page> fetchPage(QString cursor) override
    {
        asked.append(cursor);
        const Answer answer = script[cursor].takeFirst();
        QTimer timer;
        timer.start(std::chrono::milliseconds(answer.delayMs));
        co_await timer;
        if (!answer.error.isEmpty())
            throw ApiException(403, u"forbidden"_s, answer.error);
        Page page{.next = answer.next};
        for (const QString &id : answer.ids)
            page.rows.append(Entry{id, answer.text});
        co_return page;
    }
};

QStringList ids(const ScriptedList &list)
{
    QStringList shown;
    for (int row = 0; row < list.rowCount(); ++row)
        shown.append(list.index(row).data(list.roleNames().key("id")).toString());
    return shown;
}

} // namespace

class ServerListModelTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void pagesUntilTheLast()
    {
        ScriptedList list;
        QAbstractItemModelTester tester(&list, QAbstractItemModelTester::FailureReportingMode::QtTest);
        list.script[QString()] = {{.ids = {u"a"_s, u"b"_s}, .next = u"p2"_s}};
        list.script[u"p2"_s] = {{.ids = {u"c"_s}}};
        list.reload();
        QVERIFY(list.loading());
        QVERIFY(QTest::qWaitFor([&] { return !list.loading(); }));
        QCOMPARE(ids(list), (QStringList{u"a"_s, u"b"_s}));
        QVERIFY(list.hasMore());

        QSignalSpy inserted(&list, &QAbstractItemModel::rowsInserted);
        list.more();
        QVERIFY(list.loadingMore());
        // A second "more" while one is on its way asks nothing more.
        list.more();
        QVERIFY(QTest::qWaitFor([&] { return !list.loadingMore(); }));
        QCOMPARE(ids(list), (QStringList{u"a"_s, u"b"_s, u"c"_s}));
        QCOMPARE(inserted.size(), 1);
        QVERIFY(!list.hasMore());
        QCOMPARE(list.asked, (QStringList{QString(), u"p2"_s}));
        list.more();
        QCOMPARE(list.asked.size(), 2);
    }

    void invalidateKeepsRowsAndChangesOnlyWhatChanged()
    {
        ScriptedList list;
        list.script[QString()] = {{.ids = {u"a"_s, u"b"_s}}, {.ids = {u"b"_s, u"c"_s}, .text = u"new"_s}};
        list.reload();
        QVERIFY(QTest::qWaitFor([&] { return !list.loading(); }));

        QSignalSpy reset(&list, &QAbstractItemModel::modelReset);
        QSignalSpy changed(&list, &QAbstractItemModel::dataChanged);
        list.invalidate();
        // The rows stay on show while the list is read again.
        QVERIFY(!list.loading());
        QCOMPARE(ids(list), (QStringList{u"a"_s, u"b"_s}));
        QVERIFY(QTest::qWaitFor([&] { return ids(list) == QStringList{u"b"_s, u"c"_s}; }));
        QCOMPARE(reset.size(), 0);
        QCOMPARE(changed.size(), 1);
        QCOMPARE(changed.first().at(2).value<QList<int>>(), QList<int>{list.roleNames().key("text")});
    }

    void onlyTheLatestCallLands()
    {
        // A next page on its way when the list is read again belongs to the old list: it is dropped.
        ScriptedList list;
        list.script[QString()] = {{.ids = {u"a"_s}, .next = u"p2"_s}, {.ids = {u"x"_s}, .next = u"q2"_s, .delayMs = 50}};
        list.script[u"p2"_s] = {{.ids = {u"stale"_s}, .delayMs = 300}};
        list.reload();
        QVERIFY(QTest::qWaitFor([&] { return !list.loading(); }));
        list.more();
        list.invalidate();
        QVERIFY(QTest::qWaitFor([&] { return ids(list) == QStringList{u"x"_s}; }));
        QTest::qWait(400);
        QCOMPARE(ids(list), QStringList{u"x"_s});
        QVERIFY(list.hasMore());
        QVERIFY(!list.loadingMore());
    }

    void anAnswerAfterTheModelIsGoneTouchesNothing()
    {
        auto *list = new ScriptedList;
        list->script[QString()] = {{.ids = {u"a"_s}, .delayMs = 100}};
        list->reload();
        QPointer<ScriptedList> watched(list);
        delete list;
        QTest::qWait(250);
        QVERIFY(!watched);
    }

    void failures()
    {
        ScriptedList list;
        list.script[QString()] = {{.error = u"Not yours."_s}, {.ids = {u"a"_s}, .next = u"p2"_s}};
        list.script[u"p2"_s] = {{.error = u"Try later."_s}, {.ids = {u"b"_s}}};
        list.reload();
        QVERIFY(QTest::qWaitFor([&] { return !list.error().isEmpty(); }));
        QCOMPARE(list.error(), u"Not yours."_s);
        QVERIFY(!list.loading());
        QVERIFY(!list.empty());

        // "Try again" forgets the error and shows the placeholders.
        list.reload();
        QVERIFY(list.loading());
        QVERIFY(list.error().isEmpty());
        QVERIFY(QTest::qWaitFor([&] { return !list.loading(); }));

        // A failed next page keeps what was read and its cursor, so "more" can try it again.
        list.more();
        QVERIFY(QTest::qWaitFor([&] { return !list.error().isEmpty(); }));
        QCOMPARE(ids(list), QStringList{u"a"_s});
        QVERIFY(list.hasMore());
        list.more();
        QVERIFY(QTest::qWaitFor([&] { return ids(list).size() == 2; }));
        QVERIFY(list.error().isEmpty());
    }
};

QTEST_GUILESS_MAIN(ServerListModelTest)
#include "tst_server_list_model.moc"
