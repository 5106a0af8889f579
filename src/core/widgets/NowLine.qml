import QtQuick
import Corvanel.Design

// The "now" mark of a timeline: a red dot and line with the present time and a label, in the
// client's zone. It keeps time only while shown.
Item {
    id: root
    property string label: "Now"
    property string timezone
    readonly property string time: clock.text
    readonly property color tone: Theme.dark ? "#FF5A36" : "#C93512"

    implicitWidth: 200
    implicitHeight: 28
    Accessible.role: Accessible.StaticText
    Accessible.name: label + ", " + time

    NowClock {
        id: clock
        timezone: root.timezone
        running: root.visible
    }

    Rectangle {
        id: dot
        width: 10
        height: 10
        radius: 5
        anchors.verticalCenter: parent.verticalCenter
        color: "#FF5A36"
        antialiasing: true
    }
    Rectangle {
        anchors.left: dot.right
        anchors.right: caption.left
        anchors.rightMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        height: 2
        color: "#FF5A36"
    }
    Text {
        id: caption
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        text: root.time + " " + root.label
        color: root.tone
        font.family: Theme.text.mono.family
        font.pixelSize: 12
        font.weight: Font.Medium
        Accessible.ignored: true
    }
}
