/*
 * Paints three kinds of vector mark, with shapes placed as fractions of the item's size. A setter
 * stores its value through assign, and only a real difference emits the signal and schedules a
 * repaint. Painting happens later and reads just the stored fields and the item's current size.
 */
#include "core/widgets/painters.h"

#include <QPainter>
#include <QPainterPath>
#include <QtMath>

namespace corvanel {

namespace {

void setUp(QPainter *p)
{
    p->setRenderHint(QPainter::Antialiasing, true);
}

QPen stroke(const QColor &color, double width, Qt::PenCapStyle cap = Qt::RoundCap)
{
    QPen pen(color, width, Qt::SolidLine, cap, Qt::RoundJoin);
    return pen;
}

// Tells the setters whether anything changed, so that writing the same value again costs neither a
// signal nor a repaint.
template<typename T>
bool assign(T &member, const T &value)
{
    if (member == value)
        return false;
    member = value;
    return true;
}

} // namespace

PlatformGlyphPainter::PlatformGlyphPainter(QQuickItem *parent) : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
}

void PlatformGlyphPainter::setPlatform(const QString &platform)
{
    if (assign(m_platform, platform)) {
        Q_EMIT platformChanged();
        update();
    }
}

void PlatformGlyphPainter::setColor(const QColor &color)
{
    if (assign(m_color, color)) {
        Q_EMIT colorChanged();
        update();
    }
}

void PlatformGlyphPainter::paint(QPainter *p)
{
    setUp(p);
    // The shorter side sets the scale, so the glyph keeps its proportions in an oblong item and
    // sits at its top left.
    const double w = std::min(width(), height());
    p->setBrush(Qt::NoBrush);
    if (m_platform == u"instagram") {
        p->setPen(stroke(m_color, 0.11 * w));
        // A stroke is centred on its outline: at 0.08 w with a pen of 0.11 w the outer edge lies
        // at 0.025 w, still inside the item.
        p->drawRoundedRect(QRectF(0.08 * w, 0.08 * w, 0.84 * w, 0.84 * w), 0.26 * w, 0.26 * w);
        p->drawEllipse(QPointF(0.5 * w, 0.5 * w), 0.2 * w, 0.2 * w);
        p->setPen(Qt::NoPen);
        p->setBrush(m_color);
        p->drawEllipse(QPointF(0.72 * w, 0.28 * w), 0.055 * w, 0.055 * w);
    } else if (m_platform == u"x") {
        p->setPen(stroke(m_color, 0.13 * w, Qt::SquareCap));
        p->drawLine(QPointF(0.18 * w, 0.14 * w), QPointF(0.82 * w, 0.86 * w));
        p->setPen(stroke(m_color, 0.08 * w, Qt::SquareCap));
        p->drawLine(QPointF(0.82 * w, 0.14 * w), QPointF(0.18 * w, 0.86 * w));
    } else {
        p->setPen(stroke(m_color, 0.11 * w));
        p->drawEllipse(QPointF(0.5 * w, 0.5 * w), 0.4 * w, 0.4 * w);
    }
}

RingPainter::RingPainter(QQuickItem *parent) : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
}

void RingPainter::setValue(double v)
{
    // Clamped before the comparison, so a value of 1.2 on a ring that is already full changes
    // nothing and emits nothing.
    if (assign(m_value, qBound(0.0, v, 1.0))) {
        Q_EMIT changed();
        update();
    }
}

void RingPainter::setTrackColor(const QColor &c)
{
    if (assign(m_track, c)) {
        Q_EMIT changed();
        update();
    }
}

void RingPainter::setColor(const QColor &c)
{
    if (assign(m_color, c)) {
        Q_EMIT changed();
        update();
    }
}

void RingPainter::setStrokeWidth(double w)
{
    if (assign(m_stroke, w)) {
        Q_EMIT changed();
        update();
    }
}

void RingPainter::paint(QPainter *p)
{
    setUp(p);
    const double side = std::min(width(), height());
    // Half the stroke falls outside the outline, so the ring is drawn in by that much: a side of
    // 40 with a stroke of 3 gives a square from 1.5 to 38.5.
    const double inset = m_stroke / 2;
    const QRectF ring(inset, inset, side - m_stroke, side - m_stroke);
    p->setBrush(Qt::NoBrush);
    if (m_track.alpha() > 0) {
        p->setPen(stroke(m_track, m_stroke));
        p->drawEllipse(ring);
    }
    // Skipped at zero, since a round cap could leave a dot even on an arc without length.
    if (m_value > 0) {
        p->setPen(stroke(m_color, m_stroke));
        // From twelve o'clock, clockwise (Qt counts sixteenths of a degree, anticlockwise).
        p->drawArc(ring, 90 * 16, -qRound(m_value * 360 * 16));
    }
}

CheckmarkPainter::CheckmarkPainter(QQuickItem *parent) : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
}

void CheckmarkPainter::setProgress(double p)
{
    if (assign(m_progress, qBound(0.0, p, 1.0))) {
        Q_EMIT changed();
        update();
    }
}

void CheckmarkPainter::setColor(const QColor &c)
{
    if (assign(m_color, c)) {
        Q_EMIT changed();
        update();
    }
}

void CheckmarkPainter::paint(QPainter *p)
{
    setUp(p);
    const double w = width();
    const double h = height();
    p->setPen(Qt::NoPen);
    p->setBrush(m_color);
    p->drawEllipse(QRectF(0, 0, w, h));
    if (m_progress <= 0)
        return;

    QPainterPath mark;
    mark.moveTo(0.28 * w, 0.52 * h);
    mark.lineTo(0.44 * w, 0.67 * h);
    mark.lineTo(0.73 * w, 0.36 * h);
    // The part of the path drawn so far, by length.
    QPainterPath drawn;
    // On a 100 by 100 item the legs measure about 21.9 and 42.4. Progress 0.5 gives a length of
    // about 32.2, which is the whole first leg and 10.3 of the second.
    const double length = mark.length() * m_progress;
    drawn.moveTo(mark.pointAtPercent(0));
    const double firstLeg = QLineF(mark.elementAt(0), mark.elementAt(1)).length();
    if (length <= firstLeg) {
        drawn.lineTo(mark.pointAtPercent(mark.percentAtLength(length)));
    } else {
        // The corner has to be added as a point of its own; a single line to the current end would
        // cut across it.
        drawn.lineTo(mark.elementAt(1));
        drawn.lineTo(mark.pointAtPercent(mark.percentAtLength(length)));
    }
    p->setBrush(Qt::NoBrush);
    p->setPen(stroke(Qt::white, 0.085 * w));
    p->drawPath(drawn);
}

} // namespace corvanel
