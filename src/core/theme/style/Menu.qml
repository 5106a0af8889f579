import QtQuick
import QtQuick.Templates as T
import Qt5Compat.GraphicalEffects
import Corvanel.Design

// Popup menus: an elevated plate with a hairline edge and a soft shadow.
T.Menu {
    id: control

    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                            contentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                             contentHeight + topPadding + bottomPadding)
    margins: 8
    padding: 6
    overlap: 1

    delegate: MenuItem {}

    contentItem: ListView {
        implicitHeight: contentHeight
        model: control.contentModel
        interactive: Window.window ? contentHeight + control.topPadding + control.bottomPadding > Window.window.height : false
        clip: true
        currentIndex: control.currentIndex
    }

    background: Item {
        implicitWidth: 200
        RectangularGlow {
            anchors.fill: parent
            anchors.topMargin: 3
            glowRadius: 8
            spread: 0.2
            cornerRadius: 12 + glowRadius
            color: Qt.rgba(0, 0, 0, 31 / 255)
        }
        Rectangle {
            anchors.fill: parent
            radius: 12
            color: Theme.colors.elevated
            border.width: Theme.hairlineWidth
            border.color: Theme.colors.hairline
        }
    }

    enter: Transition {
        NumberAnimation { property: "opacity"; from: 0; to: 1; duration: Motion.of(120); easing: Motion.easeOut }
        NumberAnimation { property: "scale"; from: Motion.reduced ? 1 : 0.96; to: 1; duration: Motion.of(Motion.quick); easing: Motion.spring.easing }
    }
    exit: Transition {
        NumberAnimation { property: "opacity"; to: 0; duration: Motion.of(100) }
    }
}
