import QtQuick
import QtQuick.Controls
import Corvanel.Design
import Corvanel.Activity
import Corvanel.State

// The detail of one entry: what, when, who, from which device, for which client, its type, and for
// a change the values before and after.
AdaptiveSheet {
    id: sheet
    maxWidth: 560
    // What ActivityLogModel.detail gives for the entry.
    property var detail: ({})
    readonly property var client: AppState.clientView(detail.clientId || "")

    contentItem: Flickable {
        implicitHeight: content.implicitHeight
        contentHeight: content.implicitHeight
        clip: true
        Column {
            id: content
            width: parent.width
            spacing: 0
            SheetHeader {
                width: parent.width
                title: "Details"
                trailing: TextAction {
                    label: "Done"
                    emphasized: true
                    onClicked: sheet.close()
                }
            }
            GroupedSection {
                width: parent.width
                GroupedTile { width: parent ? parent.width : 0; title: sheet.detail.summary || "" }
                component ValueTile: GroupedTile {
                    property string value
                    width: parent ? parent.width : 0
                    trailing: Component {
                        StyledText { textStyle: Theme.text.footnote; text: value }
                    }
                }
                ValueTile { title: "When"; value: sheet.detail.when || "" }
                ValueTile { title: "Who"; value: sheet.detail.who || "" }
                ValueTile { title: "Device"; value: sheet.detail.device || ""; visible: value !== "" }
                ValueTile { title: "Client"; value: sheet.client.valid ? sheet.client.name : ""; visible: sheet.client.valid }
                ValueTile { title: "Type"; value: sheet.detail.type || "" }
            }
            // Field by field when before and after are objects.
            GroupedSection {
                visible: sheet.detail.shape === 1
                width: parent.width
                header: "Change"
                Repeater {
                    model: sheet.detail.blocks || []
                    delegate: Column {
                        required property var modelData
                        x: 16
                        width: parent ? parent.width - 32 : 0
                        topPadding: 10
                        bottomPadding: 10
                        spacing: 4
                        StyledText {
                            textStyle: Theme.text.footnote
                            font.weight: 600
                            text: modelData.field
                        }
                        StyledText {
                            width: parent.width
                            wrapMode: Text.Wrap
                            color: Theme.colors.danger
                            text: "− " + modelData.before
                        }
                        StyledText {
                            width: parent.width
                            wrapMode: Text.Wrap
                            color: Theme.colors.success
                            text: "+ " + modelData.after
                        }
                    }
                }
            }
            // The whole diff as text when it is not two objects, or has neither side.
            GroupedSection {
                visible: sheet.detail.shape === 2 || sheet.detail.shape === 3
                width: parent.width
                header: sheet.detail.shape === 2 ? "Change" : "Details"
                TextEdit {
                    x: 16
                    width: parent ? parent.width - 32 : 0
                    readOnly: true
                    selectByMouse: true
                    wrapMode: TextEdit.Wrap
                    font.family: Theme.text.footnote.family
                    font.pixelSize: Theme.text.footnote.size
                    color: Theme.colors.ink
                    text: sheet.detail.json || ""
                }
            }
        }
    }
}
