import QtQuick
import Corvanel.Design
import Corvanel.State
import Corvanel.Clients

// The people at a client who sign in to the program: a fresh link for each, turning one off, and
// inviting another. Every new link is handed to `linkReady`, the one time it is known.
GroupedSection {
    id: section
    required property clientView client
    signal linkReady(string title, string validity, string message, string url)

    readonly property ClientLoginsModel logins: ClientLoginsModel {
        client: section.client
        onLinkReady: (title, validity, message, url) => section.linkReady(title, validity, message, url)
    }

    header: "Logins"
    footer: logins.footer

    InviteLoginSheet {
        id: inviteSheet
        title: section.logins.inviteTitle
        onInvited: (name, email) => section.logins.invite(name, email)
    }

    AccessLoadingTile {
        visible: section.logins.loading
        width: parent ? parent.width : 0
    }
    GroupedTile {
        visible: section.logins.error !== ""
        width: parent ? parent.width : 0
        title: "Can't load logins"
        subtitle: section.logins.error
    }
    Repeater {
        model: section.logins
        delegate: GroupedTile {
            id: tile
            required property string loginId
            required property bool offersTurnOff
            required title
            required subtitle
            width: parent ? parent.width : 0
            trailing: Component {
                Row {
                    spacing: 12
                    TextAction {
                        label: "New link"
                        onClicked: section.logins.newLink(tile.loginId)
                    }
                    TextAction {
                        visible: tile.offersTurnOff
                        label: "Turn off"
                        onClicked: section.logins.turnOff(tile.loginId)
                    }
                }
            }
        }
    }
    GroupedTile {
        width: parent ? parent.width : 0
        title: "Invite a login"
        tappable: true
        onClicked: inviteSheet.start()
    }
}
