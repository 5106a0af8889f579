import QtQuick
import QtQuick.Controls
import Corvanel.Design

// A small icon button inside a field's edge (18 high), with a tooltip that is also its name.
Pressable {
    id: root
    property string icon
    property string tooltip

    implicitWidth: 28
    implicitHeight: 28
    radius: 14
    pressedScale: 0.9
    semanticLabel: tooltip

    Icon {
        anchors.centerIn: parent
        name: root.icon
        size: 18
        color: Theme.colors.inkSecondary
    }

    ToolTip.visible: root.hovered
    ToolTip.text: root.tooltip
    ToolTip.delay: 600
}
