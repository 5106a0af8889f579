import QtQuick
import QtQuick.Controls
import Corvanel.Design
import Corvanel.Activity

// Who and what the log shows. A tap changes the filter at once; the log reloads once, when the sheet
// closes.
AdaptiveSheet {
    id: sheet
    maxWidth: 440
    required property ActivityLogModel log

    onClosed: log.reload()

    contentItem: Column {
        SheetHeader {
            width: parent.width
            title: "Filter"
            trailing: TextAction {
                label: "Done"
                emphasized: true
                onClicked: sheet.close()
            }
        }
        component Choices: GroupedSection {
            id: choices
            property var options: []
            property string current
            signal picked(string value)
            width: parent.width
            Repeater {
                model: choices.options
                delegate: GroupedTile {
                    required property var modelData
                    width: parent ? parent.width : 0
                    title: modelData.label
                    tappable: true
                    trailing: modelData.value === choices.current ? check : null
                    onClicked: choices.picked(modelData.value)
                }
            }
            Component {
                id: check
                Icon { name: "checkmark_alt"; color: Theme.colors.accent }
            }
        }
        Choices {
            header: "Who"
            options: sheet.log.actorOptions
            current: sheet.log.actorFilter
            onPicked: (value) => sheet.log.actorFilter = value
        }
        Choices {
            header: "What"
            options: sheet.log.actionOptions
            current: sheet.log.actionFilter
            onPicked: (value) => sheet.log.actionFilter = value
        }
    }
}
