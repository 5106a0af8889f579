import QtQuick
import QtQuick.Controls
import Corvanel.Design
import Corvanel.State
import Corvanel.Clients

// The client switcher: "All clients" and every active client; picking one makes it the selection and
// closes the detail of the former client's post. "Manage" leads to the clients page.
AdaptiveSheet {
    id: sheet
    maxWidth: 440

    onAboutToShow: {
        rows.search = ""
        search.text = ""
    }
    onOpened: if (rows.showsSearch) search.forceActiveFocus()

    function pick(clientId) {
        AppState.selectedClientId.selectId(clientId)
        AppState.selectedPostId.clear()
        sheet.done(clientId)
    }

    ClientSwitcherModel {
        id: rows
        sourceModel: AppState.activeClients
    }

    // Built with the control rather than deferred: the code around it names parts inside by id.
    contentItem: Column { // qmllint disable deferred-property-id
        SheetHeader {
            width: parent.width
            title: "Clients"
            trailing: TextAction {
                label: "Manage"
                onClicked: {
                    sheet.close()
                    AppState.router.go("/settings/clients")
                }
            }
        }
        TextField {
            id: search
            visible: rows.showsSearch
            x: 16
            width: parent.width - 32
            placeholderText: "Search"
            Accessible.name: "Search clients"
            onTextChanged: rows.search = text
        }
        Item { width: 1; height: 4 }
        ClientSwitcherRow {
            visible: rows.showsAllClients
            x: 8
            width: parent.width - 16
            allClients: true
            name: "All clients"
            detail: "See everything together"
            selected: AppState.selectedClientId.clientId === ""
            onPicked: sheet.pick("")
        }
        Repeater {
            model: rows
            delegate: FadeSlideIn {
                id: entry
                required property int index
                required property string id
                required property string name
                required property string initials
                required property string color
                required property string avatarUrl
                required property string timezone
                width: sheet.availableWidth
                index: index
                ClientSwitcherRow {
                    x: 8
                    width: parent.width - 16
                    name: entry.name
                    initials: entry.initials
                    dotColor: entry.color
                    avatarUrl: entry.avatarUrl
                    detail: ClientTexts.zoneLabel(entry.timezone)
                    selected: AppState.selectedClientId.clientId === entry.id
                    onPicked: sheet.pick(entry.id)
                }
            }
        }
        Item { width: 1; height: 12 }
    }
}
