import QtQuick
import Corvanel.Design

// The window's place for notices and destructive confirmations: put one over the whole window.
// While it exists, Feedback.showNotice and Feedback.confirmDestructive show here.
Item {
    id: host
    anchors.fill: parent
    z: 1000

    Component.onCompleted: Feedback.attachHost(host)
    Component.onDestruction: Feedback.detachHost(host)

    // Each part is made the first time it is needed (and then kept), and named by address so that
    // it is not even compiled while the window starts.
    Loader { id: notice }
    Loader { id: confirm }
    function _show(part, file, needed) {
        if (!part.item) {
            if (!needed)
                return
            part.setSource(file, { host: host })
        }
        part.item.follow()
    }
    Connections {
        target: Feedback
        function onNoticeChanged() { host._show(notice, "FeedbackNotice.qml", Feedback.noticeVisible) }
        function onConfirmChanged() { host._show(confirm, "FeedbackConfirm.qml", Feedback.confirmOpen) }
    }
}
