import QtQuick
import Corvanel.Design
import Corvanel.State
import Corvanel.Clients

// One client's page: zone and queue, the connected accounts with their states, connecting and
// disconnecting accounts, the share links, the client's logins (staff only), the notes, and archiving. Every change shows once the sync after it is done.
Item {
    id: root
    required property string clientId

    ClientDetailModel {
        id: detail
        clientId: root.clientId
    }

    OneTimeLinkSheet { id: oneTimeLink }

    EmptyState {
        visible: !detail.found
        anchors.fill: parent
        icon: "person_crop_circle_badge_xmark"
        title: "Client not found"
    }

    LargeTitlePage {
        id: page
        visible: detail.found
        anchors.fill: parent
        title: detail.client.name
        leading: TextAction {
            height: parent.height
            label: "Clients"
            onClicked: AppState.router.pop()
        }
        actions: TextAction {
            label: "Edit"
            onClicked: AppState.navigator.editClient(root.clientId)
        }

        component ActionTile: GroupedTile {
            width: parent ? parent.width : 0
            tappable: true
        }

        Row {
            x: 16
            width: page.width - 32
            height: implicitHeight + 24
            spacing: 12
            ClientAvatar {
                size: 56
                name: detail.client.name
                initials: detail.client.initials
                dotColor: detail.found ? detail.client.color : "transparent"
                avatarUrl: detail.client.avatarUrl
            }
            Column {
                anchors.verticalCenter: parent.verticalCenter
                StyledText { text: detail.zone; textStyle: Theme.text.bodyStrong }
                StyledText { text: detail.queue; textStyle: Theme.text.subhead; color: Theme.colors.inkSecondary }
            }
        }

        GroupedSection {
            width: page.width
            header: "Accounts"
            footer: detail.footer
            Repeater {
                model: detail.accounts
                delegate: GroupedTile {
                    id: account
                    required property var modelData
                    width: parent ? parent.width : 0
                    title: "@" + modelData.handle
                    subtitle: modelData.subtitle
                    leading: Component {
                        AccountAvatar {
                            size: 32
                            handle: account.modelData.handle
                            platform: account.modelData.platform
                            avatarUrl: account.modelData.avatarUrl
                        }
                    }
                    trailing: Component {
                        Row {
                            readonly property color stateColor: Theme.colors[account.modelData.stateColor]
                            spacing: 4
                            Icon {
                                anchors.verticalCenter: parent.verticalCenter
                                name: account.modelData.stateIcon
                                size: 15
                                color: parent.stateColor
                            }
                            StyledText {
                                anchors.verticalCenter: parent.verticalCenter
                                text: account.modelData.stateLabel
                                textStyle: Theme.text.footnote
                                color: parent.stateColor
                            }
                            IconAction {
                                visible: account.modelData.offersOptions
                                anchors.verticalCenter: parent.verticalCenter
                                icon: "ellipsis_circle"
                                tooltip: "Account options"
                                onClicked: detail.disconnect(account.modelData.id)
                            }
                        }
                    }
                }
            }
            ActionTile {
                title: "Connect Instagram"
                leading: Component { PlatformGlyph { platform: "instagram"; size: 20 } }
                onClicked: detail.connectAccount("instagram")
            }
            ActionTile {
                title: "Connect X"
                leading: Component { PlatformGlyph { platform: "x"; size: 20 } }
                onClicked: detail.connectAccount("x")
            }
            ActionTile {
                visible: detail.showsTestAccounts
                title: "Add test Instagram account (dry run)"
                onClicked: detail.addTestAccount("instagram")
            }
            ActionTile {
                visible: detail.showsTestAccounts
                title: "Add test X account (dry run)"
                onClicked: detail.addTestAccount("x")
            }
        }

        LinksSection {
            width: page.width
            client: detail.client
            kind: "connect-links"
            onLinkReady: (title, validity, message, url) => oneTimeLink.show(title, validity, message, url)
        }
        LinksSection {
            width: page.width
            client: detail.client
            kind: "approval-links"
            onLinkReady: (title, validity, message, url) => oneTimeLink.show(title, validity, message, url)
        }
        // Made only for staff: a client's own login may not read the logins.
        Loader {
            active: detail.showsLogins
            width: page.width
            sourceComponent: LoginsSection {
                client: detail.client
                onLinkReady: (title, validity, message, url) => oneTimeLink.show(title, validity, message, url)
            }
        }

        GroupedSection {
            visible: detail.showsNotes
            width: page.width
            header: "Notes"
            StyledText {
                width: parent ? parent.width : 0
                padding: 16
                text: detail.client.notes
                wrapMode: Text.Wrap
            }
        }

        GroupedSection {
            visible: detail.showsArchive
            width: page.width
            ActionTile {
                title: detail.client.archived ? "Unarchive client" : "Archive client"
                destructive: !detail.client.archived
                onClicked: detail.toggleArchived()
            }
        }

        Item { width: page.width; height: 60 }
    }
}
