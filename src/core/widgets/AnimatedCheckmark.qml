import QtQuick
import Corvanel.Design

// A green disc whose check mark draws itself once when shown, after a bouncy grow.
Item {
    id: root
    implicitWidth: 64
    implicitHeight: 64
    Accessible.role: Accessible.Graphic
    Accessible.name: "Done"

    CheckmarkPainter {
        id: mark
        anchors.fill: parent
        color: Theme.colors.success
        progress: Motion.reduced ? 1 : 0
        scale: Motion.reduced ? 1 : 0.6
    }

    // 520 ms: the grow over the first 60%, the stroke over the last 70%.
    ParallelAnimation {
        id: play
        NumberAnimation { target: mark; property: "scale"; from: 0.6; to: 1; duration: 312; easing: Motion.bouncy.easing }
        SequentialAnimation {
            PauseAnimation { duration: 156 }
            NumberAnimation { target: mark; property: "progress"; from: 0; to: 1; duration: 364; easing: Motion.easeOutCubic }
        }
    }

    Component.onCompleted: if (!Motion.reduced) play.start()
}
