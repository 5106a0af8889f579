import QtQuick
import QtQuick.Controls
import Corvanel.Design
import Corvanel.Composer

// Picks a moment on wheels of wall-clock time in the client's zone. `show(initial, zone)` opens it;
// `finished` (from AdaptiveSheet) carries the chosen instant, or undefined after Cancel or a dismiss.
AdaptiveSheet {
    id: sheet
    maxWidth: 420

    function show(initial, zone) {
        wheels.open(initial, zone)
        sheet.open()
    }

    DateTimeSheetModel {
        id: wheels
    }

    contentItem: Column {
        SheetHeader {
            width: parent.width
            title: "Schedule"
            subtitle: wheels.subtitle
            leading: TextAction {
                label: "Cancel"
                onClicked: sheet.close()
            }
            trailing: TextAction {
                label: "Done"
                emphasized: true
                onClicked: sheet.done(wheels.result())
            }
        }

        Item {
            width: parent.width
            height: 216

            // The band that marks the chosen row.
            Rectangle {
                x: 16
                width: parent.width - 32
                height: 216 / 5
                anchors.verticalCenter: parent.verticalCenter
                radius: 8
                color: Theme.colors.fill
            }

            Row {
                anchors.horizontalCenter: parent.horizontalCenter
                height: parent.height
                spacing: 4

                WheelPicker {
                    width: Math.min(170, sheet.availableWidth - (wheels.use24Hour ? 176 : 240))
                    wrap: false
                    model: wheels.dayLabels
                    held: wheels.dayIndex
                    onTurned: (index) => wheels.dayIndex = index
                    Accessible.name: "Day"
                }
                WheelPicker {
                    width: 60
                    wrap: true
                    model: wheels.hourLabels
                    held: wheels.hourIndex
                    onTurned: (index) => wheels.hourIndex = index
                    Accessible.name: "Hour"
                }
                WheelPicker {
                    width: 60
                    wrap: true
                    model: wheels.minuteLabels
                    held: wheels.minuteIndex
                    onTurned: (index) => wheels.minuteIndex = index
                    Accessible.name: "Minute"
                }
                WheelPicker {
                    visible: !wheels.use24Hour
                    width: 60
                    wrap: false
                    model: wheels.meridiemLabels
                    held: wheels.meridiemIndex
                    onTurned: (index) => wheels.meridiemIndex = index
                    Accessible.name: "AM or PM"
                }
            }
        }

        Item { width: 1; height: 16 }
    }
}
