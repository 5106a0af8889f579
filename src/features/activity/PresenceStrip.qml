import QtQuick
import Corvanel.Design
import Corvanel.Activity

// A compact card at the top of the activity log: online now or last seen, today's active time and
// today's sessions on a bar. Tapping it opens the presence page.
Pressable {
    id: strip
    signal opened()

    pressedScale: 0.97
    implicitHeight: column.implicitHeight + 24
    semanticLabel: presence.accessibleLabel
    onTapped: strip.opened()

    PresenceModel {
        id: presence
        days: 1
        polling: strip.visible
    }

    Rectangle {
        anchors.fill: parent
        radius: 12
        color: Theme.colors.surface
    }
    Column {
        id: column
        x: 12
        y: 12
        width: strip.width - 24
        spacing: 0

        Row {
            width: parent.width
            spacing: 8
            Rectangle {
                anchors.verticalCenter: parent.verticalCenter
                width: 8
                height: 8
                radius: 4
                color: presence.online ? Theme.colors.success : Theme.colors.inkTertiary
                Behavior on color { ColorAnimation { duration: 280 } }
            }
            StyledText {
                width: parent.width - 8 - 8 - today.width - 4 - chevron.width - 8
                textStyle: Theme.text.subhead
                color: Theme.colors.ink
                elide: Text.ElideRight
                text: presence.status
            }
            StyledText {
                id: today
                textStyle: Theme.text.footnote
                text: "Today " + presence.todayActive
            }
            Icon {
                id: chevron
                anchors.verticalCenter: parent.verticalCenter
                name: "chevron_right"
                size: 14
                color: Theme.colors.inkTertiary
            }
        }
        Item { width: 1; height: 8 }
        DayTimelineBar {
            width: parent.width
            height: 10
            presence: presence
            sessions: presence.todaySessions
        }
        Item { width: 1; height: 4 }
        Item {
            // A positioner skips items without height; the labels give it none of their own.
            width: parent.width
            height: 14
            Repeater {
                id: hours
                model: ["00", "06", "12", "18", "24"]
                delegate: StyledText {
                    required property string modelData
                    required property int index
                    textStyle: Theme.text.caption
                    text: modelData
                    x: index * (parent.width - width) / 4
                }
            }
        }
    }
}
