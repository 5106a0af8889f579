import QtQuick
import Corvanel.Design

// A hairline from `indent` to the right edge.
Item {
    property real indent: 16
    implicitHeight: Theme.hairlineWidth
    Accessible.ignored: true

    Rectangle {
        x: parent.indent
        width: parent.width - parent.indent
        height: Theme.hairlineWidth
        color: Theme.colors.hairline
    }
}
