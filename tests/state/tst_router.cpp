/*
 * Tests where paths lead and how the navigation stacks change, with no window. The redirect rule
 * is tried both as a pure function and through a live Router. The route table is checked against
 * Route::match, branchRoot and chainOf, which must agree with each other. Tests that need a Router
 * make their own, so no stack or sign-in state passes from one to the next.
 */
#include "state/route_table.h"
#include "state/router.h"

#include <QSignalSpy>
#include <QtTest>

using namespace corvanel;
using namespace Qt::StringLiterals;

class TestRouter : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Signed out, each path here ends at the sign-in page. Signed in, only the sign-in page itself
    // is moved, to the calendar, and a nested page is left as it is.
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

        // The same rule again through go(), so a router that skipped its own redirect would fail
        // even if the pure function were right.
        Router router(signedIn);
        router.go(path);
        QCOMPARE(router.location(), expected);
    }

    // The one table every part of the navigation reads: each branch has one first page, every page of
    // a branch sits below a page of the same branch, and each row answers to its own pattern.
    void routeTableHoldsTogether()
    {
        for (int branch = 0; branch < Router::branchCount; ++branch) {
            const QString root = branchRoot(branch);
            QVERIFY2(!root.isEmpty(), qPrintable(QString::number(branch)));
            QCOMPARE(Route::match(root)->branch(), branch);
        }
        // One past the last branch has no first page, so branchCount can't be lower than the
        // number of branches in the table.
        QVERIFY(branchRoot(Router::branchCount).isEmpty());
        for (const RouteRow &row : routeTable()) {
            // Filling the placeholder with x turns the pattern into a path that can be matched.
            const QString path = QString(row.pattern).replace(u":id"_s, u"x"_s);
            const auto route = Route::match(path);
            // Compares addresses, not contents: match() must point into the table itself, and
            // another row that catches this path first makes the test fail.
            QVERIFY2(route && route->row == &row, qPrintable(path));
            QCOMPARE(route->id, row.pattern.contains(u":id"_s) ? u"x"_s : QString());
            // A screen of its own takes the id; a section page reads its whole path.
            if (row.view != sectionPageView)
                QCOMPARE(row.idProperty.isEmpty(), route->id.isEmpty());
            // Rows with a negative branch, such as the one for /post/p1, sit outside the branches
            // and have no chain to check.
            if (row.branch >= 0) {
                for (const QString &below : chainOf(path))
                    QVERIFY2(Route::match(below) && Route::match(below)->branch() == row.branch, qPrintable(below));
            }
        }
    }

    void matchesRoutesAndRefusesUnknownPaths()
    {
        const auto detail = Route::match(u"/settings/clients/a%20b"_s);
        QVERIFY(detail);
        QCOMPARE(detail->page(), Route::Page::ClientDetail);
        QCOMPARE(detail->branch(), 4);
        // The id stays percent-encoded, so a%20b is not turned into "a b".
        QCOMPARE(detail->id, u"a%20b"_s);
        QCOMPARE(Route::match(u"/post/p1"_s)->branch(), -1);
        // An id is exactly one segment that isn't empty: a/b has one too many and /post/ has none.
        QVERIFY(!Route::match(u"/settings/clients/a/b"_s));
        QVERIFY(!Route::match(u"/post/"_s));
        QVERIFY(!Route::match(u"/nowhere"_s));
        QVERIFY(!Route::match(u"posts"_s));

        Router router(true);
        // A refused path returns false and leaves the location where it was.
        QVERIFY(!router.go(u"/nowhere"_s));
        QCOMPARE(router.location(), u"/calendar"_s);
    }

    void signInStateMovesBetweenSignInAndShell()
    {
        Router router(false);
        QCOMPARE(router.location(), u"/signin"_s);
        router.setSignedIn(true);
        QCOMPARE(router.location(), u"/calendar"_s);

        // Fills branch 4 with more than its first page, so the last check can tell a cleared stack
        // from one that was kept.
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
        // Going straight to a nested page also puts the pages above it on the stack, so there is
        // something to go back to.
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
        // This path belongs to no branch, so it goes on the overlay stack and covers branch 4
        // without changing it. The first pop uncovers /settings/sessions again.
        router.push(u"/post/p1"_s);
        QCOMPARE(router.location(), u"/post/p1"_s);
        QCOMPARE(router.overlayStack(), QStringList{u"/post/p1"_s});

        router.pop();
        QCOMPARE(router.location(), u"/settings/sessions"_s);
        router.pop();
        QCOMPARE(router.location(), u"/settings"_s);
        // Counted after the earlier moves, so only a signal from the next pop could change it.
        const auto before = changed.count();
        router.pop(); // the first page stays
        QCOMPARE(router.location(), u"/settings"_s);
        QCOMPARE(changed.count(), before);
    }
};

QTEST_GUILESS_MAIN(TestRouter)
#include "tst_router.moc"
