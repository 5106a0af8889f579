// A new list reaches the views as row changes, never as a reset.
#include "state/record_models.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace corvanel;

namespace {

// "id" or "id=name"; the name defaults to the id.
QList<Client> clients(const QString &spec)
{
    QList<Client> list;
    // Skipping empty parts makes an empty text an empty list, not one client without an id. "a
    // b=bee" gives a named a and b named bee.
    for (const QString &item : spec.split(u' ', Qt::SkipEmptyParts)) {
        Client c;
        const QStringList parts = item.split(u'=');
        c.id = parts.first();
        c.name = parts.value(1, c.id);
        list.append(c);
    }
    return list;
}

} // namespace

class RecordModelsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void rowChanges_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");
        QTest::addColumn<int>("inserts");
        QTest::addColumn<int>("removes");
        QTest::addColumn<int>("moves");
        QTest::addColumn<int>("changes");
        // The numbers count signals, not rows: neighbours that come or go together share one, so
        // three new rows in a block are 1.
        QTest::newRow("first list") << u""_s << u"a b c"_s << 1 << 0 << 0 << 0;
        QTest::newRow("a page appended at once") << u"a b"_s << u"a b c d e"_s << 1 << 0 << 0 << 0;
        QTest::newRow("same list") << u"a b c"_s << u"a b c"_s << 0 << 0 << 0 << 0;
        QTest::newRow("one row changed") << u"a b c"_s << u"a b=bee c"_s << 0 << 0 << 0 << 1;
        QTest::newRow("middle removed") << u"a b c d"_s << u"a d"_s << 0 << 1 << 0 << 0;
        // Here a, c and e go, and the rows between them stay, so there are three removals; b and c
        // in the row above are neighbours and need one.
        QTest::newRow("separate removals") << u"a b c d e"_s << u"b d"_s << 0 << 3 << 0 << 0;
        QTest::newRow("inserted in between") << u"a d"_s << u"a b c d"_s << 1 << 0 << 0 << 0;
        // Taking c to the top is a single move, as a and b keep their order. The new name is
        // reported apart from it.
        QTest::newRow("moved up and renamed") << u"a b c"_s << u"c=aa a b"_s << 0 << 0 << 1 << 1;
        // One row can stay where it is, and the other three move around it.
        QTest::newRow("reversed") << u"a b c d"_s << u"d c b a"_s << 0 << 0 << 3 << 0;
        // b and d go singly, which leaves a c e; e moves ahead of a and gets a new name, and x and
        // y come in at separate places.
        QTest::newRow("everything at once") << u"a b c d e"_s << u"x e=ee a y c"_s << 2 << 2 << 1 << 1;
        QTest::newRow("emptied") << u"a b"_s << u""_s << 0 << 1 << 0 << 0;
        QTest::newRow("repeated id keeps the first") << u"a"_s << u"a b b=other"_s << 1 << 0 << 0 << 0;
    }

    void rowChanges()
    {
        QFETCH(QString, before);
        QFETCH(QString, after);
        QFETCH(int, inserts);
        QFETCH(int, removes);
        QFETCH(int, moves);
        QFETCH(int, changes);

        ClientListModel model;
        // The first list is set before the tester and the spies are attached, so they see only the
        // step from before to after.
        model.setClients(clients(before));
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
        QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
        QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
        QSignalSpy moved(&model, &QAbstractItemModel::rowsMoved);
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        QSignalSpy counted(&model, &KeyedListModel::countChanged);

        const QList<Client> target = clients(after);
        model.setClients(target);

        QList<Client> expected;
        // Builds the expected list with the rule for repeated ids: the first one wins, so "a b
        // b=other" leaves a and b, with b still named b.
        for (const Client &c : target) {
            if (std::none_of(expected.cbegin(), expected.cend(),
                             [&c](const Client &e) { return e.id == c.id; }))
                expected.append(c);
        }
        QCOMPARE(model.clients(), expected);
        for (int row = 0; row < model.rowCount(); ++row)
            QCOMPARE(model.data(model.index(row), model.roleNames().key("name")).toString(),
                     expected.at(row).name);
        QCOMPARE(reset.size(), 0);
        QCOMPARE(inserted.size(), inserts);
        QCOMPARE(removed.size(), removes);
        QCOMPARE(moved.size(), moves);
        QCOMPARE(changed.size(), changes);
        // The count is announced once, and only if it differs in the end. "everything at once"
        // removes two rows and inserts two, so 5 stays 5 and nothing is sent.
        QCOMPARE(counted.size(), model.count() != clients(before).size() ? 1 : 0);
    }

    void lookupsByIdAndRow()
    {
        ClientListModel model;
        model.setClients(clients(u"a=Alpine b=Bloom"_s));
        QCOMPARE(model.indexOfKey(u"b"_s), 1);
        QCOMPARE(model.indexOfKey(u"z"_s), -1);
        QCOMPARE(model.get(0).name, u"Alpine"_s);
        QVERIFY(model.get(0).valid);
        // A row past the end gives a record that is not valid, so a caller has to check valid
        // before using it.
        QVERIFY(!model.get(5).valid);
        // A name of one word gives its first two letters in capitals.
        QCOMPARE(model.data(model.index(1), model.roleNames().key("initials")).toString(), u"BL"_s);
    }

    void aChangedRowNamesTheRolesThatChanged()
    {
        // A rename changes the name and the initials, and nothing else a delegate reads.
        ClientListModel model;
        model.setClients(clients(u"a=Alpine b=Bloom"_s));
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        model.setClients(clients(u"a=Alpine b=Cedar"_s));
        QCOMPARE(changed.size(), 1);
        QCOMPARE(changed.first().at(0).value<QModelIndex>().row(), 1);
        // The third argument of dataChanged holds the changed roles. Their order carries no
        // meaning, so both lists are sorted before they are compared.
        QList<int> roles = changed.first().at(2).value<QList<int>>();
        std::sort(roles.begin(), roles.end());
        const QHash<int, QByteArray> names = model.roleNames();
        // The role numbers are looked up by name, so the test doesn't depend on how the model
        // numbers them.
        QList<int> expected{names.key("name"), names.key("initials")};
        std::sort(expected.begin(), expected.end());
        QCOMPARE(roles, expected);
    }
};

QTEST_GUILESS_MAIN(RecordModelsTest)
#include "tst_record_models.moc"
