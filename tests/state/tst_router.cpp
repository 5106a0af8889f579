#include "state/router.h"

#include <QSignalSpy>
#include <QtTest>

using namespace corvanel;
using namespace Qt::StringLiterals;

class TestRouter : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void redirect_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<QString>("expected");
        QTest::newRow("signed out, shell page") << u"/calendar"_s << false << u"/signin"_s;
        QTest::newRow("signed out, nested page") << u"/settings/costs"_s << false << u"/signin"_s;
        QTest::newRow("signed out, sign-in") << u"/signin"_s << false << u"/signin"_s;
        QTest::newRow("signed in, sign-in") << u"/signin"_s << true << u"/calendar"_s;
        QTest::newRow("signed in, nested page") << u"/settings/clients/c1"_s << true << u"/settings/clients/c1"_s;
    }
    void redirect()
    {
        QFETCH(QString, path);
        QFETCH(bool, signedIn);
        QFETCH(QString, expected);
        QCOMPARE(Router::redirect(path, signedIn), expected);

        Router router(signedIn);
        router.go(path);
        QCOMPARE(router.location(), expected);
    }

    void matchesRoutesAndRefusesUnknownPaths()
    {
        const auto detail = Route::match(u"/settings/clients/a%20b"_s);
        QVERIFY(detail);
        QCOMPARE(detail->page, Route::Page::ClientDetail);
        QCOMPARE(detail->branch, 4);
        QCOMPARE(detail->id, u"a%20b"_s);
        QCOMPARE(Route::match(u"/post/p1"_s)->branch, -1);
        QVERIFY(!Route::match(u"/settings/clients/a/b"_s));
        QVERIFY(!Route::match(u"/nowhere"_s));

        Router router(true);
        QVERIFY(!router.go(u"/nowhere"_s));
        QCOMPARE(router.location(), u"/calendar"_s);
    }

    void signInStateMovesBetweenSignInAndShell()
    {
        Router router(false);
        QCOMPARE(router.location(), u"/signin"_s);
        router.setSignedIn(true);
        QCOMPARE(router.location(), u"/calendar"_s);

        router.go(u"/settings/clients/c1"_s);
        router.setSignedIn(false);
        QCOMPARE(router.location(), u"/signin"_s);
        router.setSignedIn(true);
        QCOMPARE(router.location(), u"/calendar"_s);
        // The last user's pages are not kept for the next one.
        QCOMPARE(router.stack(4), QStringList{u"/settings"_s});
    }

    void branchesKeepTheirStacks()
    {
        Router router(true);
        router.go(u"/settings/clients/c1"_s);
        QCOMPARE(router.currentBranch(), 4);
        QCOMPARE(router.stack(4),
                 (QStringList{u"/settings"_s, u"/settings/clients"_s, u"/settings/clients/c1"_s}));

        router.goBranch(1);
        QCOMPARE(router.location(), u"/posts"_s);
        router.goBranch(4);
        QCOMPARE(router.location(), u"/settings/clients/c1"_s);

        // Choosing the branch already shown returns it to its first page.
        router.goBranch(4);
        QCOMPARE(router.location(), u"/settings"_s);
        router.goBranch(4);
        QCOMPARE(router.stack(4), QStringList{u"/settings"_s});
    }

    void pushAndPop()
    {
        Router router(true);
        QSignalSpy changed(&router, &Router::changed);
        router.goBranch(4);
        router.push(u"/settings/sessions"_s);
        router.push(u"/post/p1"_s);
        QCOMPARE(router.location(), u"/post/p1"_s);
        QCOMPARE(router.overlayStack(), QStringList{u"/post/p1"_s});

        router.pop();
        QCOMPARE(router.location(), u"/settings/sessions"_s);
        router.pop();
        QCOMPARE(router.location(), u"/settings"_s);
        const auto before = changed.count();
        router.pop(); // the first page stays
        QCOMPARE(router.location(), u"/settings"_s);
        QCOMPARE(changed.count(), before);
    }
};

QTEST_GUILESS_MAIN(TestRouter)
#include "tst_router.moc"
