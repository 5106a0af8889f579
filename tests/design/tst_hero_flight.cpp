// Hero flights without a window: which items fly on a page change, from where to where, when the
// item they land on comes late, and that nothing flies under reduced motion.
#include "core/motion.h"
#include "core/widgets/hero_flight.h"

#include <QQuickItem>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;
using namespace corvanel;

// The data tables below pass these lists through QTest::addColumn and QFETCH, which carry values
// by their meta type. The macro has to stand outside every namespace, so it comes before the
// anonymous one.
Q_DECLARE_METATYPE(QList<corvanel::HeroSpot>)
Q_DECLARE_METATYPE(QList<corvanel::HeroFlightPlan>)

namespace {

// Two pages of a stack that sits at (200, 50) in the scene; the second is still coming in, 90 to the
// right of where it will rest, and half faded.
struct Pages
{
    // The pages hang on the stack by parentItem, so a scene position is the stack's (200, 50) plus
    // the page's own offset plus the item's. An item at (16, 100) on `leaving` is therefore at
    // (216, 150) in the scene.
    Pages()
    {
        stack.setPosition({200, 50});
        stack.setSize({600, 800});
        for (QQuickItem *page : {&leaving, &entering}) {
            page->setParentItem(&stack);
            page->setSize(stack.size());
        }
        // With this shift an item at x 70 is at 360 in the scene now, but will be at 270 once the
        // page rests. That gap lets the tests tell the two positions apart.
        entering.setX(90);
        entering.setOpacity(0.5);
    }

    // An item on `page` at `rect`, with `key`.
    QQuickItem *hero(QQuickItem &page, const QRectF &rect, const QString &key)
    {
        // The page owns the item, and the item owns its HeroFlightAttached. Tests therefore delete
        // neither, and reach the attached object again with findChild.
        auto *item = new QQuickItem(&page);
        item->setParentItem(&page);
        item->setPosition(rect.topLeft());
        item->setSize(rect.size());
        (new HeroFlightAttached(item))->setKey(key);
        return item;
    }

    // Members are destroyed in reverse order, so both pages go before the stack that holds them.
    QQuickItem stack;
    QQuickItem leaving;
    QQuickItem entering;
};

// Keeps order and duplicates, so comparing the result also checks how many spots were reported.
QList<QString> keysOf(const QList<HeroSpot> &spots)
{
    QList<QString> keys;
    for (const HeroSpot &spot : spots)
        keys.append(spot.key);
    return keys;
}

} // namespace

class HeroFlightTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Motion is one shared instance and the reduced rows leave it switched on. This runs before
    // each test function and data row, so none of them inherits that setting.
    void init() { Motion::instance()->setReduced(false); }

    void plans_data()
    {
        QTest::addColumn<QList<HeroSpot>>("leaving");
        QTest::addColumn<QList<HeroSpot>>("entering");
        QTest::addColumn<bool>("reduced");
        QTest::addColumn<QList<HeroFlightPlan>>("plans");

        const QRectF thumb(16, 100, 56, 56);
        const QRectF picture(70, 120, 460, 575);
        const QRectF avatar(20, 10, 28, 28);
        const QRectF avatar2(30, 12, 28, 28);
        const HeroSpot rowA{u"post-media-a"_s, thumb};
        // Same size as rowA, but 80 lower and with another key: only the key may decide which row
        // is the partner of pageA.
        const HeroSpot rowB{u"post-media-b"_s, thumb.translated(0, 80)};
        const HeroSpot pageA{u"post-media-a"_s, picture};

        // rowB comes first on the page left and has no partner on the other, so it must be passed
        // over without disturbing the match for rowA.
        QTest::newRow("the shared key flies from the row to the page")
            << QList<HeroSpot>{rowB, rowA} << QList<HeroSpot>{pageA} << false
            << QList<HeroFlightPlan>{{u"post-media-a"_s, thumb, picture}};
        QTest::newRow("and back") << QList<HeroSpot>{pageA} << QList<HeroSpot>{rowA, rowB} << false
                                  << QList<HeroFlightPlan>{{u"post-media-a"_s, picture, thumb}};
        // The avatar is second on the page left but first on the page coming in, and so first in
        // the plans.
        QTest::newRow("two keys, in the entering page's order")
            << QList<HeroSpot>{rowA, {u"client-switcher-avatar"_s, avatar}}
            << QList<HeroSpot>{{u"client-switcher-avatar"_s, avatar2}, pageA} << false
            << QList<HeroFlightPlan>{{u"client-switcher-avatar"_s, avatar, avatar2}, {u"post-media-a"_s, thumb, picture}};
        QTest::newRow("no key in common") << QList<HeroSpot>{rowB} << QList<HeroSpot>{pageA} << false
                                          << QList<HeroFlightPlan>{};
        // With two candidates for one end there is no telling which is meant, so the key gets no
        // flight at all instead of the first match.
        QTest::newRow("a key twice on the page left") << QList<HeroSpot>{rowA, rowA} << QList<HeroSpot>{pageA}
                                                      << false << QList<HeroFlightPlan>{};
        QTest::newRow("a key twice on the page coming in") << QList<HeroSpot>{rowA} << QList<HeroSpot>{pageA, pageA}
                                                           << false << QList<HeroFlightPlan>{};
        // Two empty keys are equal as strings, so a plain comparison would pair them. An empty key
        // means the item takes no part.
        QTest::newRow("empty keys never fly") << QList<HeroSpot>{{QString(), thumb}}
                                              << QList<HeroSpot>{{QString(), picture}} << false
                                              << QList<HeroFlightPlan>{};
        QTest::newRow("reduced motion: none") << QList<HeroSpot>{rowA} << QList<HeroSpot>{pageA} << true
                                              << QList<HeroFlightPlan>{};
    }

    void plans()
    {
        QFETCH(QList<HeroSpot>, leaving);
        QFETCH(QList<HeroSpot>, entering);
        QFETCH(bool, reduced);
        QFETCH(QList<HeroFlightPlan>, plans);
        QCOMPARE(planHeroFlights(leaving, entering, reduced), plans);
    }

    void rectOnTheWay()
    {
        const QRectF from(16, 100, 56, 56);
        const QRectF to(70, 120, 460, 580);
        QCOMPARE(heroRectAt(from, to, 0), from);
        QCOMPARE(heroRectAt(from, to, 1), to);
        // Each of x, y, width and height is interpolated on its own: (16 + 70) / 2 = 43, (100 +
        // 120) / 2 = 110, (56 + 460) / 2 = 258 and (56 + 580) / 2 = 318.
        QCOMPARE(heroRectAt(from, to, 0.5), QRectF(43, 110, 258, 318));
    }

    // What a page offers: its visible keyed items, where they will be once the page rests.
    void spotsOnAPage()
    {
        Pages pages;
        pages.hero(pages.leaving, {16, 100, 56, 56}, u"post-media-a"_s);
        QQuickItem *hidden = pages.hero(pages.leaving, {16, 180, 56, 56}, u"post-media-b"_s);
        hidden->setVisible(false);
        // Visible and keyed, but without width, so there is no rectangle to fly from and it must
        // be left out.
        pages.hero(pages.leaving, {16, 260, 0, 56}, u"post-media-c"_s);
        // The picture sits one level down, so the search has to go below the page's direct
        // children and add up the offsets: 200 + 20 + 50 = 270 and 50 + 30 + 90 = 170.
        QQuickItem *holder = new QQuickItem(&pages.entering);
        holder->setParentItem(&pages.entering);
        holder->setPosition({20, 30});
        QQuickItem *picture = pages.hero(*holder, {50, 90, 460, 575}, u"post-media-a"_s);

        // Only the first of the three items qualifies. The item with the same key on the other
        // page must not show up here either.
        const QList<HeroSpot> left = HeroRegistry::instance().spotsOn(&pages.leaving);
        QCOMPARE(keysOf(left), QList<QString>{u"post-media-a"_s});
        QCOMPARE(left.first().rect, QRectF(216, 150, 56, 56));
        const QList<HeroSpot> coming = HeroRegistry::instance().spotsOn(&pages.entering);
        QCOMPARE(keysOf(coming), QList<QString>{u"post-media-a"_s});
        // Not where it is now (90 further right), but where the page will rest.
        QCOMPARE(coming.first().rect, QRectF(270, 170, 460, 575));
        QCOMPARE(coming.first().item, picture);

        {
            // Clearing the key takes the item out of the registry's answer, and a new key brings
            // it back under the new name.
            auto *attached = picture->findChild<HeroFlightAttached *>();
            attached->setKey(QString());
            QVERIFY(HeroRegistry::instance().spotsOn(&pages.entering).isEmpty());
            attached->setKey(u"post-media-z"_s);
            QCOMPARE(keysOf(HeroRegistry::instance().spotsOn(&pages.entering)), QList<QString>{u"post-media-z"_s});
        }
        // A deleted item has to leave the registry too, or later lookups would meet a dangling
        // pointer.
        delete picture;
        QVERIFY(HeroRegistry::instance().spotsOn(&pages.entering).isEmpty());
    }

    // The stage flies from the noted rectangle to the item's resting one, over the standard duration,
    // and also to an item that shows up a little after the change began.
    void stageFlights_data()
    {
        // A negative targetAfterMs means that the target has its key before the change begins.
        // Otherwise it gets the key that many milliseconds after fly().
        QTest::addColumn<bool>("reduced");
        QTest::addColumn<int>("targetAfterMs");
        QTest::addColumn<bool>("flies");

        QTest::newRow("target already there") << false << -1 << true;
        QTest::newRow("target shows up shortly after") << false << 60 << true;
        QTest::newRow("target shows up too late") << false << 600 << false;
        QTest::newRow("reduced motion") << true << -1 << false;
    }

    void stageFlights()
    {
        QFETCH(bool, reduced);
        QFETCH(int, targetAfterMs);
        QFETCH(bool, flies);

        Motion::instance()->setReduced(reduced);
        Pages pages;
        // Declared after the pages, so it is destroyed before the items its flights refer to.
        HeroStage stage;
        QQuickItem *thumb = pages.hero(pages.leaving, {16, 100, 56, 56}, u"post-media-a"_s);
        // Exists from the start but has an empty key, so it counts as a target only once
        // showTarget names it.
        QQuickItem *picture = pages.hero(pages.entering, {70, 120, 460, 575}, QString());
        const auto showTarget = [picture] { picture->findChild<HeroFlightAttached *>()->setKey(u"post-media-a"_s); };
        if (targetAfterMs < 0)
            showTarget();

        // Has to listen before fly(), because a flight whose target is present starts within that
        // call.
        QSignalSpy changed(&stage, &HeroStage::flightsChanged);
        stage.fly(&pages.leaving, &pages.entering);
        if (targetAfterMs >= 0) {
            QTest::qWait(targetAfterMs);
            QVERIFY(stage.flights().isEmpty());
            showTarget();
        }
        // The short wait gives an unwanted flight time to appear. The signal count also catches
        // one that came and went in between.
        if (!flies) {
            QTest::qWait(50);
            QVERIFY(stage.flights().isEmpty());
            QCOMPARE(changed.count(), 0);
            return;
        }
        // No wait lies between the start and these checks, so setKey() on a late target must start
        // the flight directly, and progress is still 0.
        QCOMPARE(stage.flights().size(), 1);
        auto *flight = qobject_cast<HeroFlightView *>(stage.flights().first());
        QCOMPARE(flight->key(), u"post-media-a"_s);
        QCOMPARE(flight->source(), thumb);
        QCOMPARE(flight->target(), picture);
        QCOMPARE(flight->rect(), QRectF(216, 150, 56, 56));
        QCOMPARE(flight->progress(), 0.0);

        // Half-way it is between the two; then it lands and the layer is empty again.
        QTRY_VERIFY(flight->progress() > 0.02 && flight->progress() < 0.98);
        const QRectF mid = flight->rect();
        // The bounds are the two ends in scene coordinates. The upper x is 270, where the picture
        // will rest, not 360, where the shifted page has it at first.
        QVERIFY(mid.width() > 56 && mid.width() < 460);
        QVERIFY(mid.x() > 216 && mid.x() < 270);
        QTRY_VERIFY(stage.flights().isEmpty());
        // One change when the flight is added and one when it is removed; moving along the way
        // does not count as a change.
        QCOMPARE(changed.count(), 2);
    }
};

QTEST_MAIN(HeroFlightTest)
#include "tst_hero_flight.moc"
