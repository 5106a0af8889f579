import QtQuick
import QtQuick.Templates as T
import Qt5Compat.GraphicalEffects
import Corvanel.Design

// Plain popups: the elevated plate of menus, corners of 12 with a hairline edge.
T.Popup {
    id: control

    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                            contentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                             contentHeight + topPadding + bottomPadding)
    padding: 12

    background: Item {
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

    T.Overlay.modal: Rectangle { color: Qt.rgba(0, 0, 0, 71 / 255) }
    T.Overlay.modeless: Rectangle { color: "transparent" }
}
