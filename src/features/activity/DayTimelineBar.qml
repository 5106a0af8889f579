import QtQuick
import Corvanel.Design
import Corvanel.Activity

// One day's sessions on a bar from midnight to midnight: the track in the fill colour, each session
// a green segment (where it lies is worked out by PresenceModel.segments).
Item {
    id: bar
    required property PresenceModel presence
    // Any moment of the day; the bar starts at that day's local midnight.
    property date day: new Date()
    property var sessions: []

    implicitHeight: 10

    Rectangle {
        anchors.fill: parent
        radius: 10
        color: Theme.colors.fill
    }
    Repeater {
        model: bar.presence.segments(bar.sessions, bar.day, bar.width)
        delegate: Rectangle {
            required property var modelData
            x: modelData.x
            width: modelData.width
            height: bar.height
            radius: 10
            color: Theme.colors.success
        }
    }
}
