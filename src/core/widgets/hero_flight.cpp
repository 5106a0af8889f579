/*
 * Animates items that share a key from their place on a leaving page to their place on an entering
 * one. Items enlist under a key in a registry, which measures them in scene coordinates. The stage
 * records the leaving places once, then keeps looking at the entering page for a limited time and
 * starts a flight for each match. Each flight pairs a view object, which holds the current
 * rectangle, with a timeline that drives it. However a flight ends, it is taken off the stage's
 * list first and its objects are deleted later.
 */
#include "core/widgets/hero_flight.h"

#include "core/motion.h"

#include <algorithm>

namespace corvanel {

namespace {

qsizetype countOf(const QList<HeroSpot> &spots, const QString &key)
{
    return std::count_if(spots.cbegin(), spots.cend(), [&key](const HeroSpot &s) { return s.key == key; });
}

} // namespace

// Pairs the two pages by key, in the order of the entering spots. A key must occur exactly once on
// each side: if two entering items carry "a", neither flies, because the pairing would be
// ambiguous.
QList<HeroFlightPlan> planHeroFlights(const QList<HeroSpot> &leaving, const QList<HeroSpot> &entering,
                                      bool reducedMotion)
{
    QList<HeroFlightPlan> plans;
    if (reducedMotion)
        return plans;
    for (const HeroSpot &in : entering) {
        if (in.key.isEmpty() || countOf(entering, in.key) != 1 || countOf(leaving, in.key) != 1)
            continue;
        // The count above has shown that there is exactly one match, so the result can be used
        // without an end check.
        const auto out = std::find_if(leaving.cbegin(), leaving.cend(),
                                      [&in](const HeroSpot &s) { return s.key == in.key; });
        plans.append(HeroFlightPlan{.key = in.key, .from = out->rect, .to = in.rect});
    }
    return plans;
}

QRectF heroRectAt(const QRectF &from, const QRectF &to, double t)
{
    // Linear and not clamped: from x 0, width 100 to x 200, width 50, t = 0.5 gives x 100, width
    // 75. A t above 1 overshoots the target.
    const auto mix = [t](qreal a, qreal b) { return a + (b - a) * t; };
    return QRectF(mix(from.x(), to.x()), mix(from.y(), to.y()), mix(from.width(), to.width()),
                  mix(from.height(), to.height()));
}

// ---------------------------------------------------------------------------------------------------
// Registry

HeroRegistry &HeroRegistry::instance()
{
    // Never destroyed: items may leave while the program ends.
    static auto *registry = new HeroRegistry;
    return *registry;
}

void HeroRegistry::enlist(QQuickItem *item, const QString &key)
{
    // Withdrawing first keeps an item to one entry at most. With an empty key this is all that
    // happens, which is how an item leaves the registry.
    withdraw(item);
    if (item && !key.isEmpty()) {
        m_items.append({QPointer<QQuickItem>(item), key});
        Q_EMIT changed();
    }
}

void HeroRegistry::withdraw(QQuickItem *item)
{
    // Items already gone (a null pointer) leave with any call.
    const auto gone = std::remove_if(m_items.begin(), m_items.end(), [item](const auto &entry) {
        return entry.first.isNull() || entry.first.data() == item;
    });
    // Silent when nothing was removed, so listeners are not woken for nothing.
    if (gone != m_items.end()) {
        m_items.erase(gone, m_items.end());
        Q_EMIT changed();
    }
}

QList<HeroSpot> HeroRegistry::spotsOn(const QQuickItem *page) const
{
    QList<HeroSpot> spots;
    if (!page)
        return spots;
    for (const auto &[item, key] : m_items) {
        // An item without a size or hidden, by itself or through a parent, has no place to fly
        // from or to. The page itself does not count as its own descendant.
        if (!item || !item->isVisible() || item->width() <= 0 || item->height() <= 0 || !page->isAncestorOf(item))
            continue;
        spots.append(HeroSpot{.key = key, .rect = restingRect(item, page), .item = item});
    }
    return spots;
}

// Where the item lies in the scene once its page rests at its parent's origin. The rectangle in
// page coordinates is mapped from the parent, which leaves out the page's own offset and
// transform. For an item at x 20 on a page still sliding at x 300, in a holder at scene x 0, the
// result is 20 and not 320.
QRectF HeroRegistry::restingRect(const QQuickItem *item, const QQuickItem *page)
{
    const QRectF onPage = item->mapRectToItem(page, item->boundingRect());
    const QQuickItem *holder = page->parentItem();
    return holder ? holder->mapRectToScene(onPage) : onPage;
}

// ---------------------------------------------------------------------------------------------------
// The attached property

HeroFlightAttached::HeroFlightAttached(QObject *parent)
    : QObject(parent), m_item(qobject_cast<QQuickItem *>(parent))
{
}

HeroFlightAttached::~HeroFlightAttached()
{
    // When the item is being destroyed, the registry's pointer to it is already null by the time
    // its children are deleted. The entry still goes, since withdraw drops null entries whatever
    // it is given.
    HeroRegistry::instance().withdraw(m_item);
}

void HeroFlightAttached::setKey(const QString &key)
{
    if (key == m_key)
        return;
    m_key = key;
    HeroRegistry::instance().enlist(m_item, key);
    Q_EMIT keyChanged();
}

HeroFlightAttached *HeroFlight::qmlAttachedProperties(QObject *object)
{
    return new HeroFlightAttached(object);
}

// ---------------------------------------------------------------------------------------------------
// One flight

HeroFlightView::HeroFlightView(QString key, QQuickItem *source, QQuickItem *target, QObject *parent)
    : QObject(parent), m_key(std::move(key)), m_source(source), m_target(target)
{
}

void HeroFlightView::moveTo(const QRectF &rect, double progress)
{
    m_rect = rect;
    m_progress = progress;
    Q_EMIT moved();
}

void HeroFlightView::land()
{
    // Only marks the view as landed and tells its listeners; the stage removes and deletes it.
    m_flying = false;
    Q_EMIT moved();
}

// ---------------------------------------------------------------------------------------------------
// The stage

HeroStage::HeroStage(QQuickItem *parent) : QQuickItem(parent)
{
    // About sixty looks a second while the stage is searching.
    m_beat.setInterval(16);
    connect(&m_beat, &QTimer::timeout, this, &HeroStage::look);
    m_deadline.setSingleShot(true);
    connect(&m_deadline, &QTimer::timeout, this, &HeroStage::stopLooking);
    connect(&HeroRegistry::instance(), &HeroRegistry::changed, this, [this] {
        // Registry changes matter only during a search; then a newly enlisted item is found
        // without waiting for the next beat.
        if (m_beat.isActive())
            look();
    });
}

HeroStage::~HeroStage()
{
    // The timelines are children of the stage and outlive m_flights during destruction, so they
    // are stopped while the list their handlers read still exists.
    for (const Flight &flight : m_flights)
        flight.timeline->stop();
}

// Ends the previous search and its flights, then records where the leaving items are now. The call
// has to come while those items are still visible on their page, because they are not measured
// again.
void HeroStage::fly(QQuickItem *fromPage, QQuickItem *toPage)
{
    stopLooking();
    landAll();
    if (!fromPage || !toPage || fromPage == toPage || Motion::instance()->reduced())
        return;
    m_leaving = HeroRegistry::instance().spotsOn(fromPage);
    m_leavingItems.clear();
    // Kept in the same order as m_leaving, so that look can find an item by the index of its spot.
    for (const HeroSpot &spot : std::as_const(m_leaving))
        m_leavingItems.append(spot.item);
    if (m_leaving.isEmpty())
        return;
    m_toPage = toPage;
    // The entering page may show its item a little later (its data is read, its layout settles).
    m_deadline.start(Motion::instance()->of(Motion::standard()));
    m_beat.start();
    // Items already in place take off at once instead of one beat later.
    look();
}

QList<HeroFlightView *> HeroStage::flights() const
{
    QList<HeroFlightView *> views;
    for (const Flight &flight : m_flights)
        views.append(flight.view);
    return views;
}

QQmlListProperty<HeroFlightView> HeroStage::flightList()
{
    using List = QQmlListProperty<HeroFlightView>;
    // Offers just a count and an element getter, so QML can't add or remove flights. The list
    // reads m_flights in place and doesn't copy it.
    return {this, &m_flights,
            [](List *list) { return qsizetype(static_cast<const std::vector<Flight> *>(list->data)->size()); },
            [](List *list, qsizetype at) { return static_cast<const std::vector<Flight> *>(list->data)->at(at).view; }};
}

// One pass of the search, run on each beat and on registry changes. It doesn't stop after a match,
// so items that appear later can still take off until the deadline.
void HeroStage::look()
{
    if (!m_toPage) {
        stopLooking();
        return;
    }
    QList<HeroSpot> entering;
    for (const HeroSpot &spot : HeroRegistry::instance().spotsOn(m_toPage)) {
        // Without this, each further look would start another flight for a key already in the air.
        const bool flying = std::any_of(m_flights.cbegin(), m_flights.cend(),
                                        [&spot](const Flight &f) { return f.view->key() == spot.key; });
        if (!flying)
            entering.append(spot);
    }
    // Reduced motion is read again on each look, so turning it on during a search prevents further
    // flights.
    const QList<HeroFlightPlan> plans = planHeroFlights(m_leaving, entering, Motion::instance()->reduced());
    for (const HeroFlightPlan &plan : plans) {
        const auto source = std::find_if(m_leaving.cbegin(), m_leaving.cend(),
                                         [&plan](const HeroSpot &s) { return s.key == plan.key; });
        // The plan was made from m_leaving, so the source is always found and its index is valid.
        QQuickItem *sourceItem = m_leavingItems.value(source - m_leaving.cbegin());
        const auto target = std::find_if(entering.cbegin(), entering.cend(),
                                         [&plan](const HeroSpot &s) { return s.key == plan.key; });
        Flight flight{
            .view = new HeroFlightView(plan.key, sourceItem, target->item, this),
            .timeline = new QVariantAnimation(this),
            .from = plan.from,
            .toPage = m_toPage,
        };
        // The timeline runs evenly from 0 to 1; the spring curve is applied in follow.
        flight.timeline->setStartValue(0.0);
        flight.timeline->setEndValue(1.0);
        flight.timeline->setDuration(Motion::instance()->of(Motion::standard()));
        HeroFlightView *view = flight.view;
        // The handler holds the view and looks its flight up each time, as elements of m_flights
        // move when others are added or erased.
        connect(flight.timeline, &QVariantAnimation::valueChanged, this, [this, view](const QVariant &value) {
            const auto it = std::find_if(m_flights.cbegin(), m_flights.cend(),
                                         [view](const Flight &f) { return f.view == view; });
            if (it != m_flights.cend())
                follow(*it, value.toDouble());
        });
        connect(flight.timeline, &QAbstractAnimation::finished, this, [this, view] { land(view); });
        // Gives the view its first rectangle before anyone learns of the flight.
        follow(flight, 0.0);
        // Must come before the start: the handlers find a flight through m_flights and ignore one
        // that is not there.
        m_flights.push_back(flight);
        flight.timeline->start();
    }
    if (!plans.isEmpty())
        Q_EMIT flightsChanged();
}

void HeroStage::follow(const Flight &flight, double t)
{
    QQuickItem *target = flight.view->target();
    // The item or its page can be destroyed in mid-flight; the flight then ends early.
    if (!target || !flight.toPage) {
        land(flight.view);
        return;
    }
    const double eased = Motion::spring().transform(t);
    // Measured anew at each step, so the flight still ends in the right place if the entering
    // page's layout shifts. The start stays as it was recorded.
    const QRectF to = HeroRegistry::restingRect(target, flight.toPage);
    // The rectangles are in scene coordinates and the view needs the stage's own.
    flight.view->moveTo(mapRectFromScene(heroRectAt(flight.from, to, eased)), eased);
}

void HeroStage::land(HeroFlightView *view)
{
    const auto it = std::find_if(m_flights.begin(), m_flights.end(), [view](const Flight &f) { return f.view == view; });
    // A flight may be landed from several places; a second call for the same view does nothing.
    if (it == m_flights.end())
        return;
    // Copied because erasing invalidates the iterator. The flight is off the list before the calls
    // below, so listeners no longer find it there.
    const Flight flight = *it;
    m_flights.erase(it);
    flight.view->land();
    flight.timeline->stop();
    // Landing can be called from this timeline's own signal, so neither object may be deleted on
    // the spot.
    flight.timeline->deleteLater();
    flight.view->deleteLater();
    Q_EMIT flightsChanged();
}

void HeroStage::landAll()
{
    // Each landing removes the front flight, which is what ends the loop.
    while (!m_flights.empty())
        land(m_flights.front().view);
}

void HeroStage::stopLooking()
{
    // Flights already in the air carry on; only the search for new ones ends.
    m_beat.stop();
    m_deadline.stop();
}

} // namespace corvanel
