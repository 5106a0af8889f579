import QtQuick
import Corvanel.Design

// A box beside the media strip that adds media: "Add" (files) or the small "Library".
Pressable {
    id: root
    property string icon
    property string label
    property bool small: false

    implicitWidth: 72
    implicitHeight: small ? 40 : 66
    tapEnabled: enabled
    opacity: enabled ? 1 : 0.45

    Rectangle {
        anchors.fill: parent
        radius: 12
        color: Theme.colors.fill
    }
    Column {
        anchors.centerIn: parent
        spacing: root.small ? 0 : 2
        Icon {
            anchors.horizontalCenter: parent.horizontalCenter
            name: root.icon
            size: root.small ? 16 : 22
            color: Theme.colors.accent
        }
        StyledText {
            anchors.horizontalCenter: parent.horizontalCenter
            text: root.label
            textStyle: Theme.text.caption
            color: Theme.colors.accent
            Accessible.ignored: true
        }
    }
}
