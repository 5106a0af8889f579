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
        QVERIFY(!zones.contains(u"Etc/GMT+1"_s));
        for (const QString &zone : zones)
            QVERIFY2(zone == u"UTC"_s || (zone.contains(u'/') && !zone.startsWith(u"Etc/"_s)), qPrintable(zone));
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
        QTest::newRow("underscore as typed") << u"new_york"_s << false;
        QTest::newRow("trailing space is kept") << u"york "_s << false;
    }
    void zoneSearch()
    {
        QFETCH(QString, search);
        QFETCH(bool, findsNewYork);
        ZonePickerModel model;
        model.setSearch(search);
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

        add(u"Delta"_s);
        QVERIFY(rows.showsSearch());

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

        clients.removeRows(0, 2);
        QVERIFY(!rows.showsSearch());
        QCOMPARE(switcherButtonAccessibleName(u"All clients"_s), u"Current client: All clients. Switch client"_s);
        QCOMPARE(ClientTexts::zoneLabel(u"UTC"_s), u"UTC"_s);
    }

    void routesOfTheShell_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<ShellRoutes::Page>("page");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("id");
        QTest::newRow("calendar") << u"/calendar"_s << ShellRoutes::Page::Section << u"Calendar"_s << QString();
        QTest::newRow("posts") << u"/posts"_s << ShellRoutes::Page::Posts << u"Posts"_s << QString();
        QTest::newRow("client") << u"/settings/clients/c1"_s << ShellRoutes::Page::Section << u"Client"_s << u"c1"_s;
        QTest::newRow("post page") << u"/post/p9"_s << ShellRoutes::Page::PostDetail << u"Post"_s << u"p9"_s;
        QTest::newRow("sign-in is not the shell's") << u"/signin"_s << ShellRoutes::Page::Unknown << QString()
                                                    << QString();
        QTest::newRow("unknown") << u"/nowhere"_s << ShellRoutes::Page::Unknown << QString() << QString();
    }
    void routesOfTheShell()
    {
        QFETCH(QString, path);
        QFETCH(ShellRoutes::Page, page);
        QFETCH(QString, title);
        QFETCH(QString, id);
        QCOMPARE(ShellRoutes::pageOf(path), page);
        QCOMPARE(ShellRoutes::titleOf(path), title);
        QCOMPARE(ShellRoutes::idOf(path), id);
        QCOMPARE(ShellRoutes::summaryOf(path).isEmpty(), title.isEmpty());
    }

    void stacksShareTheirCommonBottom()
    {
        const QStringList settings{u"/settings"_s};
        const QStringList clients{u"/settings"_s, u"/settings/clients"_s};
        const QStringList costs{u"/settings"_s, u"/settings/costs"_s};
        QCOMPARE(ShellRoutes::sharedDepth({}, settings), 0);
        QCOMPARE(ShellRoutes::sharedDepth(clients, settings), 1);
        QCOMPARE(ShellRoutes::sharedDepth(clients, costs), 1);
        QCOMPARE(ShellRoutes::sharedDepth(clients, clients), 2);
        QCOMPARE(ShellRoutes::sharedDepth(settings, {u"/calendar"_s}), 0);
    }
};

QTEST_GUILESS_MAIN(TestShellLists)
#include "tst_shell_lists.moc"
