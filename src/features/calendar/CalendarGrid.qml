import QtQuick
import Corvanel.Calendar

// One page of the pager: the month's six weeks or the week's seven days, as equal cells.
Item {
    id: root

    property CalendarViewModel calendar
    property int period
    property bool wide: false

    signal picked(date day)
    signal chipDragged(var chip, point scenePosition, bool active)
    signal chipHeld(bool holding)
    signal dropped(date day)

    // The cells are read again whenever the calendar says one may have changed.
    property var cells: []
    function read() { cells = calendar ? calendar.cellsFor(period) : [] }
    onPeriodChanged: read()
    onCalendarChanged: read()
    Connections {
        target: root.calendar
        function onCellsChanged() { root.read() }
    }

    readonly property int rows: Math.max(1, Math.ceil(cells.length / 7))

    Grid {
        anchors.fill: parent
        columns: 7
        // By position, so that new cells refill the day cells in place instead of making them anew.
        Repeater {
            model: root.cells.length
            delegate: DayCell {
                required property int index
                width: root.width / 7
                height: root.height / root.rows
                cell: root.cells[index]
                wide: root.wide
                onPicked: (day) => root.picked(day)
                onChipDragged: (chip, at, active) => root.chipDragged(chip, at, active)
                onChipHeld: (holding) => root.chipHeld(holding)
                onDropped: (day) => root.dropped(day)
            }
        }
    }
}
