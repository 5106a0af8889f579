import QtQuick
import Corvanel.Design

// A row of the sidebar: icon (filled when selected) or a leading item, and a label.
Pressable {
    id: item
    property string icon
    property string selectedIcon: icon
    property string label
    property bool selected: false
    property alias leading: leadingSlot.data

    implicitHeight: 34
    radius: 8
    hoverHighlight: !selected
    pressedScale: 0.97
    semanticLabel: label
    Accessible.selected: selected
    activeFocusOnTab: true
    Keys.onReturnPressed: tapped()
    Keys.onSpacePressed: tapped()

    Rectangle {
        anchors.fill: parent
        radius: 8
        color: item.selected ? Qt.rgba(Theme.colors.accent.r, Theme.colors.accent.g, Theme.colors.accent.b, 0.12) : "transparent"
        border.width: item.activeFocus ? 2 : 0
        border.color: Theme.focus
        Behavior on color { ColorAnimation { duration: Motion.of(200) } }
    }
    Item {
        id: leadingSlot
        x: 10
        width: 20
        height: parent.height
        Icon {
            visible: item.icon !== ""
            anchors.centerIn: parent
            name: item.selected ? item.selectedIcon : item.icon
            size: 18
            color: item.selected ? Theme.colors.accent : Theme.colors.inkSecondary
        }
    }
    StyledText {
        anchors.left: leadingSlot.right
        anchors.leftMargin: 10
        anchors.right: parent.right
        anchors.rightMargin: 10
        anchors.verticalCenter: parent.verticalCenter
        text: item.label
        textStyle: item.selected ? Theme.text.bodyStrong : Theme.text.body
        elide: Text.ElideRight
    }
}
