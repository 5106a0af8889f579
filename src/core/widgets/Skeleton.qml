import QtQuick
import Corvanel.Design

// A placeholder block that pulses gently while content loads (still when motion is reduced).
// Without a width it fills what its parent gives.
Rectangle {
    id: root
    property bool pulsing: !Motion.reduced && visible

    implicitHeight: 14
    radius: 6
    color: Theme.colors.fill
    Accessible.ignored: true

    SequentialAnimation on opacity {
        running: root.pulsing
        loops: Animation.Infinite
        NumberAnimation { from: 0.45; to: 1; duration: 1100; easing.type: Easing.InOutSine }
        NumberAnimation { from: 1; to: 0.45; duration: 1100; easing.type: Easing.InOutSine }
        onStopped: root.opacity = 1
    }
}
