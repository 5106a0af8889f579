import QtQuick
import Corvanel.Design

// One glyph of the icon font, named by what it depicts ("trash", "clock_fill", "chevron_right").
Text {
    id: icon
    property string name
    property real size: 17

    text: name
    color: Theme.colors.ink
    font.family: "Framework7 Icons"
    font.pixelSize: size
    width: size
    height: size
    horizontalAlignment: Text.AlignHCenter
    verticalAlignment: Text.AlignVCenter
    renderType: Text.QtRendering
    Accessible.ignored: true
}
