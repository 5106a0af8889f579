#include "core/motion.h"

#include "core/theme/system_appearance.h"

#include <QCoreApplication>
#include <QPointF>
#include <QQmlEngine>
#include <QtMath>

#include <cmath>

namespace corvanel {

namespace {

// How many cubic pieces stand for a spring curve. Qt 6.4's spline easing holds at most ten (more
// overrun its fixed buffers). Placed closer together at the start, where the spring bends most,
// ten keep the spline within 0.0005 of the spring; only the curve's own final snap to exactly 1
// (about 0.0014 for the bouncy spring) is spread over the last piece.
constexpr int kSplinePieces = 10;
// The curve spans this many response times.
constexpr double kSpan = 1.6;

SpringSimulation curveSimulation(const SpringCurve &curve)
{
    const double omega = 2 * M_PI / curve.response;
    const double stiffness = omega * omega;
    return SpringSimulation(1.0, stiffness, curve.dampingRatio * 2 * std::sqrt(stiffness), 0.0, 1.0, 0.0);
}

QEasingCurve cubic(double x1, double y1, double x2, double y2)
{
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(x1, y1), QPointF(x2, y2), QPointF(1, 1));
    return curve;
}

} // namespace

double SpringCurve::transform(double t) const
{
    if (t <= 0)
        return 0;
    if (t >= 1)
        return 1;
    return curveSimulation(*this).position(t * response * kSpan);
}

QEasingCurve SpringCurve::easing() const
{
    // Each piece is the cubic Hermite interpolant of the spring between two sample points, written
    // as a Bezier segment. Its control points sit at a third of the step in x, so x runs linearly
    // along the segment and the easing follows the interpolant exactly.
    const SpringSimulation sim = curveSimulation(*this);
    const double timeScale = response * kSpan;
    auto slope = [&](double t) { return t >= 1 ? 0.0 : sim.velocity(t * timeScale) * timeScale; };

    QEasingCurve curve(QEasingCurve::BezierSpline);
    auto knot = [](int i) { return std::pow(double(i) / kSplinePieces, 1.5); };
    for (int i = 0; i < kSplinePieces; ++i) {
        const double t0 = knot(i);
        const double t1 = knot(i + 1);
        const double h = t1 - t0;
        const double y0 = transform(t0);
        const double y1 = transform(t1);
        curve.addCubicBezierSegment(QPointF(t0 + h / 3, y0 + slope(t0) * h / 3),
                                    QPointF(t1 - h / 3, y1 - slope(t1) * h / 3), QPointF(t1, y1));
    }
    return curve;
}

SpringSimulation::SpringSimulation(double mass, double stiffness, double damping, double start, double end,
                                   double velocity)
    : m_end(end)
{
    const double y0 = start - end;
    const double disc = damping * damping - 4 * mass * stiffness;
    if (std::abs(disc) < 1e-9) {
        m_kind = Kind::Critical;
        m_r1 = -damping / (2 * mass);
        m_c1 = y0;
        m_c2 = velocity - m_r1 * y0;
    } else if (disc > 0) {
        m_kind = Kind::Over;
        m_r1 = (-damping - std::sqrt(disc)) / (2 * mass);
        m_r2 = (-damping + std::sqrt(disc)) / (2 * mass);
        m_c2 = (velocity - m_r1 * y0) / (m_r2 - m_r1);
        m_c1 = y0 - m_c2;
    } else {
        m_kind = Kind::Under;
        m_r1 = -damping / (2 * mass);
        m_w = std::sqrt(-disc) / (2 * mass);
        m_c1 = y0;
        m_c2 = (velocity - m_r1 * y0) / m_w;
    }
}

double SpringSimulation::position(double t) const
{
    switch (m_kind) {
    case Kind::Critical:
        return m_end + (m_c1 + m_c2 * t) * std::exp(m_r1 * t);
    case Kind::Over:
        return m_end + m_c1 * std::exp(m_r1 * t) + m_c2 * std::exp(m_r2 * t);
    case Kind::Under:
        break;
    }
    return m_end + std::exp(m_r1 * t) * (m_c1 * std::cos(m_w * t) + m_c2 * std::sin(m_w * t));
}

double SpringSimulation::velocity(double t) const
{
    switch (m_kind) {
    case Kind::Critical:
        return std::exp(m_r1 * t) * (m_r1 * (m_c1 + m_c2 * t) + m_c2);
    case Kind::Over:
        return m_c1 * m_r1 * std::exp(m_r1 * t) + m_c2 * m_r2 * std::exp(m_r2 * t);
    case Kind::Under:
        break;
    }
    const double e = std::exp(m_r1 * t);
    const double c = std::cos(m_w * t);
    const double s = std::sin(m_w * t);
    return e * (m_r1 * (m_c1 * c + m_c2 * s) + m_w * (m_c2 * c - m_c1 * s));
}

bool SpringSimulation::isDone(double t) const
{
    // Offsets are logical pixels: a hundredth of one, barely moving, is at rest.
    return std::abs(position(t) - m_end) < 0.01 && std::abs(velocity(t)) < 0.5;
}

void SpringAnimation::start(const SpringSimulation &simulation)
{
    stop();
    m_simulation = simulation;
    QAbstractAnimation::start();
}

void SpringAnimation::updateCurrentTime(int ms)
{
    if (!m_simulation)
        return;
    const double t = ms / 1000.0;
    if (m_simulation->isDone(t)) {
        const double end = m_simulation->position(1e9);
        m_simulation.reset();
        stop();
        Q_EMIT valueChanged(end);
        Q_EMIT finishedAt(end);
        return;
    }
    Q_EMIT valueChanged(m_simulation->position(t));
}

Motion::Motion(QObject *parent) : QObject(parent), m_reduced(SystemAppearance::instance()->reducedMotion())
{
    // Follows the system when its setting changes while the program runs.
    connect(SystemAppearance::instance(), &SystemAppearance::reducedMotionChanged, this,
            [this] { setReduced(SystemAppearance::instance()->reducedMotion()); });
}

Motion *Motion::instance()
{
    static Motion *motion = new Motion(qApp);
    return motion;
}

Motion *Motion::create(QQmlEngine *, QJSEngine *)
{
    QJSEngine::setObjectOwnership(instance(), QJSEngine::CppOwnership);
    return instance();
}

void Motion::setReduced(bool reduced)
{
    if (m_reduced == reduced)
        return;
    m_reduced = reduced;
    Q_EMIT reducedChanged();
}

int Motion::staggerDelay(int index)
{
    return qBound(0, index, 8) * 28;
}

QEasingCurve Motion::easeOut() { return cubic(0.25, 0.1, 0.25, 1.0); }
QEasingCurve Motion::easeIn() { return cubic(0.42, 0.0, 1.0, 1.0); }
QEasingCurve Motion::easeOutCubic() { return cubic(0.215, 0.61, 0.355, 1.0); }
QEasingCurve Motion::easeOutExpo() { return cubic(0.16, 1.0, 0.3, 1.0); }

} // namespace corvanel
