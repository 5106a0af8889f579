import QtQuick
import Corvanel.Design
import Corvanel.Activity
import Corvanel.State

// The last 14 days of the person's own presence: the week's active time, then each day's sessions on
// its timeline bar and as rows, newest day first.
LargeTitlePage {
    id: page
    title: "Presence"
    leading: TextAction {
        height: parent ? parent.height : 0
        label: "Activity"
        onClicked: AppState.router.pop()
    }

    PresenceModel {
        id: presence
        days: 14
    }

    SkeletonList {
        visible: presence.loading
        width: page.width
        count: 6
    }
    EmptyState {
        visible: presence.failed
        width: page.width
        height: Math.max(implicitHeight, page.height - page.barHeight - 120)
        icon: "wifi_slash"
        title: "Can't load presence"
        message: "Presence comes from the server. Try again when you are online."
    }
    GroupedSection {
        visible: !presence.loading && !presence.failed
        width: page.width
        header: "Last 7 days"
        GroupedTile {
            width: parent ? parent.width : 0
            title: "Active time"
            trailing: Component {
                StyledText { text: presence.weekActive }
            }
        }
    }
    Repeater {
        model: presence.dayList
        delegate: GroupedSection {
            id: daySection
            required property var modelData
            width: page.width
            header: modelData.title
            footer: modelData.footer

            Item {
                width: parent ? parent.width : 0
                height: 30
                DayTimelineBar {
                    x: 16
                    y: 10
                    width: parent.width - 32
                    height: 10
                    presence: presence
                    day: daySection.modelData.date
                    sessions: daySection.modelData.sessions
                }
            }
            GroupedTile {
                visible: daySection.modelData.offline
                width: parent ? parent.width : 0
                title: "Offline all day"
            }
            Repeater {
                model: daySection.modelData.sessions
                delegate: GroupedTile {
                    id: sessionTile
                    required property var modelData
                    width: parent ? parent.width : 0
                    title: modelData.title
                    subtitle: modelData.subtitle
                    trailing: Component {
                        StyledText { textStyle: Theme.text.footnote; text: sessionTile.modelData.active }
                    }
                }
            }
        }
    }
}
