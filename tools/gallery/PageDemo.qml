import QtQuick
import Corvanel.Design

// A main screen as the program builds it: large title, bar actions, a header and grouped rows.
LargeTitlePage {
    id: page
    title: "Settings"
    refreshable: true
    onRefresh: { refreshing = true; done.start() }
    Timer { id: done; interval: 1200; onTriggered: page.refreshing = false }

    leading: ClientAvatar {
        anchors.verticalCenter: parent ? parent.verticalCenter : undefined
        size: 30
        name: "Northwind Bakery"
        initials: "NB"
        dotColor: "#2E7D32"
    }
    actions: [
        IconAction { icon: "arrow_clockwise"; tooltip: "Sync now" },
        IconAction { icon: "square_pencil"; tooltip: "New post" }
    ]
    header: Component {
        Segmented {
            value: "account"
            segments: [{ value: "account", label: "Account" }, { value: "workspace", label: "Workspace" },
                       { value: "team", label: "Team" }]
            onActivated: (v) => value = v
        }
    }

    GroupedSection {
        width: page.width
        header: "ACCOUNT"
        GroupedTile {
            width: parent.width
            title: "Dana Whitfield"
            subtitle: "dana@northwind.agency · Owner"
            leading: Component { AccountAvatar { size: 36; handle: "dana"; platform: "x" } }
        }
        GroupedTile { width: parent.width; title: "Server"; tappable: true; chevron: true
            trailing: Component { StyledText { text: "corvanel.northwind.agency"; textStyle: Theme.text.subhead } } }
        GroupedTile { width: parent.width; title: "Change password"; tappable: true }
    }
    GroupedSection {
        width: page.width
        header: "APPEARANCE"
        footer: "Follows the system's light or dark setting unless you choose one."
        GroupedTile {
            width: parent.width
            title: "Theme"
            trailing: Component {
                Segmented {
                    value: Theme.mode
                    segments: [{ value: "system", label: "System" }, { value: "light", label: "Light" }, { value: "dark", label: "Dark" }]
                    onActivated: (v) => Theme.mode = v
                }
            }
        }
        ToggleTile { width: parent.width; title: "Daily digest"; subtitle: "Yesterday's activity by email at 08:00"; value: true; onToggled: (v) => value = v }
        ToggleTile { width: parent.width; title: "Show costs"; value: false; onToggled: (v) => value = v }
    }
    GroupedSection {
        width: page.width
        header: "DATA"
        GroupedTile { width: parent.width; title: "Back up the server"; subtitle: "A copy of every client, post and log entry"; tappable: true; chevron: true }
        GroupedTile { width: parent.width; title: "Verify the activity log"; tappable: true; chevron: true }
        GroupedTile { width: parent.width; title: "Pending changes"; trailing: Component { StatusBadge { status: "pending" } } }
    }
    GroupedSection {
        width: page.width
        GroupedTile { width: parent.width; title: "Sign out"; tappable: true; destructive: true }
    }
}
