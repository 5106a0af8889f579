/*
 * Pins down the plain data behind the navigation: which zones a search offers, when the client
 * list gets a search field, and which page, title and back label a path leads to. The zone search
 * and route cases are table-driven, a data function filling the rows that its namesake then runs
 * one by one. The switcher case instead takes one model through a growing, filtered and shrinking
 * source, so its steps depend on their order. No window or server is needed, as the main function
 * starts without a GUI.
 */
#include "features/clients/client_switcher_model.h"
#include "features/clients/zone_picker_model.h"
#include "features/shell/shell_routes.h"

#include <QStandardItemModel>
#include <QTest>

using namespace corvanel;
using namespace Qt::StringLiterals;

// What the client switcher, the time-zone picker and the shell list and show.
class TestShellLists : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void zoneListHoldsLocationsAndUtc()
    {
        const QStringList zones = pickableZones();
        QVERIFY(zones.contains(u"UTC"_s));
        QVERIFY(zones.contains(u"America/New_York"_s));
        QVERIFY(zones.contains(u"Europe/Isle_of_Man"_s));
        // Fixed offsets under Etc/ are left out, while UTC stays in as the one name without a
        // slash.
        QVERIFY(!zones.contains(u"Etc/GMT+1"_s));
        for (const QString &zone : zones)
            QVERIFY2(zone == u"UTC"_s || (zone.contains(u'/') && !zone.startsWith(u"Etc/"_s)), qPrintable(zone));
        // The copy is sorted by QStringList's default, case-sensitive order, so a list sorted by
        // the rules of a locale could fail here.
        QStringList sorted = zones;
        sorted.sort();
        QCOMPARE(zones, sorted);
    }

    void zoneSearch_data()
    {
        QTest::addColumn<QString>("search");
        QTest::addColumn<bool>("findsNewYork");
        QTest::newRow("empty") << QString() << true;
        QTest::newRow("with a space") << u"new york"_s << true;
        QTest::newRow("part") << u"york"_s << true;
        QTest::newRow("other case") << u"NEW YORK"_s << true;
        QTest::newRow("region") << u"america/"_s << true;
        // The search runs against the text with spaces, as label() shows it: "America/New York"
        // contains "new york" but not "new_york", and it ends right after "york", so "york " finds
        // nothing.
        QTest::newRow("underscore as typed") << u"new_york"_s << false;
        QTest::newRow("trailing space is kept") << u"york "_s << false;
    }
    void zoneSearch()
    {
        QFETCH(QString, search);
        QFETCH(bool, findsNewYork);
        ZonePickerModel model;
        model.setSearch(search);
        // The same expectation is put to the model and to the free function, so the filtered list
        // and the test of a single zone can't drift apart.
        QCOMPARE(model.zones().contains(u"America/New_York"_s), findsNewYork);
        QCOMPARE(zoneMatches(u"America/New_York"_s, search), findsNewYork);
        QCOMPARE(ZonePickerModel::label(u"America/New_York"_s), u"America/New York"_s);
    }

    void switcherSearchAndThreshold()
    {
        QStandardItemModel clients;
        clients.setItemRoleNames({{Qt::UserRole + 1, "name"}});
        const auto add = [&clients](const QString &name) {
            auto *item = new QStandardItem;
            item->setData(name, Qt::UserRole + 1);
            clients.appendRow(item);
        };
        for (const QString &name : {u"Bloom Bakery"_s, u"Harbor Fitness"_s, u"Kumo Ramen"_s, u"Alpine"_s,
                                    u"Beta"_s, u"Gamma"_s})
            add(name);

        ClientSwitcherModel rows;
        rows.setSourceModel(&clients);
        QVERIFY(!rows.showsSearch());
        QVERIFY(rows.showsAllClients());
        QCOMPARE(rows.rowCount(), 6);

        // Six clients show no search field and the seventh brings it, so the limit lies between 6
        // and 7.
        add(u"Delta"_s);
        QVERIFY(rows.showsSearch());

        // Case is ignored and the match may start inside the name: of the seven, only "Bloom
        // Bakery" has "ba" in it.
        rows.setSearch(u"bA"_s);
        QVERIFY(!rows.showsAllClients());
        QCOMPARE(rows.rowCount(), 1);
        QCOMPARE(rows.index(0, 0).data(Qt::UserRole + 1).toString(), u"Bloom Bakery"_s);
        // The threshold counts the active clients, not what the search leaves.
        QVERIFY(rows.showsSearch());

        rows.setSearch(u"zz"_s);
        QCOMPARE(rows.rowCount(), 0);
        rows.setSearch(QString());
        QVERIFY(rows.showsAllClients());
        QCOMPARE(rows.rowCount(), 7);

        // Two of seven go, which leaves five and takes the count back under the limit; the search
        // was emptied before, so it plays no part.
        clients.removeRows(0, 2);
        QVERIFY(!rows.showsSearch());
        QCOMPARE(switcherButtonAccessibleName(u"All clients"_s), u"Current client: All clients. Switch client"_s);
        QCOMPARE(ClientTexts::zoneLabel(u"UTC"_s), u"UTC"_s);
    }

    void routesOfTheShell_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("view");
        QTest::addColumn<QVariantMap>("properties");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("backLabel");
        QTest::newRow("calendar") << u"/calendar"_s << u"qrc:/Corvanel/Calendar/CalendarScreen.qml"_s
                                  << QVariantMap{} << u"Calendar"_s << QString();
        QTest::newRow("posts") << u"/posts"_s << u"qrc:/Corvanel/Posts/PostsScreen.qml"_s << QVariantMap{}
                               << u"Posts"_s << QString();
        QTest::newRow("clients") << u"/settings/clients"_s << u"qrc:/Corvanel/Clients/ClientsScreen.qml"_s
                                 << QVariantMap{} << u"Clients"_s << u"Settings"_s;
        QTest::newRow("client") << u"/settings/clients/c1"_s << u"qrc:/Corvanel/Clients/ClientDetailScreen.qml"_s
                                << QVariantMap{{u"clientId"_s, u"c1"_s}} << u"Client"_s << u"Clients"_s;
        QTest::newRow("costs") << u"/settings/costs"_s << u"qrc:/Corvanel/Costs/CostsScreen.qml"_s << QVariantMap{}
                               << u"Costs"_s << u"Settings"_s;
        // A post page has a title but no back label, unlike the pages below Settings.
        QTest::newRow("post page") << u"/post/p9"_s << u"qrc:/Corvanel/Posts/PostDetail.qml"_s
                                   << QVariantMap{{u"postId"_s, u"p9"_s}} << u"Post"_s << QString();
        // A path the shell has no page for gives empty values from each lookup, not an error.
        QTest::newRow("sign-in is not the shell's") << u"/signin"_s << QString() << QVariantMap{} << QString()
                                                    << QString();
        QTest::newRow("unknown") << u"/nowhere"_s << QString() << QVariantMap{} << QString() << QString();
    }
    void routesOfTheShell()
    {
        QFETCH(QString, path);
        QFETCH(QString, view);
        QFETCH(QVariantMap, properties);
        QFETCH(QString, title);
        QFETCH(QString, backLabel);
        QCOMPARE(ShellRoutes::viewOf(path), view);
        QCOMPARE(ShellRoutes::viewPropertiesOf(path), properties);
        QCOMPARE(ShellRoutes::titleOf(path), title);
        QCOMPARE(ShellRoutes::backLabelOf(path), backLabel);
        // A summary exists exactly when a title does, which covers the two rows without a page as
        // well.
        QCOMPARE(ShellRoutes::summaryOf(path).isEmpty(), title.isEmpty());
    }

    void tabsFollowTheBranches()
    {
        const QVariantList tabs = ShellRoutes::tabs();
        QStringList labels;
        for (const QVariant &tab : tabs)
            labels.append(tab.toMap().value(u"label"_s).toString());
        QCOMPARE(labels, (QStringList{u"Calendar"_s, u"Posts"_s, u"Inbox"_s, u"Activity"_s, u"Settings"_s}));
        // Index 4 is the Settings tab, as the order checked above fixes.
        QCOMPARE(tabs.at(4).toMap().value(u"selectedIcon"_s).toString(), u"gear_alt_fill"_s);
    }

    // Every page the table names is in the program, so no route can lead to a blank page.
    void everyViewIsBuiltIn() { QCOMPARE(ShellRoutes::missingViews(), QStringList()); }

    void stacksShareTheirCommonBottom()
    {
        const QStringList settings{u"/settings"_s};
        const QStringList clients{u"/settings"_s, u"/settings/clients"_s};
        const QStringList costs{u"/settings"_s, u"/settings/costs"_s};
        // The depth is the number of equal entries counted from the bottom: clients and costs
        // share /settings and part at the second entry, which gives 1, while a different first
        // entry gives 0 at once.
        QCOMPARE(ShellRoutes::sharedDepth({}, settings), 0);
        QCOMPARE(ShellRoutes::sharedDepth(clients, settings), 1);
        QCOMPARE(ShellRoutes::sharedDepth(clients, costs), 1);
        QCOMPARE(ShellRoutes::sharedDepth(clients, clients), 2);
        QCOMPARE(ShellRoutes::sharedDepth(settings, {u"/calendar"_s}), 0);
    }
};

QTEST_GUILESS_MAIN(TestShellLists)
#include "tst_shell_lists.moc"
