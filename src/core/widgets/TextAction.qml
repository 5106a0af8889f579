import QtQuick
import Corvanel.Design

// A quiet text button ("Cancel", "Save"): accent text, bold when `emphasized`. `enabled: false`
// stands for "no action".
Item {
    id: root
    property string label
    property bool emphasized: false
    signal clicked()

    implicitWidth: Math.max(44, text.implicitWidth + 24)
    implicitHeight: 44

    Pressable {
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
}
