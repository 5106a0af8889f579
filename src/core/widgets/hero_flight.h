#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QQmlListProperty>
#include <QQuickItem>
#include <QRectF>
#include <QString>
#include <QTimer>
#include <QVariantAnimation>
#include <QtQml/qqmlregistration.h>

#include <utility>
#include <vector>

namespace corvanel {

// Shared-element page transitions ("hero flights"): a picture that shows on the page being left and,
// under the same key, on the page coming in flies from where it was to where it will be while the
// pages change, so the eye follows it. Items take part through the attached property
// `HeroFlight.key`; the shell's HeroLayer (one HeroStage) draws the flights above every page.

// One item that takes part, as found on a page: its key and its rectangle in the scene once that page
// rests at the origin of its parent (as every page of a stack view does when no transition moves it).
struct HeroSpot
{
    QString key{};
    QRectF rect{};
    // The item the spot was read from, when it was read from the scene.
    QQuickItem *item = nullptr;
};

struct HeroFlightPlan
{
    QString key{};
    QRectF from{};
    QRectF to{};

    friend bool operator==(const HeroFlightPlan &, const HeroFlightPlan &) = default;
};

// The flights a page change makes: one per key that exactly one spot of the page being left and
// exactly one spot of the page coming in share (a key held twice on a page says nothing about which
// one flies), from the leaving spot to the entering one, in the order of `entering`. None under reduced
// motion: the pages change at once and nothing flies.
QList<HeroFlightPlan> planHeroFlights(const QList<HeroSpot> &leaving, const QList<HeroSpot> &entering,
                                      bool reducedMotion);

// Where a flight is at `t` on its curve (0 at `from`, 1 at `to`; a spring may pass 1 slightly).
QRectF heroRectAt(const QRectF &from, const QRectF &to, double t);

// Every item with a key, for the whole program. Items join and leave through HeroFlightAttached.
class HeroRegistry : public QObject
{
    Q_OBJECT

public:
    static HeroRegistry &instance();

    // Gives `item` the key; an empty key takes it out.
    void enlist(QQuickItem *item, const QString &key);
    void withdraw(QQuickItem *item);

    // The visible, non-empty items with a key inside `page`, with their rectangles at rest.
    QList<HeroSpot> spotsOn(const QQuickItem *page) const;
    // The item's rectangle in the scene once `page` (one of its ancestors) rests at its parent's origin.
    static QRectF restingRect(const QQuickItem *item, const QQuickItem *page);

Q_SIGNALS:
    void changed();

private:
    QList<std::pair<QPointer<QQuickItem>, QString>> m_items;
};

// `HeroFlight.key` on any item.
class HeroFlightAttached : public QObject
{
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(QString key READ key WRITE setKey NOTIFY keyChanged)

public:
    explicit HeroFlightAttached(QObject *parent);
    ~HeroFlightAttached() override;

    QString key() const { return m_key; }
    void setKey(const QString &key);

Q_SIGNALS:
    void keyChanged();

private:
    QPointer<QQuickItem> m_item;
    QString m_key;
};

class HeroFlight : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("HeroFlight only offers the attached property HeroFlight.key.")
    QML_ATTACHED(corvanel::HeroFlightAttached)

public:
    static HeroFlightAttached *qmlAttachedProperties(QObject *object);
};

// One flight under way: the item it leaves and the one it lands on, where it is now (in the stage's
// coordinates) and how far along (0 to 1, through the spring curve).
class HeroFlightView : public QObject
{
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(QString key READ key CONSTANT)
    Q_PROPERTY(QQuickItem *source READ source CONSTANT)
    Q_PROPERTY(QQuickItem *target READ target CONSTANT)
    Q_PROPERTY(QRectF rect READ rect NOTIFY moved)
    Q_PROPERTY(double progress READ progress NOTIFY moved)
    // False once it has landed: the two items show in their places again at once, not only when the
    // layer has let go of the flight.
    Q_PROPERTY(bool flying READ isFlying NOTIFY moved)

public:
    HeroFlightView(QString key, QQuickItem *source, QQuickItem *target, QObject *parent);

    QString key() const { return m_key; }
    QQuickItem *source() const { return m_source; }
    QQuickItem *target() const { return m_target; }
    QRectF rect() const { return m_rect; }
    double progress() const { return m_progress; }
    bool isFlying() const { return m_flying; }
    void moveTo(const QRectF &rect, double progress);
    void land();

Q_SIGNALS:
    void moved();

private:
    QString m_key;
    QPointer<QQuickItem> m_source;
    QPointer<QQuickItem> m_target;
    QRectF m_rect{};
    double m_progress = 0.0;
    bool m_flying = true;
};

// The layer the flights are drawn in (HeroLayer.qml draws each flight; this decides them). Call
// `fly(fromPage, toPage)` when a page change starts: the keyed items of `fromPage` are noted where
// they are, and each item with the same key that shows up on `toPage` within a page transition's
// time is flown to, over the page transition's duration on the spring curve. Both pages must be
// pages of a stack (resting at their parent's origin), so that a page still sliding in is aimed at
// where it will rest.
class HeroStage : public QQuickItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QQmlListProperty<corvanel::HeroFlightView> flights READ flightList NOTIFY flightsChanged)

public:
    explicit HeroStage(QQuickItem *parent = nullptr);
    ~HeroStage() override;

    Q_INVOKABLE void fly(QQuickItem *fromPage, QQuickItem *toPage);

    QList<HeroFlightView *> flights() const;
    QQmlListProperty<HeroFlightView> flightList();

Q_SIGNALS:
    void flightsChanged();

private:
    // Both objects are the stage's children, let go of with deleteLater (a flight ends in its own
    // timeline's signal).
    struct Flight
    {
        HeroFlightView *view = nullptr;
        QVariantAnimation *timeline = nullptr;
        QRectF from{};
        QPointer<QQuickItem> toPage;
    };

    void look();
    void follow(const Flight &flight, double t);
    void land(HeroFlightView *view);
    void landAll();
    void stopLooking();

    QPointer<QQuickItem> m_toPage;
    // The keyed items of the page being left, where they were when the change began; beside them the
    // items themselves, which may go while the new page settles.
    QList<HeroSpot> m_leaving;
    QList<QPointer<QQuickItem>> m_leavingItems;
    // While the entering page may still show a keyed item: looked for on every change of the registry
    // and on a short beat (a picture may become visible or move without the registry knowing).
    QTimer m_beat;
    QTimer m_deadline;
    std::vector<Flight> m_flights;
};

} // namespace corvanel
