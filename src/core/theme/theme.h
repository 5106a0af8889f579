#pragma once

#include "core/theme/tokens.h"

#include <QObject>
#include <QPalette>
#include <QVariantAnimation>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

namespace corvanel {

// The toolkit theme for one colour set: the palette of the toolkit's own parts, so that anything we do not restyle
// ourselves (native dialogs, stock controls) still wears our colours.
QPalette buildTheme(const TamvoColors &colors);

// The theme in force: the colour and text tokens every view reads (Theme.colors.ink,
// Theme.text.body). It follows the theme mode: "system", "light" or "dark". A change of the
// resulting brightness cross-fades the tokens over 250 ms.
class Theme : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString mode READ mode WRITE setMode NOTIFY modeChanged)
    Q_PROPERTY(bool dark READ dark NOTIFY darkChanged)
    Q_PROPERTY(corvanel::TamvoColors colors READ colors NOTIFY colorsChanged)
    Q_PROPERTY(corvanel::TamvoText text READ text NOTIFY textChanged)
    // Keyboard focus rings: the same warm red in both modes.
    Q_PROPERTY(QColor focus READ focus CONSTANT)
    // Hairlines are 0.5 wide, but never thinner than one physical pixel so they stay visible.
    Q_PROPERTY(double hairlineWidth READ hairlineWidth CONSTANT)
    // Selected text behind the cursor.
    Q_PROPERTY(QColor selection READ selection NOTIFY colorsChanged)

public:
    static Theme *instance();
    static Theme *create(QQmlEngine *, QJSEngine *);

    static constexpr int kCrossFadeMs = 250;

    QString mode() const { return m_mode; }
    // Unknown modes are taken as "system".
    void setMode(const QString &mode);

    bool dark() const { return m_dark; }
    TamvoColors colors() const { return m_colors; }
    TamvoText text() const { return m_text; }
    QColor focus() const;
    QColor selection() const;
    double hairlineWidth() const;

    // Whether a mode comes out dark, given what the system prefers.
    static bool resolveDark(const QString &mode, bool systemPrefersDark);

Q_SIGNALS:
    void modeChanged();
    void darkChanged();
    void colorsChanged();
    void textChanged();

private:
    explicit Theme(QObject *parent = nullptr);
    void apply();
    void step(double t);

    QString m_mode = QStringLiteral("system");
    bool m_dark = false;
    TamvoColors m_colors;
    TamvoText m_text;
    TamvoColors m_fromColors;
    TamvoText m_fromText;
    QVariantAnimation m_fade;
};

} // namespace corvanel
