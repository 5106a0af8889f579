import QtQuick
import Corvanel.Design

// An entrance: the child fades in and rises 8 px into place, once, after a delay staggered by its
// position in a list (28 ms a step, at most 8 steps). With reduced motion it is simply there.
Item {
    id: root
    default property alias content: holder.data
    property int index: 0
    readonly property int delay: Motion.staggerDelay(index)
    readonly property alias running: entrance.running

    // Fade (ease-out) and rise (spring) run side by side over 350 ms.
    property real fade: Motion.reduced ? 1 : 0
    property real rise: Motion.reduced ? 1 : 0

    implicitWidth: holder.children.length > 0 ? holder.children[0].implicitWidth : 0
    implicitHeight: holder.children.length > 0 ? holder.children[0].implicitHeight : 0

    Item {
        id: holder
        anchors.fill: parent
        opacity: root.fade
        transform: Translate { y: (1 - root.rise) * 8 }
    }

    SequentialAnimation {
        id: entrance
        PauseAnimation { duration: root.delay }
        ParallelAnimation {
            NumberAnimation { target: root; property: "fade"; to: 1; duration: 350; easing: Motion.easeOut }
            NumberAnimation { target: root; property: "rise"; to: 1; duration: 350; easing: Motion.spring.easing }
        }
    }

    Component.onCompleted: {
        if (!Motion.reduced)
            entrance.start()
    }
}
