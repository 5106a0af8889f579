/*
 * Checks the decisions behind the widgets without showing any of them. The stateless rules are fed
 * from data tables, each row giving the inputs and the expected result. The stateful parts are
 * driven step by step: a swipe is dragged and released, a clock is moved by hand, and notices and
 * confirmations are raised and answered. Feedback and Motion are shared instances that outlive a
 * test, so a test that attaches a host or turns on reduced motion has to undo it before it ends.
 */
#include "core/motion.h"
#include "core/widgets/feedback.h"
#include "core/widgets/now_clock.h"
#include "core/widgets/rules.h"
#include "core/widgets/swipe_controller.h"

#include <QGuiApplication>
#include <QSignalSpy>
#include <QTest>
#include <QTimeZone>

using namespace Qt::StringLiterals;
using namespace corvanel;

// QTest runs the slots in the order they are declared, each with its _data table first. There is
// no init() here that resets shared state, so keep the setup and cleanup within a test paired when
// adding to it.
class RulesTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void statusWordsAndIcons_data()
    {
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("icon");
        QTest::newRow("draft") << u"draft"_s << u"Draft"_s << u"pencil_circle_fill"_s;
        QTest::newRow("scheduled") << u"scheduled"_s << u"Scheduled"_s << u"clock_fill"_s;
        QTest::newRow("publishing") << u"publishing"_s << u"Publishing"_s << u"arrow_up_circle_fill"_s;
        QTest::newRow("published") << u"published"_s << u"Published"_s << u"checkmark_alt_circle_fill"_s;
        QTest::newRow("failed") << u"failed"_s << u"Failed"_s << u"exclamationmark_circle_fill"_s;
        // The one known status whose word differs from its value. It shares the draft icon.
        QTest::newRow("pending") << u"pending"_s << u"Waiting"_s << u"pencil_circle_fill"_s;
        // An unknown status is shown as it came, with the draft icon as fallback, so a new value
        // still gives a readable label.
        QTest::newRow("unknown kept") << u"archived"_s << u"archived"_s << u"pencil_circle_fill"_s;
        // Matching is case-sensitive. The label looks right only because unknown text is passed
        // through; the icon shows that "Failed" was not recognised.
        QTest::newRow("case kept") << u"Failed"_s << u"Failed"_s << u"pencil_circle_fill"_s;
        QTest::newRow("empty") << QString() << QString() << u"pencil_circle_fill"_s;
    }
    void statusWordsAndIcons()
    {
        QFETCH(QString, status);
        QFETCH(QString, label);
        QFETCH(QString, icon);
        QCOMPARE(statusLabel(status), label);
        QCOMPARE(statusIcon(status), icon);
        // A status value read from the wire is written back as the same text.
        if (const std::optional<PostStatus> known = postStatusOf(status))
            QCOMPARE(postStatusValue(*known), status);
    }

    void skeletonBarsCycle()
    {
        // Rows count from 0 and the three widths repeat, so row 3 has the width of row 0 again.
        QList<int> widths;
        for (int row = 0; row < 5; ++row)
            widths << DesignRules::skeletonBarWidth(row);
        QCOMPARE(widths, (QList<int>{120, 160, 200, 120, 160}));
    }

    void sheetForms_data()
    {
        QTest::addColumn<double>("width");
        QTest::addColumn<bool>("fullHeight");
        QTest::addColumn<int>("form");
        QTest::newRow("700 dialog") << 700.0 << false << int(SheetForm::Dialog);
        // Full height matters only below 700; from there on the form is a dialog either way.
        QTest::newRow("700 full height still dialog") << 700.0 << true << int(SheetForm::Dialog);
        QTest::newRow("699 bottom sheet") << 699.0 << false << int(SheetForm::BottomSheet);
        QTest::newRow("699 full height") << 699.0 << true << int(SheetForm::FullHeightSheet);
        // Widths can be fractional. Rounding 699.5 first would give 700 and wrongly a dialog.
        QTest::newRow("699.5 narrow") << 699.5 << false << int(SheetForm::BottomSheet);
    }
    void sheetForms()
    {
        QFETCH(double, width);
        QFETCH(bool, fullHeight);
        QFETCH(int, form);
        QCOMPARE(int(DesignRules::sheetForm(width, fullHeight)), form);
        // Both functions must use the same breakpoint, or a layout could count as wide while its
        // sheet still comes from the bottom.
        QCOMPARE(DesignRules::isWide(width), form == int(SheetForm::Dialog));
    }

    // Accent marks a row that is itself the action: tappable, with neither a trailing value nor a
    // chevron. Either of those turns the title back to ink, and destructive wins over all of it,
    // even without a tap.
    void tileTitleColours_data()
    {
        QTest::addColumn<bool>("destructive");
        QTest::addColumn<bool>("tappable");
        QTest::addColumn<bool>("trailing");
        QTest::addColumn<bool>("chevron");
        QTest::addColumn<QString>("token");
        QTest::newRow("plain row") << false << false << false << false << u"ink"_s;
        QTest::newRow("row that is the action") << false << true << false << false << u"accent"_s;
        QTest::newRow("row leading on") << false << true << false << true << u"ink"_s;
        QTest::newRow("row with a value") << false << true << true << false << u"ink"_s;
        QTest::newRow("destructive") << true << true << false << false << u"danger"_s;
        QTest::newRow("destructive without tap") << true << false << false << false << u"danger"_s;
    }
    void tileTitleColours()
    {
        QFETCH(bool, destructive);
        QFETCH(bool, tappable);
        QFETCH(bool, trailing);
        QFETCH(bool, chevron);
        QFETCH(QString, token);
        const TamvoColors c = TamvoColors::dark();
        // Each token other than "ink" and "accent" is read as danger, so a misspelt one in the
        // table would be compared with the danger colour.
        const QColor expected = token == u"ink" ? c.ink : token == u"accent" ? c.accent : c.danger;
        QCOMPARE(DesignRules::tileTitleColor(c, destructive, tappable, trailing, chevron), expected);
    }

    void avatarDetails()
    {
        // The dot grows more slowly than the avatar: from 20 to 60 the avatar triples, while the
        // dot goes from 7 to 12.
        QCOMPARE(DesignRules::clientDotSize(20), 7.0);
        QCOMPARE(DesignRules::clientDotSize(30), 9.0);
        QCOMPARE(DesignRules::clientDotSize(60), 12.0);
        QCOMPARE(DesignRules::accountInitial(u"northwind"_s), u"N"_s);
        // An account without a name still needs something to show in its circle.
        QCOMPARE(DesignRules::accountInitial(QString()), u"?"_s);
        // A character outside the basic plane stays whole.
        QCOMPARE(DesignRules::accountInitial(u"\U0001F600smile"_s), u"\U0001F600"_s);
        QCOMPARE(DesignRules::platformLabel(u"instagram"_s), u"Instagram"_s);
        QCOMPARE(DesignRules::platformLabel(u"x"_s), u"X"_s);
        // A platform without a label of its own keeps the name it was given.
        QCOMPARE(DesignRules::platformLabel(u"threads"_s), u"threads"_s);
    }

    // Only absolute http and https addresses give a result, whatever the case of the scheme. The
    // others come back empty, including a relative path, which has no scheme to judge by.
    void onlyWebPicturesLoad_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("loads");
        QTest::newRow("https") << u"https://cdn.example.com/a.png"_s << true;
        QTest::newRow("http") << u"http://127.0.0.1:8787/media/a.png"_s << true;
        QTest::newRow("upper-case scheme") << u"HTTPS://cdn.example.com/a.png"_s << true;
        QTest::newRow("file") << u"file:///etc/passwd"_s << false;
        QTest::newRow("qrc") << u"qrc:/Corvanel/Design/Icon.qml"_s << false;
        QTest::newRow("custom handler") << u"javascript:alert(1)"_s << false;
        QTest::newRow("relative") << u"/media/a.png"_s << false;
        QTest::newRow("empty") << QString() << false;
    }
    void onlyWebPicturesLoad()
    {
        QFETCH(QString, address);
        QFETCH(bool, loads);
        // Looks only at whether something came back, not at how the address is written.
        QCOMPARE(!DesignRules::safeImageUrl(address).isEmpty(), loads);
    }

    void mediaFileChoice_data()
    {
        QTest::addColumn<bool>("full");
        QTest::addColumn<QString>("thumb");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("shown");
        QTest::newRow("thumbnail") << false << u"t"_s << u"image"_s << u"t"_s;
        QTest::newRow("image without thumbnail") << false << QString() << u"image"_s << u"f"_s;
        // A video file cannot stand in for a picture, so nothing is shown, whereas an image
        // without a thumbnail falls back to the file itself.
        QTest::newRow("video without thumbnail") << false << QString() << u"video"_s << QString();
        QTest::newRow("video thumbnail") << false << u"t"_s << u"video"_s << u"t"_s;
        QTest::newRow("full") << true << u"t"_s << u"image"_s << u"f"_s;
    }
    void mediaFileChoice()
    {
        QFETCH(bool, full);
        QFETCH(QString, thumb);
        QFETCH(QString, kind);
        QFETCH(QString, shown);
        // The file is "f" in each row, so the result tells directly which source was chosen.
        QCOMPARE(DesignRules::mediaFile(full, thumb, u"f"_s, kind), shown);
    }

    void percentLabel()
    {
        // 42.6 is rounded to 43, where cutting off would give 42. Values outside 0 to 1 are held
        // at the ends.
        QCOMPARE(DesignRules::percentLabel(0.426), u"43%"_s);
        QCOMPARE(DesignRules::percentLabel(1.4), u"100%"_s);
        QCOMPARE(DesignRules::percentLabel(-1), u"0%"_s);
    }

    // Negative is towards the trailing side. Beyond an open side's width 35% of the excess is
    // kept: -172 is 20 past 152, so 7 are added to give -159. A side without buttons lets through
    // 7%: 20 becomes 1.4.
    void swipeResistance_data()
    {
        QTest::addColumn<double>("raw");
        QTest::addColumn<double>("lead");
        QTest::addColumn<double>("trail");
        QTest::addColumn<double>("result");
        QTest::newRow("inside") << -100.0 << 76.0 << 152.0 << -100.0;
        QTest::newRow("past trailing") << -172.0 << 76.0 << 152.0 << -159.0;
        QTest::newRow("past leading") << 96.0 << 76.0 << 152.0 << 83.0;
        QTest::newRow("no leading side") << 20.0 << 0.0 << 152.0 << 1.4;
        QTest::newRow("no trailing side") << -40.0 << 76.0 << 0.0 << -2.8;
    }
    void swipeResistance()
    {
        QFETCH(double, raw);
        QFETCH(double, lead);
        QFETCH(double, trail);
        QFETCH(double, result);
        // The results are fractions that binary doubles cannot all hold exactly, hence a
        // tolerance.
        QCOMPARE_LE(std::abs(SwipeController::resist(raw, lead, trail) - result), 1e-9);
    }

    void swipeTargets_data()
    {
        QTest::addColumn<double>("offset");
        QTest::addColumn<double>("vx");
        QTest::addColumn<double>("lead");
        QTest::addColumn<double>("target");
        // Two trailing buttons: 152 wide.
        QTest::newRow("past half opens") << -100.0 << 0.0 << 76.0 << -152.0;
        // Half of 152 is 76, so 70 is not far enough to open without a fling, while the 100 of the
        // row before is.
        QTest::newRow("under half closes") << -70.0 << 0.0 << 76.0 << 0.0;
        // Speed can replace distance: 700 towards the trailing side opens from an offset of only
        // 10, whereas 500 in the next row is too slow.
        QTest::newRow("fling opens from little") << -10.0 << -700.0 << 76.0 << -152.0;
        QTest::newRow("slow release closes") << -10.0 << -500.0 << 76.0 << 0.0;
        QTest::newRow("fling back closes") << -100.0 << 700.0 << 76.0 << -152.0;
        // Each side is measured against its own width: half of 76 is 38, and 40 is past it.
        QTest::newRow("leading past half") << 40.0 << 0.0 << 76.0 << 76.0;
        QTest::newRow("leading fling") << 5.0 << 650.0 << 76.0 << 76.0;
        // With no leading width there is nothing to open on that side, so even a fast fling ends
        // closed.
        QTest::newRow("no leading side") << 30.0 << 900.0 << 0.0 << 0.0;
    }
    void swipeTargets()
    {
        QFETCH(double, offset);
        QFETCH(double, vx);
        QFETCH(double, lead);
        QFETCH(double, target);
        QCOMPARE(SwipeController::settleTarget(offset, vx, lead, 152), target);
    }

    void swipeSettlesOnTheSpring()
    {
        SwipeController swipe;
        // Two buttons make the trailing side 152 wide. A drag to -100 stays inside that, so no
        // resistance applies, and it is past half, so a release without speed opens it.
        swipe.setTrailingCount(2);
        swipe.dragBy(-100);
        QCOMPARE(swipe.offset(), -100.0);
        swipe.release(0);
        QTRY_COMPARE_WITH_TIMEOUT(swipe.offset(), -152.0, 2000);
        // A new drag interrupts a settle at once.
        swipe.close();
        // Long enough for the closing spring to leave -152 but too short for it to reach 0, so the
        // next drag meets it on the way.
        QTest::qWait(30);
        const double midway = swipe.offset();
        QVERIFY(midway > -152 && midway < 0);
        swipe.dragBy(-1);
        QTest::qWait(50);
        // The drag continues from where the spring was, and the offset no longer moves during the
        // wait. Resistance is part of the expectation because the spring may have barely started:
        // from -151.5 one more step gives -152.5, already past the 152.
        QCOMPARE(swipe.offset(), SwipeController::resist(midway - 1, 0, 152));
    }

    void swipeJumpsWithReducedMotion()
    {
        // The release must land within the call, so the offset is compared without waiting. 50 is
        // past half of the single leading button's 76.
        Motion::instance()->setReduced(true);
        SwipeController swipe;
        swipe.setLeadingCount(1);
        swipe.dragBy(50);
        swipe.release(0);
        QCOMPARE(swipe.offset(), 76.0);
        // The setting is shared, and a later test that expects an animation would otherwise see a
        // jump.
        Motion::instance()->setReduced(false);
    }

    void nowLineShowsTheClientsTime()
    {
        // Declared before NowClock, which is given its address, so it outlives it. On this date
        // Shanghai is 8 hours ahead of UTC and New York 5 behind, which gives 18:00 and 05:00.
        ManualClock clock(QDateTime(QDate(2026, 3, 4), QTime(10, 0), Qt::UTC));
        NowClock now;
        now.setClock(&clock);
        now.setTimezone(u"Asia/Shanghai"_s);
        QCOMPARE(now.text(), u"18:00"_s);
        now.setTimezone(u"America/New_York"_s);
        QCOMPARE(now.text(), u"05:00"_s);
        clock.advance(std::chrono::minutes(7));
        // Attached after the clock has moved and still sees one change, so the new text comes from
        // refresh() and not from advancing the clock.
        QSignalSpy changed(&now, &NowClock::textChanged);
        now.refresh();
        QCOMPARE(now.text(), u"05:07"_s);
        QCOMPARE(changed.count(), 1);
        now.setRunning(false);
        QVERIFY(!now.running());
    }

    void noticeNeedsAHost()
    {
        Feedback *f = Feedback::instance();
        f->showNotice(u"Nobody sees this"_s);
        QVERIFY(!f->noticeVisible());
        // Starts as true so that the false below can only come from the callback. Without a host
        // nobody can be asked, and the question is answered "no" at once instead of staying open.
        bool answer = true;
        f->confirmDestructive(u"Delete"_s, u"Gone for good."_s, u"Delete?"_s, [&](bool ok) { answer = ok; });
        QVERIFY(!answer);
    }

    void noticesReplaceEachOtherAndTimeOut()
    {
        Feedback *f = Feedback::instance();
        QObject host;
        f->attachHost(&host);
        f->showNotice(u"Saved."_s);
        // The serial goes up by one with each notice, so a replacement can be told apart even when
        // the text is the same.
        const int first = f->noticeSerial();
        f->showNotice(u"Could not save."_s, true);
        QCOMPARE(f->noticeMessage(), u"Could not save."_s);
        QVERIFY(f->noticeError());
        QCOMPARE(f->noticeSerial(), first + 1);
        // An error stays past the 2.6 s of a success...
        QTest::qWait(2900);
        QVERIFY(f->noticeVisible());
        // ...and a success is gone soon after its 2.6 s.
        f->showNotice(u"Saved."_s);
        // Still inside the 2.6 s, counted from this notice and not from the error before it. The
        // 1.5 s that follow leave room for a late timer.
        QTest::qWait(2000);
        QVERIFY(f->noticeVisible());
        QTRY_VERIFY_WITH_TIMEOUT(!f->noticeVisible(), 1500);
        f->detachHost(&host);
    }

    // The action belongs to its notice: it runs once, and not after another notice replaced it.
    void noticeActionRunsOnceForItsNotice()
    {
        Feedback *f = Feedback::instance();
        QObject host;
        f->attachHost(&host);
        int undone = 0;
        f->showNotice(u"Moved."_s, u"Undo"_s, [&] { ++undone; });
        QCOMPARE(f->noticeAction(), u"Undo"_s);
        // The first call uses up the action and closes the notice, so the second finds nothing to
        // run.
        f->runNoticeAction();
        f->runNoticeAction();
        QCOMPARE(undone, 1);
        QVERIFY(!f->noticeVisible());

        f->showNotice(u"Moved."_s, u"Undo"_s, [&] { ++undone; });
        // Being replaced drops the pending action without running it, so the count stays at 1.
        f->showNotice(u"Saved."_s);
        QVERIFY(f->noticeAction().isEmpty());
        f->runNoticeAction();
        QCOMPARE(undone, 1);
        // A plain notice would otherwise stay up after the host has gone.
        f->dismissNotice();
        f->detachHost(&host);
    }

    void confirmationsWaitTheirTurn()
    {
        Feedback *f = Feedback::instance();
        QObject host;
        f->attachHost(&host);
        QList<bool> answers;
        f->confirmDestructive(u"Delete"_s, u"One"_s, u"First?"_s, [&](bool ok) { answers << ok; });
        f->confirmDestructive(u"Revoke"_s, u"Two"_s, u"Second?"_s, [&](bool ok) { answers << ok; });
        // The second request must not push the first aside: it is kept, and appears with its own
        // title and label once the first is answered.
        QCOMPARE(f->confirmTitle(), u"First?"_s);
        f->answerConfirm(true);
        QCOMPARE(f->confirmTitle(), u"Second?"_s);
        QCOMPARE(f->confirmLabel(), u"Revoke"_s);
        // The host going away answers what is still open with "no".
        f->detachHost(&host);
        // Each callback got its own answer, in the order asked. They write to a local list, so
        // none may be left pending when the test returns.
        QCOMPARE(answers, (QList<bool>{true, false}));
        QVERIFY(!f->confirmOpen());
    }
};

QTEST_MAIN(RulesTest)
#include "tst_rules.moc"
