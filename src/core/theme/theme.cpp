/*
 * Holds the colours and text styles in use and moves them between light and dark. The chosen mode
 * and the system's preference meet in resolveDark; when the result differs from m_dark, apply
 * switches the application palette at once and then either sets the theme's own values directly or
 * starts m_fade, whose ticks reach step. Each step blends from the values saved at the fade's
 * start towards the target that m_dark selects, and signals the change.
 */
#include "core/theme/theme.h"

#include "core/motion.h"
#include "core/theme/system_appearance.h"

#include <QGuiApplication>
#include <QScreen>
#include <QQmlEngine>

using namespace Qt::StringLiterals;

namespace corvanel {

QPalette buildTheme(const TamvoColors &c)
{
    // The accent at alpha 64 of 255, about a quarter opaque; selection() builds the same colour
    // and must be kept equal to it.
    QColor selection = c.accent;
    selection.setAlpha(64);
    QColor tooltip = c.ink;
    tooltip.setAlpha(224);

    QPalette p;
    p.setColor(QPalette::Window, c.background);
    p.setColor(QPalette::WindowText, c.ink);
    p.setColor(QPalette::Base, c.surface);
    p.setColor(QPalette::AlternateBase, c.canvas);
    p.setColor(QPalette::Text, c.ink);
    p.setColor(QPalette::PlaceholderText, c.inkSecondary);
    p.setColor(QPalette::Button, c.elevated);
    p.setColor(QPalette::ButtonText, c.ink);
    p.setColor(QPalette::BrightText, Qt::white);
    p.setColor(QPalette::Highlight, selection);
    p.setColor(QPalette::HighlightedText, c.ink);
    p.setColor(QPalette::Link, c.accent);
    p.setColor(QPalette::LinkVisited, c.accent);
    p.setColor(QPalette::ToolTipBase, tooltip);
    p.setColor(QPalette::ToolTipText, c.canvas);
    p.setColor(QPalette::Light, c.surface);
    p.setColor(QPalette::Midlight, c.fill);
    p.setColor(QPalette::Mid, c.hairline);
    p.setColor(QPalette::Dark, c.inkTertiary);
    p.setColor(QPalette::Shadow, QColor(0, 0, 0, 31));
    // Setting a role without a group fills every group, so the disabled colours must come after
    // the general ones or they would be overwritten.
    p.setColor(QPalette::Disabled, QPalette::Text, c.inkTertiary);
    p.setColor(QPalette::Disabled, QPalette::WindowText, c.inkTertiary);
    p.setColor(QPalette::Disabled, QPalette::ButtonText, c.inkTertiary);
    return p;
}

Theme::Theme(QObject *parent) : QObject(parent)
{
    m_fade.setStartValue(0.0);
    m_fade.setEndValue(1.0);
    m_fade.setEasingCurve(QEasingCurve::Linear);
    connect(&m_fade, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) { step(v.toDouble()); });
    connect(SystemAppearance::instance(), &SystemAppearance::prefersDarkChanged, this, [this] { apply(); });
    // The first look is set directly, with no fade; apply() returns early when m_dark already
    // matches and could not be relied on to fill in the colours.
    m_dark = resolveDark(m_mode, SystemAppearance::instance()->prefersDark());
    m_colors = m_dark ? TamvoColors::dark() : TamvoColors::light();
    m_text = TamvoText::forColors(m_colors);
    QGuiApplication::setPalette(buildTheme(m_colors));
}

Theme *Theme::instance()
{
    static Theme *theme = new Theme(qApp);
    return theme;
}

Theme *Theme::create(QQmlEngine *, QJSEngine *)
{
    // The object is shared through instance() and must outlive any one engine, so the engine is
    // kept from taking ownership and deleting it.
    QJSEngine::setObjectOwnership(instance(), QJSEngine::CppOwnership);
    return instance();
}

bool Theme::resolveDark(const QString &mode, bool systemPrefersDark)
{
    if (mode == u"dark")
        return true;
    if (mode == u"light")
        return false;
    return systemPrefersDark;
}

void Theme::setMode(const QString &mode)
{
    // Any other text, an empty string included, becomes "system".
    const QString m = (mode == u"light" || mode == u"dark") ? mode : u"system"_s;
    if (m == m_mode)
        return;
    m_mode = m;
    Q_EMIT modeChanged();
    // A new mode need not change the look: going from "system" to "dark" on a dark system emits
    // modeChanged and nothing more.
    apply();
}

QColor Theme::focus() const
{
    return QColor(0xFF, 0x5A, 0x36, 89);
}

double Theme::hairlineWidth() const
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    const double ratio = screen ? screen->devicePixelRatio() : 1.0;
    // One physical pixel, but at least half a logical one: a ratio of 1 gives 1.0, 2 gives 0.5,
    // and 3 gives 0.5 rather than 0.33.
    return std::max(0.5, 1.0 / ratio);
}

QColor Theme::selection() const
{
    QColor c = m_colors.accent;
    c.setAlpha(64);
    return c;
}

void Theme::apply()
{
    const bool dark = resolveDark(m_mode, SystemAppearance::instance()->prefersDark());
    if (dark == m_dark)
        return;
    m_dark = dark;
    const TamvoColors target = dark ? TamvoColors::dark() : TamvoColors::light();
    QGuiApplication::setPalette(buildTheme(target));
    Q_EMIT darkChanged();

    // Stopped before the branch below, since a fade still running would overwrite colours that are
    // set at once.
    m_fade.stop();
    const int duration = Motion::instance()->of(kCrossFadeMs);
    if (duration == 0) {
        m_colors = target;
        m_text = TamvoText::forColors(target);
        Q_EMIT colorsChanged();
        Q_EMIT textChanged();
        return;
    }
    // Fading from wherever the colours stand, so a change during a fade does not jump.
    m_fromColors = m_colors;
    m_fromText = m_text;
    m_fade.setDuration(duration);
    m_fade.start();
}

void Theme::step(double t)
{
    const TamvoColors target = m_dark ? TamvoColors::dark() : TamvoColors::light();
    m_colors = m_fromColors.lerp(target, t);
    Q_EMIT colorsChanged();
    const TamvoText text = m_fromText.lerp(TamvoText::forColors(target), t);
    // Text styles are announced only when the blend really changed them, which spares their
    // bindings needless updates during a fade.
    if (text != m_text) {
        m_text = text;
        Q_EMIT textChanged();
    }
}

} // namespace corvanel
