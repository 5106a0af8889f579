import QtQuick
import Corvanel.Design

// Text in one of the design system's styles. The style sets family, size, weight, tracking, line
// height and colour; an instance may still override `color` or `font.weight`.
Text {
    id: label
    property textStyle textStyle: Theme.text.body

    color: textStyle.color
    font.family: textStyle.family
    font.pixelSize: textStyle.size
    font.weight: textStyle.weight
    font.letterSpacing: textStyle.letterSpacing
    font.hintingPreference: Font.PreferVerticalHinting
    lineHeightMode: Text.FixedHeight
    lineHeight: Math.round(textStyle.size * textStyle.lineHeight)
    verticalAlignment: Text.AlignVCenter
    textFormat: Text.PlainText
    Accessible.role: Accessible.StaticText
    Accessible.name: text
}
