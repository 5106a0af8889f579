import QtQuick
import QtQuick.Controls
import Corvanel.Design
import Corvanel.Inbox

// One conversation: its messages, the post it is about, and what staff do with it (reply, label,
// handled, hide). Every change goes to the server and is followed by a fresh read of the conversation
// and of the inbox. Keys: 1 to 5 set the labels, E handled, H hide, R the reply, Ctrl+Enter sends,
// J and K (or Alt+Down and Alt+Up) step through the list behind the sheet.
AdaptiveSheet {
    id: sheet
    maxWidth: 620
    fullHeight: true

    // Opens on the thread (asked through the navigator).
    function show(threadId) {
        if (conv.threadId === threadId)
            conv.reload()
        else
            conv.threadId = threadId
        open()
    }

    ThreadSheetModel {
        id: conv
        onNotice: (message, error) => { if (sheet.visible) Feedback.showNotice(message, error) }
    }
    readonly property var thread: conv.thread
    readonly property bool ready: !conv.loading && !conv.failed && conv.thread.id !== ""
    // Single keys act only while nothing is being typed.
    readonly property bool keysFree: sheet.opened && sheet.ready && !reply.activeFocus

    Instantiator {
        model: InboxUi.labels
        delegate: Shortcut {
            required property string modelData
            required property int index
            sequence: String(index + 1)
            context: Qt.WindowShortcut
            enabled: sheet.keysFree
            onActivated: conv.setLabel(modelData)
        }
    }
    Shortcut {
        sequence: "E"
        context: Qt.WindowShortcut
        enabled: sheet.keysFree
        onActivated: conv.toggleHandled()
    }
    Shortcut {
        sequence: "H"
        context: Qt.WindowShortcut
        enabled: sheet.keysFree && !sheet.thread.isDm
        onActivated: conv.toggleHidden()
    }
    Shortcut {
        sequence: "R"
        context: Qt.WindowShortcut
        enabled: sheet.keysFree && conv.canReply
        onActivated: reply.forceActiveFocus()
    }
    Shortcut {
        sequences: ["Ctrl+Return", "Ctrl+Enter"]
        context: Qt.WindowShortcut
        enabled: sheet.opened && conv.canReply
        onActivated: conv.send()
    }
    // The letters only while nothing is typed, the Alt keys always.
    Shortcut {
        sequence: "J"
        context: Qt.WindowShortcut
        enabled: sheet.opened && !reply.activeFocus
        onActivated: conv.step(1)
    }
    Shortcut {
        sequence: "K"
        context: Qt.WindowShortcut
        enabled: sheet.opened && !reply.activeFocus
        onActivated: conv.step(-1)
    }
    Shortcut {
        sequence: "Alt+Down"
        context: Qt.WindowShortcut
        enabled: sheet.opened
        onActivated: conv.step(1)
    }
    Shortcut {
        sequence: "Alt+Up"
        context: Qt.WindowShortcut
        enabled: sheet.opened
        onActivated: conv.step(-1)
    }

    contentItem: Item { // qmllint disable deferred-property-id
        implicitHeight: 600

        // Where the keyboard rests when it leaves the reply field, so that the sheet's keys work.
        Item {
            id: keySink
            focus: true
        }

        SkeletonList {
            visible: conv.loading
            width: parent.width
            count: 6
        }
        EmptyState {
            visible: conv.failed
            width: parent.width
            height: parent.height
            icon: "exclamationmark_circle"
            title: "Can't open this conversation"
            message: conv.error
        }

        Column {
            id: top
            visible: sheet.ready
            width: parent.width

            SheetHeader {
                width: parent.width
                title: conv.title
                subtitle: conv.subtitle
                trailing: TextAction {
                    label: "Done"
                    emphasized: true
                    onClicked: sheet.close()
                }
            }
            Flickable {
                width: parent.width
                height: 40
                contentWidth: labels.width + 32
                flickableDirection: Flickable.HorizontalFlick
                boundsBehavior: Flickable.StopAtBounds
                clip: true
                Row {
                    id: labels
                    x: 16
                    y: 4
                    spacing: 8
                    Repeater {
                        model: InboxUi.labels
                        FilterPill {
                            required property string modelData
                            required property int index
                            key: modelData
                            text: InboxUi.labelName(modelData)
                            selected: sheet.thread.label === modelData
                            tooltip: String(index + 1)
                            onTapped: conv.setLabel(modelData)
                        }
                    }
                }
            }
            Item {
                visible: !sheet.thread.isDm && sheet.thread.context !== ""
                x: 16
                width: parent.width - 32
                height: visible ? Math.max(quote.implicitHeight, openPost.height) + 8 : 0
                StyledText {
                    id: quote
                    anchors.verticalCenter: parent.verticalCenter
                    width: parent.width - (openPost.visible ? openPost.width + 8 : 0)
                    text: "On your post: \u201C" + sheet.thread.context + "\u201D"
                    textStyle: Theme.text.footnote
                    color: Theme.colors.inkSecondary
                    wrapMode: Text.Wrap
                    maximumLineCount: 2
                    elide: Text.ElideRight
                }
                TextAction {
                    id: openPost
                    visible: sheet.thread.contextUrl !== ""
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    label: "Open post"
                    onClicked: conv.openPost()
                }
            }
        }

        ListView {
            id: messages
            visible: sheet.ready
            anchors.top: top.bottom
            anchors.bottom: bottom.top
            width: parent.width
            clip: true
            spacing: 8
            topMargin: 8
            bottomMargin: 8
            model: conv.messages
            onCountChanged: positionViewAtEnd()
            delegate: Bubble {
                required property var modelData
                x: 16
                width: messages.width - 32
                text: modelData.text
                byline: modelData.byline
                fromUs: modelData.fromUs
            }
        }

        Column {
            id: bottom
            visible: sheet.ready
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 12
            width: parent.width
            spacing: 8

            Rectangle {
                width: parent.width
                height: Theme.hairlineWidth
                color: Theme.colors.hairline
            }
            StyledText {
                visible: conv.replyNote !== ""
                x: 16
                width: parent.width - 32
                text: conv.replyNote
                textStyle: Theme.text.footnote
                color: conv.canReply ? Theme.colors.inkSecondary : Theme.colors.accent
                wrapMode: Text.Wrap
            }
            Row {
                visible: conv.canReply
                x: 16
                width: parent.width - 32
                spacing: 8

                Rectangle {
                    width: parent.width - send.width - 8
                    height: Math.min(Math.max(reply.implicitHeight, 40), 5 * 22 + 16)
                    anchors.bottom: parent.bottom
                    radius: 12
                    color: Theme.colors.fill
                    border.width: reply.activeFocus ? 1.5 : 0
                    border.color: Theme.colors.ink

                    ScrollView {
                        anchors.fill: parent
                        ScrollBar.horizontal.policy: ScrollBar.AlwaysOff
                        TextArea {
                            id: reply
                            // Kept in step both ways without a binding, which typing would break.
                            Component.onCompleted: text = conv.replyText
                            Connections {
                                target: conv
                                function onReplyTextChanged() {
                                    if (reply.text !== conv.replyText)
                                        reply.text = conv.replyText
                                }
                            }
                            placeholderText: sheet.thread.isDm ? "Write a message" : "Write a reply"
                            font: Theme.text.body.font
                            wrapMode: TextEdit.Wrap
                            background: null
                            Accessible.name: placeholderText
                            ToolTip.visible: hovered && !activeFocus
                            ToolTip.text: "R"
                            ToolTip.delay: 600
                            onTextChanged: {
                                const fitted = conv.fitReply(text)
                                if (fitted !== text) {
                                    const at = Math.min(cursorPosition, fitted.length)
                                    text = fitted
                                    cursorPosition = at
                                }
                                if (text !== conv.replyText)
                                    conv.replyText = text
                            }
                            Keys.onEscapePressed: keySink.forceActiveFocus()
                            // The field would take Ctrl+Enter as a new line before the sheet's key.
                            Keys.onPressed: (event) => {
                                if ((event.key === Qt.Key_Return || event.key === Qt.Key_Enter)
                                        && (event.modifiers & Qt.ControlModifier)) {
                                    event.accepted = true
                                    conv.send()
                                }
                            }
                        }
                    }
                }
                PillButton {
                    id: send
                    anchors.bottom: parent.bottom
                    label: "Send"
                    style: PillButton.Filled
                    loading: conv.sending
                    ToolTip.visible: hoverArea.hovered
                    ToolTip.text: "Ctrl+Enter"
                    ToolTip.delay: 600
                    HoverHandler { id: hoverArea }
                    onClicked: conv.send()
                }
            }
            Flow {
                x: 16
                width: parent.width - 32
                spacing: 16
                TextAction {
                    label: sheet.thread.status === "handled" ? "Move back to to do" : "Mark handled"
                    tooltip: "E"
                    onClicked: conv.toggleHandled()
                }
                TextAction {
                    visible: !sheet.thread.isDm
                    label: sheet.thread.hidden ? "Unhide on Instagram" : "Hide on Instagram"
                    tooltip: "H"
                    onClicked: conv.toggleHidden()
                }
            }
        }
    }
}
