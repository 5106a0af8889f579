#pragma once

#include "core/motion.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace corvanel {

// The horizontal offset of a row that swipes open to reveal action buttons: positive shows the
// leading buttons, negative the trailing ones. Drags move it at once (with resistance past the
// buttons); letting go settles it open or shut on a spring.
class SwipeController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int leadingCount READ leadingCount WRITE setLeadingCount NOTIFY countsChanged)
    Q_PROPERTY(int trailingCount READ trailingCount WRITE setTrailingCount NOTIFY countsChanged)
    Q_PROPERTY(double offset READ offset NOTIFY offsetChanged)
    Q_PROPERTY(double buttonWidth READ buttonWidth CONSTANT)

public:
    static constexpr double kButtonWidth = 76;
    static constexpr double kOvershootResistance = 0.35;
    static constexpr double kEmptySideResistance = 0.2;
    static constexpr double kFlingVelocity = 600;
    static constexpr double kStiffness = 420;
    static constexpr double kDamping = 36.889; // 0.9 of critical damping at this stiffness

    explicit SwipeController(QObject *parent = nullptr);

    // Where a drag to raw offset `v` lands with the resistance rules applied.
    static double resist(double v, double leadW, double trailW);
    // Where the row settles when let go at `offset` with horizontal velocity `vx` (px/s).
    static double settleTarget(double offset, double vx, double leadW, double trailW);

    int leadingCount() const { return m_leading; }
    int trailingCount() const { return m_trailing; }
    void setLeadingCount(int n);
    void setTrailingCount(int n);
    double offset() const { return m_offset; }
    double buttonWidth() const { return kButtonWidth; }

    // A drag moved by `dx`; stops any settling in progress.
    Q_INVOKABLE void dragBy(double dx);
    // The drag ended with velocity `vx`.
    Q_INVOKABLE void release(double vx);
    // Settles to `target`, starting at velocity `vx`.
    Q_INVOKABLE void settleTo(double target, double vx = 0);
    Q_INVOKABLE void close() { settleTo(0); }

Q_SIGNALS:
    void countsChanged();
    void offsetChanged();

private:
    void setOffset(double v);
    double leadW() const { return kButtonWidth * m_leading; }
    double trailW() const { return kButtonWidth * m_trailing; }

    int m_leading = 0;
    int m_trailing = 0;
    double m_offset = 0;
    SpringAnimation m_spring;
};

} // namespace corvanel
