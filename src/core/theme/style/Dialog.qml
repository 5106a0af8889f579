import QtQuick
import QtQuick.Templates as T
import Qt5Compat.GraphicalEffects
import Corvanel.Design

// Dialogs: an elevated plate with corners of 20 and a deep soft shadow over a dim barrier.
T.Dialog {
    id: control

    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                            contentWidth + leftPadding + rightPadding,
                            implicitHeaderWidth, implicitFooterWidth)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                             contentHeight + topPadding + bottomPadding
                             + (implicitHeaderHeight > 0 ? implicitHeaderHeight + spacing : 0)
                             + (implicitFooterHeight > 0 ? implicitFooterHeight + spacing : 0))
    padding: 20
    anchors.centerIn: parent

    background: Item {
        RectangularGlow {
            anchors.fill: parent
            anchors.topMargin: 10
            glowRadius: 24
            spread: 0.2
            cornerRadius: 20 + glowRadius
            color: Qt.rgba(0, 0, 0, 0.25)
        }
        Rectangle {
            anchors.fill: parent
            radius: 20
            color: Theme.colors.elevated
        }
    }

    header: StyledText {
        text: control.title
        visible: control.title
        textStyle: Theme.text.headline
        elide: Text.ElideRight
        padding: 20
        bottomPadding: 0
    }

    T.Overlay.modal: Rectangle { color: Qt.rgba(0, 0, 0, 71 / 255) }
    T.Overlay.modeless: Rectangle { color: "transparent" }

    enter: Transition {
        NumberAnimation { property: "opacity"; from: 0; to: 1; duration: Motion.of(Motion.standard); easing: Motion.easeOut }
        NumberAnimation { property: "scale"; from: Motion.reduced ? 1 : 0.96; to: 1; duration: Motion.of(Motion.standard); easing: Motion.spring.easing }
    }
    exit: Transition {
        NumberAnimation { property: "opacity"; to: 0; duration: Motion.of(Motion.quick); easing: Motion.easeIn }
    }
}
