import QtQuick
import QtQuick.Layouts
import Corvanel.Design
import Corvanel.Composer

// Always in view under the sections: the first problem that blocks sending (or what will happen),
// the time, cost and upload line, and the button that sends in the chosen mode.
Rectangle {
    id: root
    required property Composer composer

    implicitHeight: row.implicitHeight + 24
    color: Theme.colors.elevated

    Rectangle {
        width: parent.width
        height: Theme.hairlineWidth
        color: Theme.colors.hairline
    }

    RowLayout {
        id: row
        x: 16
        width: parent.width - 32
        anchors.verticalCenter: parent.verticalCenter
        spacing: 12

        Column {
            Layout.fillWidth: true
            spacing: 2
            StyledText {
                width: parent.width
                text: root.composer.footerFirstLine
                textStyle: Theme.text.subhead
                font.weight: Font.Medium
                color: root.composer.footerFirstIsIssue ? Theme.colors.danger : Theme.colors.ink
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
                // Read out as it changes, like a live region.
                Accessible.role: root.composer.footerFirstIsIssue ? Accessible.AlertMessage : Accessible.StaticText
            }
            StyledText {
                width: parent.width
                visible: text !== ""
                text: root.composer.footerSecondLine
                textStyle: Theme.text.footnote
                elide: Text.ElideRight
            }
        }
        PillButton {
            label: root.composer.buttonLabel
            enabled: root.composer.primaryActionEnabled
            loading: root.composer.busy
            onClicked: root.composer.submit(false)
        }
    }
}
