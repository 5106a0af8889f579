/*
 * Turns fixed colour values and font measures into the token sets that views read. A colour set
 * comes first and the text styles are built from it, since each style carries its own colour.
 * Cross-fading treats the two differently: colours are blended channel by channel, while text
 * styles switch over whole. The functions hold no state and hand back new values, so a changed
 * colour set reaches the text only when the styles are built again.
 */
#include "core/theme/tokens.h"

#include "core/post_status.h"

#include <QtMath>

namespace corvanel {

namespace {

QColor rgb(QRgb value, int alpha = 255)
{
    // This fromRgb ignores the top byte of the value and gives an opaque colour, so transparency
    // has to be set separately.
    QColor c = QColor::fromRgb(value);
    c.setAlpha(alpha);
    return c;
}

QColor mix(const QColor &a, const QColor &b, double t)
{
    // Linear, and t is not clamped. Halfway from light ink (red 0x16, 22) to dark ink (red 0xF2,
    // 242) the red is 132.
    auto channel = [t](float x, float y) { return x + (y - x) * float(t); };
    return QColor::fromRgbF(channel(a.redF(), b.redF()), channel(a.greenF(), b.greenF()),
                            channel(a.blueF(), b.blueF()), channel(a.alphaF(), b.alphaF()));
}

// Headings: tight tracking proportional to the size.
TextStyle titleStyle(const QColor &color, double size, double lineHeight, int weight = 800)
{
    // Size 40 gets a letter spacing of -1.6, and size 30 with line height 34 gets a ratio of about
    // 1.13.
    return TextStyle{kSansFamily.toString(), size, lineHeight / size, weight, -0.04 * size, color, false};
}

// Everything else: tracking tightens in steps as the size grows.
TextStyle textStyle(int weight, const QColor &color, double size, double lineHeight)
{
    // Tested from the largest size down, so the first match wins: 17 gives -0.25, while 14 matches
    // nothing and keeps 0.
    double spacing = 0;
    if (size >= 28)
        spacing = -0.6;
    else if (size >= 20)
        spacing = -0.35;
    else if (size >= 17)
        spacing = -0.25;
    else if (size >= 15)
        spacing = -0.15;
    return TextStyle{kSansFamily.toString(), size, lineHeight / size, weight, spacing, color, false};
}

TextStyle monoStyle(const QColor &color, double size)
{
    return TextStyle{kMonoFamily.toString(), size, 1.3, 500, 0, color, true};
}

} // namespace

TamvoColors TamvoColors::light()
{
    // The values are matched to the fields by position alone. All of them are QColor, so
    // reordering the members in the header would swap colours without a compile error.
    return {rgb(0xF7F6F2), rgb(0xF2EEE7), rgb(0xFFFFFF), rgb(0xFFFFFF), rgb(0x16140F), rgb(0x5E584E),
            rgb(0xA29C91), rgb(0x16140F, 36),  rgb(0x16140F, 18), rgb(0xC93512), rgb(0xFFFFFF), rgb(0x1E7B3B),
            rgb(0x0A5FC2), rgb(0xC4261B), rgb(0x6E6A62), rgb(0xF2EEE7, 230)};
}

TamvoColors TamvoColors::dark()
{
    // Hairline and fill are the ink colour at low alpha, as in the light set: 51 of 255 is 20%.
    return {rgb(0x16140F), rgb(0x16140F), rgb(0x221F19), rgb(0x2A2620), rgb(0xF2EEE7), rgb(0xA9A297),
            rgb(0x6C665C), rgb(0xF2EEE7, 51),  rgb(0xF2EEE7, 31), rgb(0xFF5A36), rgb(0x16140F), rgb(0x3FC266),
            rgb(0x4DA3FF), rgb(0xFF6A5E), rgb(0xA9A297), rgb(0x16140F, 230)};
}

TamvoColors TamvoColors::lerp(const std::optional<TamvoColors> &other, double t) const
{
    if (!other)
        return *this;
    const TamvoColors &o = *other;
    // Must also follow the declaration order of the fields.
    return {mix(canvas, o.canvas, t),     mix(background, o.background, t),
            mix(surface, o.surface, t),   mix(elevated, o.elevated, t),
            mix(ink, o.ink, t),           mix(inkSecondary, o.inkSecondary, t),
            mix(inkTertiary, o.inkTertiary, t), mix(hairline, o.hairline, t),
            mix(fill, o.fill, t),         mix(accent, o.accent, t),
            mix(onAccent, o.onAccent, t), mix(success, o.success, t),
            mix(info, o.info, t),         mix(danger, o.danger, t),
            mix(neutral, o.neutral, t),   mix(bar, o.bar, t)};
}

QColor TamvoColors::forStatus(const QString &status) const
{
    return forTone(statusTone(status));
}

QColor TamvoColors::forTone(int tone) const
{
    // There is no default label, so a compiler can warn about a tone without a case. A number
    // outside the enum falls through to ink.
    switch (static_cast<Tone::Value>(tone)) {
    case Tone::Ink:
        return ink;
    case Tone::Secondary:
        return inkSecondary;
    case Tone::Accent:
        return accent;
    case Tone::Success:
        return success;
    case Tone::Info:
        return info;
    case Tone::Danger:
        return danger;
    case Tone::Neutral:
        return neutral;
    case Tone::Grey:
        // A fixed grey outside the token set, so it stays the same in light and dark and during a
        // fade.
        return QColor(0x8E, 0x8E, 0x93);
    }
    return ink;
}

QFont TextStyle::font() const
{
    QFont f(family);
    // Pixel sizes are whole numbers, so a fractional size is rounded here. Line height and colour
    // have no place in a QFont and must be read from the style itself.
    f.setPixelSize(qRound(size));
    f.setWeight(QFont::Weight(weight));
    f.setLetterSpacing(QFont::AbsoluteSpacing, letterSpacing);
    // Plex Mono's digits are all one width already, which is what tabular figures ask for.
    f.setStyleHint(tabular ? QFont::Monospace : QFont::SansSerif);
    f.setHintingPreference(QFont::PreferVerticalHinting);
    return f;
}

TamvoText TamvoText::forColors(const TamvoColors &c)
{
    TamvoText t;
    t.display = titleStyle(c.ink, 40, 40);
    t.mono = monoStyle(c.inkSecondary, 12);
    t.largeTitle = titleStyle(c.ink, 30, 34);
    t.title1 = titleStyle(c.ink, 24, 28);
    t.title2 = titleStyle(c.ink, 20, 24, 700);
    t.headline = textStyle(600, c.ink, 17, 22);
    t.bodyStrong = textStyle(600, c.ink, 14, 19);
    t.body = textStyle(400, c.ink, 14, 19);
    t.subhead = textStyle(400, c.inkSecondary, 13, 18);
    t.footnote = textStyle(400, c.inkSecondary, 12, 16);
    t.caption = textStyle(400, c.inkSecondary, 11, 14);
    return t;
}

TamvoText TamvoText::lerp(const std::optional<TamvoText> &other, double t) const
{
    // At exactly 0.5 the other set is already in force.
    return other && t >= 0.5 ? *other : *this;
}

} // namespace corvanel
