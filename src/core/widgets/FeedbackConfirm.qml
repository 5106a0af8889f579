import QtQuick
import QtQuick.Controls
import Qt5Compat.GraphicalEffects
import Corvanel.Design

// The destructive confirmation of a FeedbackHost (`host`): a small dialog over the window that answers
// Feedback with the choice.
Item {
    id: part
    required property Item host
    function follow() { confirm.follow() }

    Popup {
        id: confirm
        objectName: "confirmDialog"
        property bool answered: false
        parent: Overlay.overlay
        anchors.centerIn: parent
        width: Math.min(320, host.width - 48)
        modal: true
        dim: true
        padding: 0
        closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
        onClosed: {
            if (!answered)
                answer(false)
        }

        function follow() {
            if (Feedback.confirmOpen) {
                answered = false
                open()
            } else {
                close()
            }
        }

        function answer(confirmed) {
            answered = true
            Feedback.answerConfirm(confirmed)
        }

        Overlay.modal: Rectangle { color: Qt.rgba(0, 0, 0, 71 / 255) }

        enter: Transition {
            NumberAnimation { property: "opacity"; from: 0; to: 1; duration: Motion.of(Motion.quick); easing: Motion.easeOut }
            NumberAnimation { property: "scale"; from: Motion.reduced ? 1 : 1.08; to: 1; duration: Motion.of(Motion.standard); easing: Motion.spring.easing }
        }
        exit: Transition {
            NumberAnimation { property: "opacity"; to: 0; duration: Motion.of(Motion.quick); easing: Motion.easeIn }
        }

        background: Item {
            RectangularGlow {
                anchors.fill: parent
                anchors.topMargin: 8
                glowRadius: 24
                cornerRadius: 20 + glowRadius
                color: Qt.rgba(0, 0, 0, 0.25)
            }
            Rectangle {
                anchors.fill: parent
                radius: 20
                color: Theme.colors.elevated
            }
        }

        // Built with the control rather than deferred: the code around it names parts inside by id.
        contentItem: Column { // qmllint disable deferred-property-id
            Accessible.role: Accessible.AlertMessage
            Accessible.name: Feedback.confirmTitle

            Column {
                width: parent.width
                padding: 20
                topPadding: 22
                spacing: 6
                StyledText {
                    width: parent.width - 40
                    text: Feedback.confirmTitle
                    textStyle: Theme.text.headline
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    Accessible.role: Accessible.Heading
                }
                StyledText {
                    width: parent.width - 40
                    visible: text !== ""
                    text: Feedback.confirmMessage
                    textStyle: Theme.text.subhead
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                }
            }
            Rectangle { width: parent.width; height: Theme.hairlineWidth; color: Theme.colors.hairline }
            Row {
                width: parent.width
                height: 48

                component Choice: Pressable {
                    id: choice
                    property string text
                    property color tone
                    property bool strong
                    width: (parent.width - Theme.hairlineWidth) / 2
                    height: parent.height
                    radius: 0
                    hoverHighlight: true
                    semanticLabel: text
                    StyledText {
                        anchors.centerIn: parent
                        text: choice.text
                        textStyle: Theme.text.body
                        color: choice.tone
                        font.weight: choice.strong ? Font.DemiBold : Font.Normal
                        Accessible.ignored: true
                    }
                }

                Choice {
                    objectName: "choiceCancel"
                    text: "Cancel"
                    tone: Theme.colors.ink
                    strong: true
                    focus: true
                    onTapped: confirm.answer(false)
                }
                Rectangle { width: Theme.hairlineWidth; height: parent.height; color: Theme.colors.hairline }
                Choice {
                    objectName: "choiceDelete"
                    text: Feedback.confirmLabel
                    tone: Theme.colors.danger
                    strong: false
                    onTapped: confirm.answer(true)
                }
            }
        }
    }
}
