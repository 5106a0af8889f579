import QtQuick
import QtQuick.Controls
import Corvanel.Design
import Corvanel.State
import Corvanel.Shell

// The wide window's navigation: brand, the five sections, the clients, and "New post".
Rectangle {
    id: sidebar
    required property var tabs
    required property int currentBranch
    signal go(int index)
    signal newPost()
    signal clientPicked(string clientId)

    color: Theme.dark ? Qt.rgba(22 / 255, 22 / 255, 24 / 255, 1) : Qt.rgba(245 / 255, 245 / 255, 247 / 255, 1)

    Column {
        id: top
        width: parent.width
        topPadding: 12

        Item {
            width: parent.width
            height: 44
            BrandLockup {
                x: 16
                anchors.verticalCenter: parent.verticalCenter
            }
            IconAction {
                anchors.right: parent.right
                anchors.rightMargin: 10
                anchors.verticalCenter: parent.verticalCenter
                icon: "square_pencil"
                tooltip: "New post (Ctrl+N)"
                Accessible.name: "New post"
                onClicked: sidebar.newPost()
            }
        }
        Item { width: 1; height: 8 }
        Repeater {
            model: sidebar.tabs
            delegate: SidebarItem {
                required property int index
                required property var modelData
                x: 10
                width: sidebar.width - 20
                icon: modelData.icon
                selectedIcon: modelData.selectedIcon
                label: modelData.label
                selected: index === sidebar.currentBranch
                onTapped: sidebar.go(index)
            }
        }
        Item { width: 1; height: 20 }
        Item {
            width: parent.width
            height: 24
            StyledText {
                x: 20
                anchors.verticalCenter: parent.verticalCenter
                text: "Clients"
                textStyle: Theme.text.footnote
                color: Theme.colors.inkSecondary
                font.weight: Font.DemiBold
                Accessible.role: Accessible.Heading
            }
            StyledText {
                anchors.right: parent.right
                anchors.rightMargin: 20
                anchors.verticalCenter: parent.verticalCenter
                text: "Ctrl K"
                textStyle: Theme.text.caption
                color: Theme.colors.inkTertiary
            }
        }
        Item { width: 1; height: 4 }
    }

    ListView {
        id: clientList
        anchors.top: top.bottom
        anchors.bottom: newPostButton.top
        anchors.bottomMargin: 12
        width: parent.width
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        model: AppState.activeClients
        ScrollBar.vertical: ScrollBar {}
        header: SidebarItem {
            x: 10
            width: sidebar.width - 20
            label: "All clients"
            selected: AppState.selectedClientId.clientId === ""
            leading: ClientAvatar { anchors.centerIn: parent; size: 20; allClients: true }
            onTapped: sidebar.clientPicked("")
        }
        delegate: SidebarItem {
            id: entry
            required property string id
            required property string name
            required property string initials
            required property string color
            required property string avatarUrl
            x: 10
            width: sidebar.width - 20
            label: name
            selected: AppState.selectedClientId.clientId === id
            leading: ClientAvatar {
                anchors.centerIn: parent
                size: 20
                name: entry.name
                initials: entry.initials
                dotColor: entry.color
                avatarUrl: entry.avatarUrl
            }
            onTapped: sidebar.clientPicked(id)
        }
    }

    PillButton {
        id: newPostButton
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 16
        x: 16
        width: parent.width - 32
        expand: true
        label: "New post"
        icon: "plus"
        onClicked: sidebar.newPost()
    }
}
