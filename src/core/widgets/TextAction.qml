import QtQuick
import QtQuick.Controls
import Corvanel.Design

// A quiet text button ("Cancel", "Save"): accent text, bold when `emphasized`. `enabled: false`
// stands for "no action". An optional tooltip (a key that does the same, say) shows on hover.
Item {
    id: root
    property string label
    property bool emphasized: false
    property string tooltip
    signal clicked()

    implicitWidth: Math.max(44, text.implicitWidth + 24)
    implicitHeight: 44

    Pressable {
        id: pressable
        anchors.fill: parent
        tapEnabled: root.enabled
        semanticLabel: root.label
        onTapped: root.clicked()

        StyledText {
            id: text
            anchors.centerIn: parent
            text: root.label
            textStyle: Theme.text.body
            font.weight: root.emphasized ? Font.DemiBold : Font.Normal
            color: root.enabled ? Theme.colors.accent : Theme.colors.inkTertiary
            Accessible.ignored: true
        }
    }

    ToolTip.visible: root.tooltip !== "" && pressable.hovered
    ToolTip.text: root.tooltip
    ToolTip.delay: 600
}
