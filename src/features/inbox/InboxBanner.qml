import QtQuick
import Corvanel.Design

// An inbox account that needs attention, with "Reconnect".
Rectangle {
    id: root
    property string text
    signal reconnect()

    implicitHeight: Math.max(row.implicitHeight + 24, 56)
    color: Theme.colors.surface
    radius: 20
    border.width: 1
    border.color: "#FF5A36"

    Row {
        id: row
        x: 16
        width: parent.width - 24
        anchors.verticalCenter: parent.verticalCenter
        spacing: 12

        Icon {
            anchors.verticalCenter: parent.verticalCenter
            name: "exclamationmark_circle"
            size: 20
            color: Theme.colors.accent
        }
        StyledText {
            anchors.verticalCenter: parent.verticalCenter
            width: row.width - 20 - 24 - reconnect.width
            text: root.text
            textStyle: Theme.text.subhead
            color: Theme.colors.ink
            wrapMode: Text.Wrap
        }
        TextAction {
            id: reconnect
            anchors.verticalCenter: parent.verticalCenter
            label: "Reconnect"
            onClicked: root.reconnect()
        }
    }
}
