// The rules the shell and the shared lists decide by, as pure functions.
#include "data/models.h"
#include "state/app_state.h"
#include "state/record_models.h"
#include "state/shell_rules.h"

#include <QTest>

using namespace Qt::StringLiterals;
using namespace corvanel;

namespace {

// Sets just the fields these tests look at; the others keep their defaults.
Client client(const QString &id, const QString &name, bool archived = false)
{
    Client c;
    c.id = id;
    c.name = name;
    c.archived = archived;
    return c;
}

// The platform and handle matter here because accountsOf orders by them.
Account account(const QString &id, const QString &clientId, const QString &platform, const QString &handle)
{
    Account a;
    a.id = id;
    a.clientId = clientId;
    a.platform = platform;
    a.handle = handle;
    return a;
}

// Takes any list whose records have an id, so order and selection can be compared as short lists
// of ids.
QStringList ids(const auto &records)
{
    QStringList list;
    for (const auto &r : records)
        list.append(r.id);
    return list;
}

} // namespace

// The tests pass plain values to free functions and compare what comes back, so they need no
// server, store or window.
class StateRulesTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Zero has a text of its own, and 1 and 3 cover the singular and the plural.
    void offlinePill_data()
    {
        QTest::addColumn<int>("pending");
        QTest::addColumn<QString>("text");
        QTest::newRow("nothing queued") << 0 << u"Offline · showing saved data"_s;
        QTest::newRow("one") << 1 << u"Offline · 1 change will sync"_s;
        QTest::newRow("several") << 3 << u"Offline · 3 changes will sync"_s;
    }

    void offlinePill()
    {
        QFETCH(int, pending);
        QFETCH(QString, text);
        QCOMPARE(offlinePillText(pending), text);
    }

    // The widths sit on both sides of the limits at 700 and 1100, and on the limit at 1400. A pane
    // needs both a very wide layout and a selection.
    void detailPane_data()
    {
        QTest::addColumn<double>("width");
        QTest::addColumn<bool>("selected");
        QTest::addColumn<ShellLayout>("layout");
        QTest::addColumn<double>("pane");
        // Something is selected here, so the pane width of 0 can only come from the narrow layout.
        QTest::newRow("narrow") << 699.0 << true << ShellLayout::Narrow << 0.0;
        QTest::newRow("wide from 700") << 700.0 << true << ShellLayout::Wide << 0.0;
        QTest::newRow("below very wide keeps no pane") << 1099.0 << true << ShellLayout::Wide << 0.0;
        QTest::newRow("very wide from 1100") << 1100.0 << true << ShellLayout::VeryWide << 380.0;
        QTest::newRow("1200") << 1200.0 << true << ShellLayout::VeryWide << 380.0;
        QTest::newRow("wider pane from 1400") << 1400.0 << true << ShellLayout::VeryWide << 440.0;
        QTest::newRow("1500") << 1500.0 << true << ShellLayout::VeryWide << 440.0;
        QTest::newRow("nothing selected") << 1500.0 << false << ShellLayout::VeryWide << 0.0;
    }

    void detailPane()
    {
        QFETCH(double, width);
        QFETCH(bool, selected);
        QFETCH(ShellLayout, layout);
        QFETCH(double, pane);
        QCOMPARE(shellLayoutFor(width), layout);
        QCOMPARE(detailPaneWidth(width, selected), pane);
    }

    void newPostNeedsAnActiveClient()
    {
        // The text is the reason for refusing; an empty one means a new post is allowed.
        QCOMPARE(newPostRefusal(0), u"Add a client first (Settings → Clients)."_s);
        QVERIFY(newPostRefusal(1).isEmpty());
    }

    // Plain code-unit order: capitals before lower case, no locale.
    void clientsByNameThenActive()
    {
        // By first letter the order is A (65), Z (90), a (97), b (98), É (201), which gives the
        // ids 3, 2, 5, 1, 4. A locale-aware sort would bring the two alpines together and move
        // Édith ahead of Zeta.
        const QList<Client> all = sortedByName({client(u"1"_s, u"bloom"_s), client(u"2"_s, u"Zeta"_s, true),
                                                client(u"3"_s, u"Alpine"_s), client(u"4"_s, u"Édith"_s),
                                                client(u"5"_s, u"alpine"_s)});
        QCOMPARE(ids(all), (QStringList{u"3"_s, u"2"_s, u"5"_s, u"1"_s, u"4"_s}));
        // Dropping the archived client 2 leaves the others in the order they had.
        QCOMPARE(ids(activeOnly(all)), (QStringList{u"3"_s, u"5"_s, u"1"_s, u"4"_s}));
    }

    void accountsOfAClient()
    {
        const QList<Account> cached{account(u"a1"_s, u"c1"_s, u"x"_s, u"alpha"_s),
                                    account(u"a2"_s, u"c1"_s, u"instagram"_s, u"zed"_s),
                                    account(u"a3"_s, u"c2"_s, u"instagram"_s, u"other"_s),
                                    account(u"a4"_s, u"c1"_s, u"instagram"_s, u"bloom"_s)};
        // Platform is compared before handle: both instagram accounts come first, bloom before
        // zed, and alpha on x comes last although its handle sorts first. Account a3 belongs to
        // another client.
        QCOMPARE(ids(accountsOf(cached, u"c1"_s)), (QStringList{u"a4"_s, u"a2"_s, u"a1"_s}));
        QVERIFY(accountsOf(cached, u"c9"_s).isEmpty());
    }

    void queryToFilter()
    {
        PostQuery query;
        query.clientId = u"c1"_s;
        query.statuses = u"scheduled,publishing"_s;
        query.limit = 60;
        query.descending = true;
        // The query's from becomes the filter's after. No end is set, so the filter's to must stay
        // unset.
        query.from = Timestamp::fromMSecsSinceEpoch(1000);
        PostsFilter filter = filterFor(query);
        QCOMPARE(filter.clientId, query.clientId);
        // The comma-separated text is split into one entry for each status.
        QCOMPARE(filter.statuses, (QStringList{u"scheduled"_s, u"publishing"_s}));
        QCOMPARE(filter.limit, std::optional<int>(60));
        QCOMPARE(filter.after, query.from);
        QVERIFY(filter.descending);
        QVERIFY(!filter.to);

        // No statuses means any status, not none.
        QVERIFY(!filterFor(PostQuery{}).statuses);
        // A default query sets no limit either; the filter leaves it unset instead of passing on a
        // number.
        QVERIFY(!filterFor(PostQuery{}).limit);
    }
};

QTEST_GUILESS_MAIN(StateRulesTest)
#include "tst_state_rules.moc"
