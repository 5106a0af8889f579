import QtQuick
import Corvanel.Design
import Corvanel.State
import Corvanel.Settings

// Where the user is signed in now and the sessions that ended lately; another device's session can be
// signed out from here.
LargeTitlePage {
    id: page
    title: "Sessions"
    leading: TextAction {
        height: parent ? parent.height : 0
        label: "Settings"
        onClicked: AppState.router.pop()
    }

    SessionsModel {
        id: sessions
    }

    component SessionTile: GroupedTile {
        id: tile
        required property string sessionId
        required title
        required subtitle
        required property bool open
        required property bool canSignOut
        signal signOut()
        width: parent ? parent.width : 0
        trailing: canSignOut ? signOutAction : null
        Component {
            id: signOutAction
            TextAction {
                label: "Sign out"
                onClicked: tile.signOut()
            }
        }
    }

    SkeletonList {
        visible: sessions.loading
        width: page.width
        count: 4
    }
    EmptyState {
        visible: sessions.error !== ""
        width: page.width
        height: Math.max(implicitHeight, page.height - page.barHeight - 120)
        icon: "wifi_slash"
        title: "Can't load sessions"
        message: sessions.error
    }
    Item {
        visible: !sessions.loading && sessions.error === ""
        width: page.width
        height: 16
    }
    GroupedSection {
        visible: !sessions.loading && sessions.error === ""
        width: page.width
        header: "Signed in"
        Repeater {
            model: sessions
            delegate: SessionTile {
                visible: open
                onSignOut: sessions.signOut(sessionId)
            }
        }
    }
    GroupedSection {
        visible: sessions.hasEnded
        width: page.width
        header: "Recent"
        Repeater {
            model: sessions
            delegate: SessionTile {
                visible: !open
            }
        }
    }
}
