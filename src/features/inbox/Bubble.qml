import QtQuick
import Corvanel.Design

// One message: ours on the right in ink, theirs on the left in fill.
Item {
    id: root
    property string text
    property string byline
    property bool fromUs: false

    implicitHeight: bubble.height

    Rectangle {
        id: bubble
        anchors.right: root.fromUs ? parent.right : undefined
        anchors.left: root.fromUs ? undefined : parent.left
        width: Math.min(440, root.width * 0.85, Math.max(body.implicitWidth, by.implicitWidth) + 28)
        height: column.implicitHeight + 20
        radius: 18
        color: root.fromUs ? Theme.colors.ink : Theme.colors.fill

        Column {
            id: column
            x: 14
            y: 10
            width: parent.width - 28
            spacing: 2
            TextEdit {
                id: body
                width: parent.width
                text: root.text
                readOnly: true
                selectByMouse: true
                wrapMode: TextEdit.Wrap
                font: Theme.text.body.font
                color: root.fromUs ? Theme.colors.background : Theme.colors.ink
                selectionColor: Theme.selection
            }
            StyledText {
                id: by
                text: root.byline
                textStyle: Theme.text.caption
                font.family: "IBMPlexMono"
                color: root.fromUs ? Qt.rgba(Theme.colors.background.r, Theme.colors.background.g,
                                             Theme.colors.background.b, 179 / 255)
                                   : Theme.colors.inkSecondary
            }
        }
    }
}
