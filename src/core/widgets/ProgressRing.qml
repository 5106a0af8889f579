import QtQuick
import Corvanel.Design

// Determinate progress as a ring; a new value is reached on a spring.
Item {
    id: root
    property real value: 0
    property real size: 28
    property real shown: Math.max(0, Math.min(1, value))
    Behavior on shown { NumberAnimation { duration: Motion.of(Motion.standard); easing: Motion.spring.easing } }

    implicitWidth: size
    implicitHeight: size
    Accessible.role: Accessible.ProgressBar
    Accessible.name: "Uploading"
    Accessible.description: DesignRules.percentLabel(value)

    RingPainter {
        anchors.fill: parent
        value: root.shown
        strokeWidth: 3
        trackColor: Theme.colors.fill
        color: Theme.colors.accent
    }
}
