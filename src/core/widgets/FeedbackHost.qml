import QtQuick
import QtQuick.Controls
import Qt5Compat.GraphicalEffects
import Corvanel.Design

// The window's place for notices and destructive confirmations: put one over the whole window.
// While it exists, Feedback.showNotice and Feedback.confirmDestructive show here.
Item {
    id: host
    anchors.fill: parent
    z: 1000

    Component.onCompleted: Feedback.attachHost(host)
    Component.onDestruction: Feedback.detachHost(host)

    // --- Notice -------------------------------------------------------------------------------
    Item {
        id: notice
        readonly property bool error: Feedback.noticeError
        width: Math.min(420, host.width - 32)
        height: bar.height
        anchors.horizontalCenter: parent.horizontalCenter
        y: host.height - 24 - height + (1 - shown) * 16
        opacity: shown
        visible: shown > 0
        property real shown: 0

        Connections {
            target: Feedback
            function onNoticeChanged() {
                if (Feedback.noticeVisible) {
                    // A new notice replaces the one on screen at once.
                    noticeIn.stop()
                    noticeOut.stop()
                    notice.shown = 0
                    noticeIn.start()
                } else {
                    noticeIn.stop()
                    noticeOut.start()
                }
            }
        }
        NumberAnimation { id: noticeIn; target: notice; property: "shown"; to: 1; duration: Motion.of(Motion.standard); easing: Motion.spring.easing }
        NumberAnimation { id: noticeOut; target: notice; property: "shown"; to: 0; duration: Motion.of(Motion.quick); easing: Motion.easeIn }

        NoticeBar {
            id: bar
            objectName: "noticeBar"
            width: parent.width
            message: Feedback.noticeMessage
            error: notice.error
        }
    }

    // --- Destructive confirmation -----------------------------------------------------------------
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

        Connections {
            target: Feedback
            function onConfirmChanged() {
                if (Feedback.confirmOpen) {
                    confirm.answered = false
                    confirm.open()
                } else {
                    confirm.close()
                }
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

        contentItem: Column {
            Accessible.role: Accessible.AlertMessage
            Accessible.name: Feedback.confirmTitle

            Column {
                width: parent.width
                padding: 20
                topPadding: 22
                spacing: 6
                TamvoLabel {
                    width: parent.width - 40
                    text: Feedback.confirmTitle
                    textStyle: Theme.text.headline
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    Accessible.role: Accessible.Heading
                }
                TamvoLabel {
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
                    TamvoLabel {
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
