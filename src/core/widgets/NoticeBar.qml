import QtQuick
import Qt5Compat.GraphicalEffects
import Corvanel.Design

// The floating bar of a notice: a check mark or an exclamation mark and the message.
Item {
    id: root
    property string message
    property bool error: false
    // The label of the one action ("Undo"); none when empty.
    property string actionLabel
    signal action()

    implicitWidth: 420
    implicitHeight: noticeRow.implicitHeight + 26
    Accessible.role: Accessible.AlertMessage
    Accessible.name: message

    RectangularGlow {
        anchors.fill: plate
        anchors.topMargin: 4
        glowRadius: 12
        spread: 0
        cornerRadius: 12 + glowRadius
        color: Qt.rgba(0, 0, 0, 0.14)
    }
    Rectangle {
        id: plate
        anchors.fill: parent
        radius: 12
        color: Theme.colors.ink
    }
    Row {
        id: noticeRow
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        anchors.leftMargin: 14
        anchors.rightMargin: 14
        spacing: 8
        Icon {
            id: noticeIcon
            name: root.error ? "exclamationmark_circle_fill" : "checkmark_alt_circle_fill"
            size: 18
            color: root.error ? Theme.colors.danger : Theme.colors.success
            anchors.verticalCenter: parent.verticalCenter
        }
        StyledText {
            width: noticeRow.width - noticeIcon.width - noticeRow.spacing
                   - (actionButton.visible ? actionButton.width + noticeRow.spacing : 0)
            text: root.message
            textStyle: Theme.text.subhead
            color: Theme.colors.canvas
            wrapMode: Text.Wrap
            anchors.verticalCenter: parent.verticalCenter
            Accessible.ignored: true
        }
        TextAction {
            id: actionButton
            visible: root.actionLabel !== ""
            anchors.verticalCenter: parent.verticalCenter
            label: root.actionLabel
            onClicked: root.action()
        }
    }
}
