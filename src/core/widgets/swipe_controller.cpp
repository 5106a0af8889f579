/*
 * Keeps one offset that two sources move, the finger through dragBy and the spring through its
 * value signal, both by way of setOffset. Letting go picks a resting place from position and
 * velocity, then settleTo jumps or springs there.
 */
#include "core/widgets/swipe_controller.h"

namespace corvanel {

SwipeController::SwipeController(QObject *parent) : QObject(parent)
{
    connect(&m_spring, &SpringAnimation::valueChanged, this, &SwipeController::setOffset);
}

// With leadW 152, a raw 200 lands at 152 + 48 * 0.35 = 168.8. On a side without buttons both
// factors apply: 100 becomes 35, then 7.
double SwipeController::resist(double v, double leadW, double trailW)
{
    if (v > leadW)
        v = leadW + (v - leadW) * kOvershootResistance;
    if (v < -trailW)
        v = -trailW + (v + trailW) * kOvershootResistance;
    if (leadW <= 0 && v > 0)
        v *= kEmptySideResistance;
    if (trailW <= 0 && v < 0)
        v *= kEmptySideResistance;
    return v;
}

double SwipeController::settleTarget(double offset, double vx, double leadW, double trailW)
{
    double target = 0;
    // Past half the width, or flung the same way: with leadW 152, an offset of 80 opens at rest
    // and 20 opens at velocity 700.
    if (offset > leadW / 2 || (vx > kFlingVelocity && offset > 0))
        target = leadW;
    // Checked second so that it wins.
    if (offset < -trailW / 2 || (vx < -kFlingVelocity && offset < 0))
        target = -trailW;
    // A side without buttons never stays open.
    if ((target > 0 && leadW <= 0) || (target < 0 && trailW <= 0))
        target = 0;
    return target;
}

void SwipeController::setLeadingCount(int n)
{
    if (n == m_leading)
        return;
    m_leading = n;
    Q_EMIT countsChanged();
}

void SwipeController::setTrailingCount(int n)
{
    if (n == m_trailing)
        return;
    m_trailing = n;
    Q_EMIT countsChanged();
}

void SwipeController::setOffset(double v)
{
    if (v == m_offset)
        return;
    m_offset = v;
    Q_EMIT offsetChanged();
}

void SwipeController::dragBy(double dx)
{
    // A spring left running would overwrite the dragged offset with its next value.
    m_spring.stop();
    setOffset(resist(m_offset + dx, leadW(), trailW()));
}

void SwipeController::release(double vx)
{
    settleTo(settleTarget(m_offset, vx, leadW(), trailW()), vx);
}

void SwipeController::settleTo(double target, double vx)
{
    m_spring.stop();
    // A row already at its target still springs when it carries velocity.
    if (Motion::instance()->reduced() || (m_offset == target && vx == 0)) {
        setOffset(target);
        return;
    }
    m_spring.start(SpringSimulation(1.0, kStiffness, kDamping, m_offset, target, vx));
}

} // namespace corvanel
