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
    Component { id: emptyComponent; EmptyState { icon: "tray" } }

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

    // The empty state is as wide as its text asks, the message at most 320, and never wider than
    // the room it is given; sizing it must settle without a binding loop, placed or left to itself.
    function test_emptyStateTakesTheWidthOfItsText_data() {
        const summary = "Scheduled and published posts by month and week, in each client's time zone."
        return [
            { tag: "title only, own size", message: "", width: -1, textWidth: -1 },
            { tag: "long message, own size", message: summary, width: -1, textWidth: 320 },
            { tag: "long message, wide room", message: summary, width: 700, textWidth: 320 },
            { tag: "long message, narrow room", message: summary, width: 260, textWidth: 180 },
        ]
    }
    function labelWithText(item, text) {
        for (let i = 0; i < item.children.length; ++i) {
            const child = item.children[i]
            if (child.text === text)
                return child
            const found = labelWithText(child, text)
            if (found)
                return found
        }
        return null
    }
    function test_emptyStateTakesTheWidthOfItsText(data) {
        failOnWarning(/Binding loop/)
        const props = { title: "Calendar", message: data.message }
        if (data.width > 0)
            props.width = data.width
        const empty = createTemporaryObject(emptyComponent, test, props)
        const title = labelWithText(empty, "Calendar")
        verify(title !== null)
        verify(empty.height > 0)
        if (data.textWidth > 0) {
            compare(labelWithText(empty, data.message).width, data.textWidth)
            compare(title.width, data.textWidth)
        } else {
            // Just the title: the frame hugs it, 40 to each side.
            fuzzyCompare(title.width, title.contentWidth, 1)
            compare(empty.width, title.width + 80)
        }
    }
}
