import QtQuick
import Corvanel.Design

// One post in a wide day cell: its client's dot, its time and the start of its caption.
Item {
    id: root

    // A MiniChipView.
    property var chip

    // A drag of the chip to another day: where the pointer is, in scene coordinates, and whether the
    // drag goes on (false once it ends).
    signal dragged(point scenePosition, bool active)
    // A movable chip is pressed: the pager and the page must not scroll away under the drag.
    signal held(bool holding)

    implicitHeight: 16
    Accessible.ignored: true

    PostPickUp {
        id: pickUp
        anchors.fill: parent
        movable: root.chip.movable
        onDragged: (at, active) => root.dragged(at, active)
        onHeld: (holding) => root.held(holding)
    }

    Row {
        id: line
        opacity: pickUp.dragging ? 0.4 : 1
        y: 2
        width: root.width
        spacing: 3

        ClientDot {
            visible: root.chip.clientColor !== ""
            anchors.verticalCenter: parent.verticalCenter
            size: 6
            color: visible ? root.chip.clientColor : "transparent"
        }
        StyledText {
            id: time
            visible: text !== ""
            text: root.chip.time
            textStyle: Theme.text.caption
            // One width for every digit, so the times line up from chip to chip.
            font.family: Theme.text.mono.family
        }
        StyledText {
            width: Math.max(0, line.width - x)
            text: root.chip.caption
            textStyle: Theme.text.caption
            color: root.chip.failed ? Theme.colors.danger : Theme.colors.ink
            elide: Text.ElideRight
            maximumLineCount: 1
        }
    }
}
