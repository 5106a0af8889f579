#pragma once

#include <QColor>
#include <QFont>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace corvanel {

// The sixteen colour tokens of one brightness. Every colour on screen comes from here, read through
// Theme.colors, so that switching light and dark (and cross-fading between them) reaches everything.
class TamvoColors
{
    Q_GADGET
    QML_VALUE_TYPE(tamvoColors)
    Q_PROPERTY(QColor canvas MEMBER canvas CONSTANT)
    Q_PROPERTY(QColor background MEMBER background CONSTANT)
    Q_PROPERTY(QColor surface MEMBER surface CONSTANT)
    Q_PROPERTY(QColor elevated MEMBER elevated CONSTANT)
    Q_PROPERTY(QColor ink MEMBER ink CONSTANT)
    Q_PROPERTY(QColor inkSecondary MEMBER inkSecondary CONSTANT)
    Q_PROPERTY(QColor inkTertiary MEMBER inkTertiary CONSTANT)
    Q_PROPERTY(QColor hairline MEMBER hairline CONSTANT)
    Q_PROPERTY(QColor fill MEMBER fill CONSTANT)
    Q_PROPERTY(QColor accent MEMBER accent CONSTANT)
    Q_PROPERTY(QColor onAccent MEMBER onAccent CONSTANT)
    Q_PROPERTY(QColor success MEMBER success CONSTANT)
    Q_PROPERTY(QColor info MEMBER info CONSTANT)
    Q_PROPERTY(QColor danger MEMBER danger CONSTANT)
    Q_PROPERTY(QColor neutral MEMBER neutral CONSTANT)
    Q_PROPERTY(QColor bar MEMBER bar CONSTANT)

public:
    QColor canvas, background, surface, elevated, ink, inkSecondary, inkTertiary, hairline, fill, accent,
        onAccent, success, info, danger, neutral, bar;

    static TamvoColors light();
    static TamvoColors dark();

    // Every token interpolated per channel (alpha included); without another set, this set unchanged.
    TamvoColors lerp(const std::optional<TamvoColors> &other, double t) const;

    // The colour of a post status; the comparison is exact, so "Published" is not "published".
    Q_INVOKABLE QColor forStatus(const QString &status) const;
    // The colour of a colour role (a Tone::Value).
    Q_INVOKABLE QColor forTone(int tone) const;

    bool operator==(const TamvoColors &) const = default;
};

// One text style: what a Text needs to draw it. The line height is kept as a ratio of the size.
class TextStyle
{
    Q_GADGET
    QML_VALUE_TYPE(textStyle)
    Q_PROPERTY(QString family MEMBER family CONSTANT)
    Q_PROPERTY(double size MEMBER size CONSTANT)
    Q_PROPERTY(double lineHeight MEMBER lineHeight CONSTANT)
    Q_PROPERTY(int weight MEMBER weight CONSTANT)
    Q_PROPERTY(double letterSpacing MEMBER letterSpacing CONSTANT)
    Q_PROPERTY(QColor color MEMBER color CONSTANT)
    Q_PROPERTY(bool tabular MEMBER tabular CONSTANT)
    Q_PROPERTY(QFont font READ font CONSTANT)

public:
    QString family;
    double size = 14;
    double lineHeight = 1.0;
    int weight = 400;
    double letterSpacing = 0;
    QColor color;
    bool tabular = false;

    QFont font() const;
    bool operator==(const TextStyle &) const = default;
};

// The eleven text styles, built from one colour set.
class TamvoText
{
    Q_GADGET
    QML_VALUE_TYPE(tamvoText)
    Q_PROPERTY(corvanel::TextStyle display MEMBER display CONSTANT)
    Q_PROPERTY(corvanel::TextStyle mono MEMBER mono CONSTANT)
    Q_PROPERTY(corvanel::TextStyle largeTitle MEMBER largeTitle CONSTANT)
    Q_PROPERTY(corvanel::TextStyle title1 MEMBER title1 CONSTANT)
    Q_PROPERTY(corvanel::TextStyle title2 MEMBER title2 CONSTANT)
    Q_PROPERTY(corvanel::TextStyle headline MEMBER headline CONSTANT)
    Q_PROPERTY(corvanel::TextStyle bodyStrong MEMBER bodyStrong CONSTANT)
    Q_PROPERTY(corvanel::TextStyle body MEMBER body CONSTANT)
    Q_PROPERTY(corvanel::TextStyle subhead MEMBER subhead CONSTANT)
    Q_PROPERTY(corvanel::TextStyle footnote MEMBER footnote CONSTANT)
    Q_PROPERTY(corvanel::TextStyle caption MEMBER caption CONSTANT)

public:
    TextStyle display, mono, largeTitle, title1, title2, headline, bodyStrong, body, subhead, footnote, caption;

    static TamvoText forColors(const TamvoColors &colors);

    // Text styles are not blended: the other set takes over at the half-way point.
    TamvoText lerp(const std::optional<TamvoText> &other, double t) const;

    bool operator==(const TamvoText &) const = default;
};

// The families as the font files name them.
inline constexpr QStringView kSansFamily = u"Schibsted Grotesk";
inline constexpr QStringView kMonoFamily = u"IBM Plex Mono";
inline constexpr QStringView kIconFamily = u"Framework7 Icons";

} // namespace corvanel
