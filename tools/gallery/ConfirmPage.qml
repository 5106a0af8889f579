import QtQuick
import Corvanel.Design

// A destructive confirmation over a page, and a notice.
PageDemo {
    Component.onCompleted: {
        Feedback.showNotice("Post moved to drafts.")
        Feedback.confirmDestructive("Delete", "The post is removed for everyone. This cannot be undone.",
                                    "Delete this post?", (ok) => console.log("answered", ok))
    }
    Component.onDestruction: {
        Feedback.answerConfirm(false)
        Feedback.dismissNotice()
    }
}
