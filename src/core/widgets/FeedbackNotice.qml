import QtQuick
import Corvanel.Design

// The notice of a FeedbackHost (`host`): the floating bar at the bottom of the window, sliding in and
// out as notices come and go.
Item {
    id: notice
    required property Item host
    readonly property bool error: Feedback.noticeError
    width: Math.min(420, host.width - 32)
    height: bar.height
    x: (host.width - width) / 2
    y: host.height - 24 - height + (1 - shown) * 16
    opacity: shown
    visible: shown > 0
    property real shown: 0

    function follow() {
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
    NumberAnimation { id: noticeIn; target: notice; property: "shown"; to: 1; duration: Motion.of(Motion.standard); easing: Motion.spring.easing }
    NumberAnimation { id: noticeOut; target: notice; property: "shown"; to: 0; duration: Motion.of(Motion.quick); easing: Motion.easeIn }

    NoticeBar {
        id: bar
        objectName: "noticeBar"
        width: parent.width
        message: Feedback.noticeMessage
        error: notice.error
        actionLabel: Feedback.noticeAction
        onAction: Feedback.runNoticeAction()
    }
}
