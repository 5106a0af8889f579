import QtQuick
import QtQuick.Templates as T
import Corvanel.Design

// A menu row: body text, a faint tint under the pointer; destructive items can colour themselves
// through `palette.windowText`.
T.MenuItem {
    id: control

    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                            implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                             implicitContentHeight + topPadding + bottomPadding, 34)
    padding: 8
    leftPadding: 12
    rightPadding: 12
    spacing: 10
    icon.width: 17
    icon.height: 17

    contentItem: Row {
        spacing: control.spacing
        opacity: control.enabled ? 1 : 0.4
        Icon {
            visible: control.icon.name !== ""
            name: control.icon.name
            size: 17
            color: control.icon.color.a > 0 ? control.icon.color : Theme.colors.ink
            anchors.verticalCenter: parent.verticalCenter
        }
        StyledText {
            text: control.text
            textStyle: Theme.text.body
            color: control.icon.color.a > 0 ? control.icon.color : Theme.colors.ink
            anchors.verticalCenter: parent.verticalCenter
        }
    }

    indicator: Icon {
        visible: control.checkable && control.checked
        x: control.width - width - control.rightPadding
        anchors.verticalCenter: parent.verticalCenter
        name: "checkmark"
        size: 14
        color: Theme.colors.accent
    }

    background: Rectangle {
        implicitWidth: 180
        radius: 8
        color: control.highlighted ? Theme.colors.fill : "transparent"
    }
}
