import QtQuick
import Corvanel.Design
import Corvanel.Calendar

// One day of the month grid or the week row: its number, marked for today and the selected day, and
// its posts as client dots (narrow) or chips (wide). Everything it shows comes from its DayCellView.
// The press is a handler rather than a mouse area, so that the chips inside still get their drags.
Item {
    id: root

    // A DayCellView.
    property var cell
    property bool wide: false

    signal picked(date day)
    // A chip of this cell is dragged (see MiniChip.dragged).
    signal chipDragged(var chip, point scenePosition, bool active)
    signal chipHeld(bool holding)
    // A dragged post was dropped here.
    signal dropped(date day)

    readonly property int mark: cell.mark
    readonly property bool strong: mark === CalendarDay.SelectedToday || mark === CalendarDay.Selected
                                   || mark === CalendarDay.Today

    activeFocusOnTab: true
    Accessible.role: Accessible.Button
    Accessible.name: cell.accessibleLabel
    Accessible.selected: cell.selected
    Accessible.focusable: true
    Accessible.onPressAction: root.picked(cell.date)
    Keys.onSpacePressed: root.picked(cell.date)

    TapHandler {
        id: tap
        onTapped: root.picked(root.cell.date)
    }
    HoverHandler { cursorShape: Qt.PointingHandCursor }

    component NumberCircle: Rectangle {
        width: 30
        height: 30
        radius: 15
        antialiasing: true
        color: root.mark === CalendarDay.SelectedToday ? Theme.colors.accent
             : root.mark === CalendarDay.Selected ? Theme.colors.ink : "transparent"
        Behavior on color { ColorAnimation { duration: Motion.of(Motion.standard); easing: Motion.spring.easing } }

        StyledText {
            anchors.centerIn: parent
            text: root.cell.dayNumber
            textStyle: Theme.text.subhead
            font.weight: root.strong ? 600 : 400
            color: root.mark === CalendarDay.SelectedToday ? Theme.colors.onAccent
                 : root.mark === CalendarDay.Selected ? Theme.colors.canvas
                 : root.mark === CalendarDay.Today ? Theme.colors.accent
                 : root.mark === CalendarDay.InMonth ? Theme.colors.ink : Theme.colors.inkTertiary
        }
    }

    Item {
        id: body
        anchors.fill: parent
        scale: tap.pressed && !Motion.reduced ? 0.94 : 1
        opacity: tap.pressed && Motion.reduced ? 0.6 : 1
        Behavior on scale { NumberAnimation { duration: Motion.of(Motion.quick); easing: Motion.spring.easing } }

        DropArea {
            id: drop
            anchors.fill: parent
            keys: ["corvanel/post"]
            onDropped: root.dropped(root.cell.date)
        }

        // Only the shape the width calls for is made: a page of cells is made whenever one enters the
        // pager, and the other shape's items would double that work for nothing.
        Loader {
            anchors.fill: parent
            sourceComponent: root.wide ? wideBody : narrowBody
        }
        Component {
            id: narrowBody
            Item {
                // Narrow: the number and up to three client dots, then a red one when a post failed.
                Column {
                    anchors.horizontalCenter: parent.horizontalCenter
                    y: Math.max(0, (parent.height - height) / 2)
                    spacing: 3

                    NumberCircle { anchors.horizontalCenter: parent.horizontalCenter }
                    Row {
                        anchors.horizontalCenter: parent.horizontalCenter
                        // Never empty to the column, which leaves out what has no width: a day without posts
                        // keeps its number at the height of its neighbours'.
                        width: Math.max(1, implicitWidth)
                        height: 6
                        Repeater {
                            model: root.cell.dots
                            delegate: Item {
                                required property string modelData
                                width: 7
                                height: 6
                                ClientDot {
                                    anchors.centerIn: parent
                                    size: 5
                                    color: parent.modelData
                                }
                            }
                        }
                        Item {
                            visible: root.cell.failed
                            width: 7
                            height: 6
                            ClientDot {
                                x: 2
                                anchors.verticalCenter: parent.verticalCenter
                                size: 5
                                color: Theme.colors.danger
                            }
                        }
                    }
                }
            }
        }
        Component {
            id: wideBody
            Item {
                // Wide: a card with the number and the first posts as chips.
                Rectangle {
                    border.width: drop.containsDrag ? 2 : 0
                    border.color: Theme.colors.accent
                    anchors.fill: parent
                    anchors.margins: 2
                    radius: 8
                    clip: true
                    color: root.cell.selected ? Qt.rgba(Theme.colors.accent.r, Theme.colors.accent.g, Theme.colors.accent.b, 0.08)
                                              : Theme.colors.surface

                    Column {
                        x: 4
                        y: 4
                        width: parent.width - 8

                        Item {
                            width: 26
                            height: 26
                            NumberCircle {
                                transformOrigin: Item.TopLeft
                                scale: 0.85
                            }
                        }
                        // By position, so that new chips refill the ones there instead of making them anew.
                        Repeater {
                            model: root.cell.chips.length
                            delegate: MiniChip {
                                required property int index
                                width: parent ? parent.width : 0
                                chip: root.cell.chips[index]
                                onDragged: (at, active) => root.chipDragged(chip, at, active)
                                onHeld: (holding) => root.chipHeld(holding)
                            }
                        }
                        StyledText {
                            visible: text !== ""
                            text: root.cell.moreText
                            textStyle: Theme.text.caption
                            color: Theme.colors.inkSecondary
                        }
                    }
                }
            }
        }
    }
}
