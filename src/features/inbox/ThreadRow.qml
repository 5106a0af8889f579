import QtQuick
import Corvanel.Design
import Corvanel.Inbox

// One conversation in the list: the author's initial with the kind's mark, the author and time, the
// last thing they wrote, and the label with where it came in.
Item {
    id: root
    required property var thread
    property string when
    property string meta
    property string accessibleName
    // The row the keyboard is on.
    property bool current: false
    signal opened()

    implicitHeight: content.implicitHeight + 24

    Pressable {
        id: pressable
        anchors.fill: parent
        radius: 12
        hoverHighlight: true
        onTapped: root.opened()

        Rectangle {
            anchors.fill: parent
            radius: 12
            visible: root.current
            color: "transparent"
            border.width: 2
            border.color: Theme.focus
        }

        // The initial, with a small mark of the kind over its corner.
        Item {
            x: 12
            y: 12
            width: 40
            height: 40
            Rectangle {
                anchors.fill: parent
                radius: 20
                color: Theme.colors.fill
                StyledText {
                    anchors.centerIn: parent
                    text: root.thread.initial
                    textStyle: Theme.text.bodyStrong
                }
            }
            Rectangle {
                width: 18
                height: 18
                radius: 9
                x: parent.width - width + 2
                y: parent.height - height + 2
                color: Theme.colors.surface
                Icon {
                    anchors.centerIn: parent
                    name: root.thread.isDm ? "paperplane" : "chat_bubble"
                    size: 11
                    color: Theme.colors.inkSecondary
                }
            }
        }

        Column {
            id: content
            x: 64
            y: 12
            width: parent.width - 64 - 12
            spacing: 2

            Item {
                width: parent.width
                height: author.implicitHeight
                StyledText {
                    id: author
                    width: parent.width - time.implicitWidth - 8
                    text: "@" + root.thread.author
                    textStyle: Theme.text.bodyStrong
                    elide: Text.ElideRight
                    maximumLineCount: 1
                }
                StyledText {
                    id: time
                    anchors.right: parent.right
                    anchors.baseline: author.baseline
                    text: root.when
                    textStyle: Theme.text.mono
                    color: Theme.colors.inkSecondary
                }
            }
            StyledText {
                width: parent.width
                text: root.thread.text !== "" ? root.thread.text : "(no text)"
                textStyle: Theme.text.subhead
                color: Theme.colors.ink
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
            }
            Item { width: 1; height: 6 }
            Flow {
                width: parent.width
                spacing: 8
                LabelPill { label: root.thread.label }
                StyledText {
                    text: root.meta
                    textStyle: Theme.text.caption
                    color: Theme.colors.inkSecondary
                }
            }
        }
    }

    Accessible.role: Accessible.Button
    Accessible.name: root.accessibleName
    Accessible.onPressAction: root.opened()
}
