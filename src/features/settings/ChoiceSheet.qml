import QtQuick
import Corvanel.Design

// An action sheet: a title, one row per choice and "Cancel". `chosen` carries the value of the row
// picked (which may be null); cancelling or dismissing the sheet chooses nothing.
AdaptiveSheet {
    id: sheet
    property string title
    // [{ label, value }] in order.
    property var choices: []
    signal chosen(var value)

    maxWidth: 380
    onFinished: (result) => { if (result !== undefined) sheet.chosen(result.value) }

    contentItem: Column {
        StyledText {
            width: parent.width
            padding: 16
            horizontalAlignment: Text.AlignHCenter
            text: sheet.title
            textStyle: Theme.text.footnote
            wrapMode: Text.Wrap
            Accessible.role: Accessible.Heading
        }
        GroupedSection {
            width: parent.width
            bottomPadding: 12
            Repeater {
                model: sheet.choices
                delegate: GroupedTile {
                    required property var modelData
                    width: parent ? parent.width : 0
                    title: modelData.label
                    tappable: true
                    onClicked: sheet.done({ value: modelData.value })
                }
            }
        }
        GroupedSection {
            width: parent.width
            bottomPadding: 16
            GroupedTile {
                width: parent ? parent.width : 0
                title: "Cancel"
                tappable: true
                onClicked: sheet.close()
            }
        }
    }
}
