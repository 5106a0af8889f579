import QtQuick
import QtQuick.Layouts
import Corvanel.Design
import Corvanel.Composer
import Corvanel.State

// Which client the post is for: a card with the client's avatar and name, and "Change" when another
// client may be chosen (a new post, with more than one active client).
Pressable {
    id: root
    required property Composer composer
    signal changeClient()

    readonly property clientView client: composer.client

    implicitHeight: row.implicitHeight + 24
    tapEnabled: composer.canChangeClient
    hoverHighlight: composer.canChangeClient
    semanticLabel: composer.clientRowLabel
    onTapped: root.changeClient()

    Rectangle {
        anchors.fill: parent
        radius: 12
        color: Theme.colors.fill
    }
    RowLayout {
        id: row
        x: 12
        width: parent.width - 24
        anchors.verticalCenter: parent.verticalCenter
        spacing: 12

        ClientAvatar {
            size: 36
            allClients: !root.client.valid
            name: root.client.name
            initials: root.client.initials
            dotColor: root.client.valid && root.client.color !== "" ? root.client.color : "transparent"
            avatarUrl: root.client.avatarUrl
            Accessible.ignored: true
        }
        Column {
            Layout.fillWidth: true
            StyledText {
                text: "Client"
                textStyle: Theme.text.caption
                Accessible.ignored: true
            }
            StyledText {
                width: parent.width
                text: root.composer.clientName
                textStyle: Theme.text.bodyStrong
                elide: Text.ElideRight
                Accessible.ignored: true
            }
        }
        StyledText {
            visible: root.composer.canChangeClient
            text: "Change"
            textStyle: Theme.text.body
            color: Theme.colors.accent
            Accessible.ignored: true
        }
    }
}
