import QtQuick
import Corvanel.Design

// The icon and the word mark side by side.
Row {
    spacing: 7.68
    Accessible.role: Accessible.Graphic
    Accessible.name: "Corvanel"

    BrandIcon {
        size: 24
        anchors.verticalCenter: parent.verticalCenter
        Accessible.ignored: true
    }
    Text {
        anchors.verticalCenter: parent.verticalCenter
        text: "Corvanel"
        color: Theme.colors.ink
        font.family: Theme.text.body.family
        // 19.68 px: the nearest whole size, scaled the rest of the way.
        font.pixelSize: 20
        scale: 19.68 / 20
        transformOrigin: Item.Left
        font.weight: Font.ExtraBold
        font.letterSpacing: -0.8856
        lineHeightMode: Text.ProportionalHeight
        lineHeight: 1
        Accessible.ignored: true
    }
}
