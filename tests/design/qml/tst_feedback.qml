import QtQuick
import QtTest
import Corvanel.Design

TestCase {
    id: test
    name: "Feedback"
    when: windowShown
    visible: true
    width: 800
    height: 600

    Component { id: hostComponent; FeedbackHost {} }

    function test_secondNoticeReplacesTheFirst() {
        const host = createTemporaryObject(hostComponent, test)
        Feedback.showNotice("Saved.")
        const bar = findChild(host, "noticeBar")
        tryCompare(bar, "message", "Saved.")
        Feedback.showNotice("Could not reach the server.", true)
        compare(bar.message, "Could not reach the server.")
        compare(bar.error, true)
        Feedback.dismissNotice()
    }

    function test_noticeWithoutHostShowsNothing() {
        Feedback.showNotice("Nobody")
        verify(!Feedback.noticeVisible)
    }

    function test_confirmAnswers_data() {
        return [
            { tag: "click outside", x: 10, y: 10, answer: false },
            { tag: "cancel", button: "Cancel", answer: false },
            { tag: "confirm", button: "Delete", answer: true }
        ]
    }
    function test_confirmAnswers(data) {
        const host = createTemporaryObject(hostComponent, test)
        let answers = []
        Feedback.confirmDestructive("Delete", "The post is removed.", "Delete this post?", ok => answers.push(ok))
        const dialog = findChild(host, "confirmDialog")
        tryCompare(dialog, "opened", true)
        if (data.button) {
            const choice = findChild(dialog.contentItem, "choice" + data.button)
            mouseClick(choice)
        } else {
            mouseClick(test, data.x, data.y)
        }
        tryCompare(answers, "length", 1)
        compare(answers[0], data.answer)
        tryCompare(dialog, "visible", false)
    }
}
