import QtQuick
import Corvanel.Design

// One row of the client switcher: avatar, name, zone (or what "All clients" means) and a check mark.
Pressable {
    id: row
    property bool allClients: false
    property string name
    property string initials
    property color dotColor: "transparent"
    property string avatarUrl
    property string detail
    property bool selected: false
    signal picked()

    implicitHeight: 56
    hoverHighlight: true
    radius: 12
    semanticLabel: name
    Accessible.selected: selected
    activeFocusOnTab: true
    onTapped: picked()
    Keys.onReturnPressed: picked()
    Keys.onSpacePressed: picked()

    // The row sits 8 in from the sheet's edges, so its hover fill and focus ring keep their corners.
    Rectangle {
        anchors.fill: parent
        radius: 12
        color: "transparent"
        border.width: row.activeFocus ? 2 : 0
        border.color: Theme.focus
    }
    ClientAvatar {
        id: avatar
        x: 8
        anchors.verticalCenter: parent.verticalCenter
        size: 36
        allClients: row.allClients
        name: row.name
        initials: row.initials
        dotColor: row.dotColor
        avatarUrl: row.avatarUrl
    }
    Column {
        anchors.left: avatar.right
        anchors.leftMargin: 12
        anchors.right: check.left
        anchors.rightMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        StyledText { width: parent.width; text: row.name; elide: Text.ElideRight }
        StyledText {
            width: parent.width
            text: row.detail
            textStyle: Theme.text.footnote
            color: Theme.colors.inkSecondary
            elide: Text.ElideRight
        }
    }
    Icon {
        id: check
        anchors.right: parent.right
        anchors.rightMargin: 12
        anchors.verticalCenter: parent.verticalCenter
        name: "checkmark_alt"
        size: 20
        color: Theme.colors.accent
        opacity: row.selected ? 1 : 0
        Behavior on opacity { NumberAnimation { duration: Motion.of(200) } }
    }
}
