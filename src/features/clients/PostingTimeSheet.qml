import QtQuick
import Corvanel.Design

// Picks one daily posting time on wheels of hours and minutes, starting at 09:00. `finished` carries
// [hour, minute] after "Add", or undefined after "Cancel" or a dismiss.
AdaptiveSheet {
    id: sheet
    property string zoneName
    property int hour: 9
    property int minute: 0

    maxWidth: 380
    onAboutToShow: {
        hour = 9
        minute = 0
    }

    readonly property var hourLabels: Array.from({ length: 24 }, (_, i) => String(i).padStart(2, "0"))
    readonly property var minuteLabels: Array.from({ length: 60 }, (_, i) => String(i).padStart(2, "0"))

    contentItem: Column {
        SheetHeader {
            width: parent.width
            title: "Posting time"
            subtitle: sheet.zoneName
            leading: TextAction { label: "Cancel"; onClicked: sheet.close() }
            trailing: TextAction {
                label: "Add"
                emphasized: true
                onClicked: sheet.done([sheet.hour, sheet.minute])
            }
        }
        Item {
            width: parent.width
            height: 200
            Rectangle {
                x: 16
                width: parent.width - 32
                height: 200 / 5
                anchors.verticalCenter: parent.verticalCenter
                radius: 8
                color: Theme.colors.fill
            }
            Row {
                anchors.horizontalCenter: parent.horizontalCenter
                height: parent.height
                spacing: 4
                WheelPicker {
                    width: 60
                    height: 200
                    wrap: true
                    model: sheet.hourLabels
                    held: sheet.hour
                    onTurned: (index) => sheet.hour = index
                    Accessible.name: "Hour"
                }
                WheelPicker {
                    width: 60
                    height: 200
                    wrap: true
                    model: sheet.minuteLabels
                    held: sheet.minute
                    onTurned: (index) => sheet.minute = index
                    Accessible.name: "Minute"
                }
            }
        }
        Item { width: 1; height: 16 }
    }
}
