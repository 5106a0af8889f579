#pragma once

#include <QAbstractAnimation>
#include <QEasingCurve>
#include <QList>
#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <optional>

class QQmlEngine;
class QJSEngine;

namespace corvanel {

// A critically-or-less damped spring as a 0..1 animation curve. The whole animation spans 1.6
// response times, by which the spring has settled to within a hair of its target.
class SpringCurve
{
    Q_GADGET
    QML_VALUE_TYPE(springCurve)
    Q_PROPERTY(double dampingRatio MEMBER dampingRatio CONSTANT)
    Q_PROPERTY(double response MEMBER response CONSTANT)
    Q_PROPERTY(QEasingCurve easing READ easing CONSTANT)

public:
    double dampingRatio = 1.0;
    double response = 0.3;

    Q_INVOKABLE double transform(double t) const;

    // The curve as a Qt easing curve, for QML animations (`easing: Motion.spring.easing`): a cubic
    // spline through the curve whose every piece matches its value and slope at both ends.
    QEasingCurve easing() const;

    bool operator==(const SpringCurve &) const = default;
};

// A spring pulling a value towards a target, for motions that start with a velocity (a flung row).
class SpringSimulation
{
public:
    SpringSimulation(double mass, double stiffness, double damping, double start, double end, double velocity);

    double position(double seconds) const;
    double velocity(double seconds) const;
    // Close enough to the end, and slow enough, to stop.
    bool isDone(double seconds) const;

private:
    double m_end;
    // x(t) = end + e^(r t) (c1 cos(w t) + c2 sin(w t)) for the under-damped case; the other two cases
    // use the real roots r1, r2.
    enum class Kind { Under, Critical, Over } m_kind;
    double m_r1 = 0, m_r2 = 0, m_w = 0, m_c1 = 0, m_c2 = 0;
};

// Drives a SpringSimulation from Qt's animation clock, so that it runs in step with every other
// animation (and with the clock tests advance).
class SpringAnimation : public QAbstractAnimation
{
    Q_OBJECT

public:
    explicit SpringAnimation(QObject *parent = nullptr) : QAbstractAnimation(parent) {}

    void start(const SpringSimulation &simulation);
    int duration() const override { return -1; }

Q_SIGNALS:
    void valueChanged(double value);
    void finishedAt(double value);

protected:
    void updateCurrentTime(int ms) override;

private:
    std::optional<SpringSimulation> m_simulation;
};

// Motion values of the design system. One instance for the whole program.
class Motion : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(corvanel::SpringCurve spring READ spring CONSTANT)
    Q_PROPERTY(corvanel::SpringCurve bouncy READ bouncy CONSTANT)
    Q_PROPERTY(int quick READ quick CONSTANT)
    Q_PROPERTY(int standard READ standard CONSTANT)
    Q_PROPERTY(int slow READ slow CONSTANT)
    Q_PROPERTY(bool reduced READ reduced WRITE setReduced NOTIFY reducedChanged)
    // The curves of the toolkit's standard ease family, by their usual names.
    Q_PROPERTY(QEasingCurve easeOut READ easeOut CONSTANT)
    Q_PROPERTY(QEasingCurve easeIn READ easeIn CONSTANT)
    Q_PROPERTY(QEasingCurve easeOutCubic READ easeOutCubic CONSTANT)
    Q_PROPERTY(QEasingCurve easeOutExpo READ easeOutExpo CONSTANT)

public:
    static Motion *instance();
    static Motion *create(QQmlEngine *, QJSEngine *);

    static SpringCurve spring() { return {0.86, 0.32}; }
    static SpringCurve bouncy() { return {0.68, 0.36}; }
    static int quick() { return 200; }
    static int standard() { return 280; }
    static int slow() { return 350; }

    static QEasingCurve easeOut();
    static QEasingCurve easeIn();
    static QEasingCurve easeOutCubic();
    static QEasingCurve easeOutExpo();

    bool reduced() const { return m_reduced; }
    // The platform's setting is read at start; tests, the gallery and the settings may override it.
    void setReduced(bool reduced);

    // A visible animation's duration: zero when motion is reduced, so changes jump to their end.
    Q_INVOKABLE int of(int durationMs) const { return m_reduced ? 0 : durationMs; }

    // The entrance delay of item `index` in a list: 28 ms a step, at most 8 steps.
    Q_INVOKABLE static int staggerDelay(int index);

Q_SIGNALS:
    void reducedChanged();

private:
    explicit Motion(QObject *parent = nullptr);
    bool m_reduced = false;
};

} // namespace corvanel
