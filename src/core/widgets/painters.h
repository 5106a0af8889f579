#pragma once

#include <QColor>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

namespace corvanel {

// The marks of the design system, drawn with vector primitives so they stay sharp at any size and
// take the theme's colours. Each repaints only when one of its properties changes.

// The glyph of a social platform: a rounded square with a lens for "instagram", a crossed pair of
// strokes for "x", a plain ring for anything else.
class PlatformGlyphPainter : public QQuickPaintedItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString platform READ platform WRITE setPlatform NOTIFY platformChanged)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)

public:
    explicit PlatformGlyphPainter(QQuickItem *parent = nullptr);
    void paint(QPainter *painter) override;

    QString platform() const { return m_platform; }
    void setPlatform(const QString &platform);
    QColor color() const { return m_color; }
    void setColor(const QColor &color);

Q_SIGNALS:
    void platformChanged();
    void colorChanged();

private:
    QString m_platform;
    QColor m_color = Qt::black;
};

// A ring: a full track and, over it, an arc from twelve o'clock clockwise for `value` of the turn.
class RingPainter : public QQuickPaintedItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(double value READ value WRITE setValue NOTIFY changed)
    Q_PROPERTY(QColor trackColor READ trackColor WRITE setTrackColor NOTIFY changed)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY changed)
    Q_PROPERTY(double strokeWidth READ strokeWidth WRITE setStrokeWidth NOTIFY changed)

public:
    explicit RingPainter(QQuickItem *parent = nullptr);
    void paint(QPainter *painter) override;

    double value() const { return m_value; }
    void setValue(double v);
    QColor trackColor() const { return m_track; }
    void setTrackColor(const QColor &c);
    QColor color() const { return m_color; }
    void setColor(const QColor &c);
    double strokeWidth() const { return m_stroke; }
    void setStrokeWidth(double w);

Q_SIGNALS:
    void changed();

private:
    double m_value = 0;
    QColor m_track = Qt::transparent;
    QColor m_color = Qt::black;
    double m_stroke = 3;
};

// A filled disc with a white check mark drawn along its path up to `progress`.
class CheckmarkPainter : public QQuickPaintedItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(double progress READ progress WRITE setProgress NOTIFY changed)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY changed)

public:
    explicit CheckmarkPainter(QQuickItem *parent = nullptr);
    void paint(QPainter *painter) override;

    double progress() const { return m_progress; }
    void setProgress(double p);
    QColor color() const { return m_color; }
    void setColor(const QColor &c);

Q_SIGNALS:
    void changed();

private:
    double m_progress = 1;
    QColor m_color = Qt::green;
};

} // namespace corvanel
