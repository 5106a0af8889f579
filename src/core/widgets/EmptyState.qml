import QtQuick
import Corvanel.Design

// What a list shows when it has nothing: an icon, a title, an optional message and action.
Item {
    id: root
    property string icon
    property string title
    property string message
    property string actionLabel
    signal action()

    // As wide as the unwrapped title or message (the message at most 320), measured apart from the
    // labels: a wrapped label's own implicit width follows the width it is given.
    readonly property real naturalWidth: Math.max(Math.ceil(titleMetrics.advanceWidth),
                                                  message !== "" ? Math.min(Math.ceil(messageMetrics.advanceWidth), 320) : 0, 44)
    implicitWidth: naturalWidth + 80
    implicitHeight: column.implicitHeight + 80

    TextMetrics { id: titleMetrics; font: titleLabel.font; text: root.title }
    TextMetrics { id: messageMetrics; font: messageLabel.font; text: root.message }

    FadeSlideIn {
        index: 0
        anchors.centerIn: parent
        width: column.implicitWidth
        height: column.implicitHeight

        Column {
            id: column
            spacing: 0
            width: Math.min(root.naturalWidth, root.width - 80)

            Icon {
                anchors.horizontalCenter: parent.horizontalCenter
                name: root.icon
                size: 44
                color: Theme.colors.inkTertiary
            }
            Item { width: 1; height: 16 }
            StyledText {
                id: titleLabel
                width: parent.width
                text: root.title
                textStyle: Theme.text.headline
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                Accessible.role: Accessible.Heading
            }
            Item { width: 1; height: 8; visible: messageLabel.visible }
            StyledText {
                id: messageLabel
                visible: root.message !== ""
                anchors.horizontalCenter: parent.horizontalCenter
                width: Math.min(parent.width, 320)
                text: root.message
                textStyle: Theme.text.subhead
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
            }
            Item { width: 1; height: 20; visible: actionButton.visible }
            PillButton {
                id: actionButton
                visible: root.actionLabel !== ""
                anchors.horizontalCenter: parent.horizontalCenter
                label: root.actionLabel
                style: PillButton.Tinted
                onClicked: root.action()
            }
        }
    }
}
