import QtQuick
import QtQuick.Controls
import Corvanel.Design
import Corvanel.State
import Corvanel.Clients

// The agency's clients: the active ones, then the archived ones apart; each leads to its page. With
// many clients a search narrows both lists, by the switcher's rule.
LargeTitlePage {
    id: page

    title: "Clients"
    leading: TextAction {
        height: parent.height
        label: "Settings"
        onClicked: AppState.router.pop()
    }
    actions: IconAction {
        visible: screen.canAdd
        icon: "plus"
        tooltip: "Add client"
        onClicked: AppState.navigator.editClient("")
    }

    ClientsScreenModel { id: screen }
    ClientSwitcherModel {
        id: active
        sourceModel: AppState.activeClients
        search: search.text
    }
    ClientSwitcherModel {
        id: archived
        sourceModel: screen.archived
        search: search.text
    }

    component ClientTile: GroupedTile {
        id: tile
        required property string id
        required property string name
        required property string initials
        required property string color
        required property string avatarUrl
        property real avatarSize: 36
        width: parent ? parent.width : 0
        title: name
        tappable: true
        chevron: true
        onClicked: AppState.router.push("/settings/clients/" + tile.id)
        leading: Component {
            ClientAvatar {
                size: tile.avatarSize
                name: tile.name
                initials: tile.initials
                dotColor: tile.color
                avatarUrl: tile.avatarUrl
            }
        }
    }

    Item { width: page.width; height: 16 }

    TextField {
        id: search
        visible: active.showsSearch
        x: 16
        width: page.width - 32
        placeholderText: "Search"
        Accessible.name: "Search clients"
    }
    Item { visible: search.visible; width: page.width; height: 16 }

    GroupedSection {
        visible: active.count > 0
        width: page.width
        Repeater {
            model: active
            delegate: ClientTile {
                required property string timezone
                subtitle: screen.subtitle(screen.accountCounts[id] || 0, timezone)
            }
        }
    }

    EmptyState {
        visible: AppState.activeClients.count === 0
        width: page.width
        height: Math.max(implicitHeight, page.height - page.barHeight - 200)
        icon: "person_2"
        title: "No clients yet"
        message: "Add a client, then connect their Instagram and X accounts."
        actionLabel: screen.canAdd ? "Add client" : ""
        onAction: AppState.navigator.editClient("")
    }

    GroupedSection {
        visible: archived.count > 0
        width: page.width
        header: "Archived"
        Repeater {
            model: archived
            delegate: ClientTile { avatarSize: 30 }
        }
    }
}
