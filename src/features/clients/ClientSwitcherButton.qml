import QtQuick
import Corvanel.Design
import Corvanel.State
import Corvanel.Clients

// The selected client (or "All clients") in a page header; tapping it opens the client switcher.
Pressable {
    id: button
    readonly property var client: AppState.selectedClient
    readonly property string label: client.valid ? client.name : "All clients"

    implicitWidth: row.implicitWidth + 16
    implicitHeight: 36
    radius: height / 2
    hoverHighlight: true
    semanticLabel: ClientTexts.switcherButtonName(label)
    activeFocusOnTab: true
    onTapped: switcher.open()
    Keys.onReturnPressed: switcher.open()

    Row {
        id: row
        x: 4
        anchors.verticalCenter: parent.verticalCenter
        ClientAvatar {
            size: 28
            anchors.verticalCenter: parent.verticalCenter
            allClients: !button.client.valid
            name: button.client.name
            initials: button.client.initials
            dotColor: button.client.valid ? button.client.color : "transparent"
            avatarUrl: button.client.avatarUrl
            heroTag: "client-switcher-avatar"
        }
        Item { width: 8; height: 1 }
        Item {
            width: Math.min(160, labelText.implicitWidth)
            height: labelText.implicitHeight
            anchors.verticalCenter: parent.verticalCenter
            clip: true
            StyledText {
                id: labelText
                width: parent.width
                text: button.label
                textStyle: Theme.text.bodyStrong
                elide: Text.ElideRight
                // The new name rises a quarter of its height into place as it fades in.
                onTextChanged: if (!Motion.reduced) change.restart()
                ParallelAnimation {
                    id: change
                    NumberAnimation { target: labelText; property: "opacity"; from: 0; to: 1; duration: Motion.of(Motion.standard); easing: Motion.easeOut }
                    NumberAnimation { target: labelText; property: "y"; from: labelText.height / 4; to: 0; duration: Motion.of(Motion.standard); easing: Motion.spring.easing }
                }
            }
        }
        Item { width: 2; height: 1 }
        Icon {
            anchors.verticalCenter: parent.verticalCenter
            name: "chevron_down"
            size: 13
            color: Theme.colors.inkSecondary
        }
    }

    ClientSwitcherSheet { id: switcher }
}
