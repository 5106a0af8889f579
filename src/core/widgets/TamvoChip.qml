import QtQuick
import Corvanel.Design

// A selectable pill: tinted with a check mark when selected. An optional avatar leads.
Item {
    id: root
    property string label
    property bool selected: false
    // A leading element such as an account avatar.
    property Component avatar: null
    signal clicked()

    readonly property bool hasAvatar: avatar !== null

    implicitHeight: Math.max(32, row.implicitHeight + 8)
    implicitWidth: row.implicitWidth + leftPad + 12
    opacity: enabled ? 1 : 0.45

    property real leftPad: hasAvatar ? 4 : 12
    Behavior on leftPad { NumberAnimation { duration: Motion.of(Motion.standard); easing: Motion.spring.easing } }

    Accessible.role: Accessible.Button
    Accessible.name: label
    Accessible.checkable: true
    Accessible.checked: selected
    Accessible.selectable: true
    Accessible.selected: selected

    Pressable {
        anchors.fill: parent
        tapEnabled: root.enabled
        radius: height / 2
        semanticLabel: root.label
        Accessible.ignored: true
        onTapped: root.clicked()

        Rectangle {
            anchors.fill: parent
            radius: height / 2
            color: root.selected ? Qt.rgba(Theme.colors.accent.r, Theme.colors.accent.g, Theme.colors.accent.b, 36 / 255)
                                 : Theme.colors.fill
            border.width: 1.2
            border.color: root.selected ? Theme.colors.accent : "transparent"
            Behavior on color { ColorAnimation { duration: Motion.of(Motion.standard); easing: Motion.spring.easing } }
            Behavior on border.color { ColorAnimation { duration: Motion.of(Motion.standard); easing: Motion.spring.easing } }
        }

        Row {
            id: row
            x: root.leftPad
            anchors.verticalCenter: parent.verticalCenter
            spacing: 0

            Loader {
                active: root.hasAvatar
                visible: active
                sourceComponent: root.avatar
                anchors.verticalCenter: parent.verticalCenter
            }
            Item { width: root.hasAvatar ? 6 : 0; height: 1 }
            StyledText {
                text: root.label
                textStyle: Theme.text.subhead
                font.weight: Font.Medium
                color: root.selected ? Theme.colors.accent : Theme.colors.ink
                anchors.verticalCenter: parent.verticalCenter
                Accessible.ignored: true
            }
            // The check mark grows in after the label.
            Item {
                id: checkSlot
                property real grow: root.selected ? 1 : 0
                Behavior on grow { NumberAnimation { duration: Motion.of(Motion.standard); easing: Motion.spring.easing } }
                width: check.size > 0 ? check.size + 4 : 0
                height: 14
                anchors.verticalCenter: parent.verticalCenter
                Icon {
                    id: check
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    name: "checkmark"
                    size: 14 * Math.max(0, checkSlot.grow)
                    visible: size > 0.5
                    color: Theme.colors.accent
                }
            }
        }
    }
}
