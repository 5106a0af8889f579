import QtQuick
import Corvanel.Design
import Corvanel.Activity
import Corvanel.State

// One entry of the log: its family's icon in a circle, the summary, and a line with the client's
// colour, the time, who did it and from which device. Failures show in the danger colour.
Pressable {
    id: row
    required property string summary
    required property string clientId
    required property string icon
    required property bool problem
    required property bool system
    required property string meta
    required property string accessibleLabel

    readonly property var client: AppState.clientView(clientId)
    readonly property color tone: problem ? Theme.colors.danger : Theme.colors.ink

    pressedScale: 0.99
    hoverHighlight: true
    radius: 0
    semanticLabel: accessibleLabel
    implicitHeight: Math.max(28, text.implicitHeight) + 24

    Row {
        x: 16
        y: 12
        width: row.width - 32
        spacing: 12
        Rectangle {
            width: 28
            height: 28
            radius: 14
            color: Theme.colors.fill
            Icon {
                anchors.centerIn: parent
                name: row.icon
                size: 15
                color: row.tone
            }
        }
        Column {
            id: text
            width: parent.width - 40 - (gear.visible ? gear.width + 6 : 0)
            spacing: 3
            StyledText {
                width: parent.width
                wrapMode: Text.Wrap
                color: row.tone
                text: row.summary
            }
            Row {
                width: parent.width
                spacing: 4
                ClientDot {
                    visible: row.client.valid
                    anchors.verticalCenter: parent.verticalCenter
                    size: 6
                    color: row.client.valid ? row.client.color : "transparent"
                }
                StyledText {
                    width: parent.width - (row.client.valid ? 10 : 0)
                    textStyle: Theme.text.footnote
                    elide: Text.ElideRight
                    text: row.meta
                }
            }
        }
        Icon {
            id: gear
            visible: row.system
            name: "gear_alt"
            size: 14
            color: Theme.colors.inkTertiary
        }
    }
}
