import QtQuick
import QtQuick.Controls
import Corvanel.Design

// An icon button with a tooltip that is also its accessible name. `enabled: false` stands for
// "no action".
Item {
    id: root
    property string icon
    property string tooltip
    // Overrides the accent colour when set.
    property color color: Theme.colors.accent
    signal clicked()

    implicitWidth: 32
    implicitHeight: 32

    Pressable {
        id: pressable
        anchors.fill: parent
        tapEnabled: root.enabled
        pressedScale: 0.9
        radius: 32
        semanticLabel: root.tooltip
        onTapped: root.clicked()

        Icon {
            anchors.centerIn: parent
            name: root.icon
            size: 22
            color: root.enabled ? root.color : Theme.colors.inkTertiary
        }
    }

    ToolTip.visible: root.tooltip !== "" && pressable.hovered
    ToolTip.text: root.tooltip
    ToolTip.delay: 600
}
