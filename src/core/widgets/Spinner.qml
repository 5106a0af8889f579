import QtQuick
import Corvanel.Design

// An indeterminate circular progress indicator: a three-quarter arc turning.
RingPainter {
    id: root
    property real size: 16
    property bool running: visible

    implicitWidth: size
    implicitHeight: size
    width: size
    height: size
    value: 0.75
    strokeWidth: 2
    color: Theme.colors.ink
    Accessible.role: Accessible.Indicator
    Accessible.name: "Loading"

    RotationAnimator on rotation {
        from: 0
        to: 360
        duration: 900
        loops: Animation.Infinite
        running: root.running
    }
}
