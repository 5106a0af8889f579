import QtQuick
import QtQuick.Controls
import Corvanel.Design
import Corvanel.Inbox

// A filter or label pill: "All" in the neutral colours, a label in its own; the selected one filled.
Item {
    id: root
    property string key
    property string text
    property string accessibleName: text
    property bool selected: false
    property string tooltip
    signal tapped()

    readonly property bool all: key === "all"
    readonly property var colors: InboxUi.labelColors(key, Theme.dark)
    readonly property color back: all ? (selected ? Theme.colors.ink : Theme.colors.fill)
                                      : (selected ? colors.foreground : colors.background)
    readonly property color front: selected ? Theme.colors.background : (all ? Theme.colors.ink : colors.foreground)

    implicitWidth: label.implicitWidth + 28
    implicitHeight: 32

    Pressable {
        id: pressable
        anchors.fill: parent
        radius: height / 2
        onTapped: root.tapped()

        Rectangle {
            anchors.fill: parent
            radius: height / 2
            color: root.back
            Behavior on color { ColorAnimation { duration: Motion.of(200); easing.type: Easing.OutExpo } }
        }
        StyledText {
            id: label
            anchors.centerIn: parent
            text: root.text
            textStyle: Theme.text.footnote
            font.weight: Font.DemiBold
            color: root.front
            Accessible.ignored: true
            Behavior on color { ColorAnimation { duration: Motion.of(200); easing.type: Easing.OutExpo } }
        }
    }

    ToolTip.visible: root.tooltip !== "" && pressable.hovered
    ToolTip.text: root.tooltip
    ToolTip.delay: 600

    Accessible.role: Accessible.Button
    Accessible.name: root.accessibleName
    Accessible.checkable: true
    Accessible.checked: root.selected
    Accessible.onPressAction: root.tapped()
}
