import QtQuick
import QtQuick.Controls
import QtTest
import Corvanel.Design
import Corvanel.Composer

// The composer sheet on the program's state: Bloom selected, with its Instagram accounts @a and @e,
// X accounts @b and @c (and @d, expired); Cedar without accounts. There is no server, so whatever is
// sent waits in the outbox.
Item {
    id: top
    width: 1000
    height: 800

    ComposerSheet {
        id: sheet
    }
    // In a window of the program's kind, as the dialog is in the program.
    ApplicationWindow {
        width: 640
        height: 480
        visible: true
        MediaFileDialog {
            id: fileDialog
        }
    }
    FeedbackHost {}

    TestCase {
        name: "ComposerSheet"
        when: windowShown

        // Where the platform has no dialog of its own, Qt draws one in QML, which needs the folder
        // list module; without it, opening the dialog ended the program.
        function test_fileDialogOpens() {
            fileDialog.open()
            tryCompare(fileDialog, "visible", true)
            fileDialog.reject()
            tryCompare(fileDialog, "visible", false)
        }

        function rootItem() {
            let r = top
            while (r.parent)
                r = r.parent
            return r
        }
        // Every visible item named `name` for assistive technology, in tree order.
        function named(name) {
            const found = []
            function walk(item) {
                if (!item || !item.visible)
                    return
                if (item.Accessible.name === name)
                    found.push(item)
                for (let i = 0; i < item.children.length; ++i)
                    walk(item.children[i])
            }
            walk(rootItem())
            return found
        }
        // The first item with the name, or with `last` the last one (the sheet on top).
        function one(name, last) {
            const found = named(name)
            verify(found.length > 0, "nothing named " + name)
            return last ? found[found.length - 1] : found[0]
        }
        // Test clicks come faster than a person's: a pause keeps a click from counting as the
        // second half of a double click.
        function clickOn(item) {
            wait(Qt.styleHints.mouseDoubleClickInterval + 50)
            mouseClick(item, item.width / 2, item.height / 2)
        }
        function click(name, last) { clickOn(one(name, last)) }
        // Scrolls the sections so that the item is in view.
        function scrollTo(item) {
            let area = item.parent
            while (area && area.contentY === undefined)
                area = area.parent
            const y = item.mapToItem(area.contentItem, 0, 0).y
            area.contentY = Math.max(0, Math.min(area.contentHeight - area.height, y - 16))
        }

        function open() {
            sheet.show(null, null)
            tryCompare(sheet, "opened", true)
            tryVerify(() => sheet.composer !== null)
            return sheet.composer
        }
        function init() {
            fixture.clearUnsentPost()
            Feedback.dismissNotice()
        }
        function cleanup() {
            sheet.close()
            tryCompare(sheet, "visible", false)
        }

        // A new post on a wide window starts in the caption; what is typed there is the composer's
        // caption, counted once per platform of the selected accounts.
        function test_typing_reaches_the_composer() {
            const composer = open()
            compare(composer.title, "New post")
            const caption = one("Caption")
            tryVerify(() => caption.activeFocus)
            keyClick(Qt.Key_H)
            keyClick(Qt.Key_I)
            compare(composer.caption, "hi")
            compare(caption.text, "hi")
            verify(named("Instagram: 2 of 2200 characters").length === 1)
            verify(named("X: 2 of 280 characters").length === 1)
        }

        // Escape on an empty new post closes it quietly; Cancel with a caption says it is kept.
        function test_closing_a_new_post() {
            open()
            keyClick(Qt.Key_Escape)
            tryCompare(sheet, "visible", false)
            verify(!Feedback.noticeVisible)

            const composer = open()
            composer.caption = "Keep me"
            click("Cancel")
            tryCompare(sheet, "visible", false)
            compare(Feedback.noticeMessage, "Kept as an unsent post. It will be here when you open New Post again.")
            verify(!Feedback.noticeError)
        }

        // Ctrl+Enter sends the way the footer button does: here the first issue stops it.
        function test_ctrl_enter_shows_the_first_issue() {
            const composer = open()
            composer.caption = "No photo yet"
            keyClick(Qt.Key_Return, Qt.ControlModifier)
            tryCompare(Feedback, "noticeMessage", "Instagram needs at least one photo or video.")
            verify(Feedback.noticeError)
            verify(sheet.opened)
            compare(fixture.outboxCount(), 0)
        }

        // The header's "Draft" saves whatever the mode: the overlay says "Saved" and the sheet closes.
        function test_draft_from_the_header() {
            const composer = open()
            composer.caption = "For later"
            let word = ""
            composer.submissionChanged.connect(() => { if (composer.done) word = composer.doneWord })
            const before = fixture.outboxCount()
            click("Draft")
            tryCompare(sheet, "visible", false)
            compare(word, "Saved")
            compare(fixture.outboxCount(), before + 1)
            // Sent, so nothing is kept as an unsent post.
            verify(!Feedback.noticeVisible)
        }

        // "Pick time" with no time opens the time sheet; Cancel leaves the mode with no time, and the
        // line under it opens the sheet again, whose "Done" picks the time.
        function test_pick_time() {
            const composer = open()
            scrollTo(one("Pick time"))
            click("Pick time")
            tryVerify(() => named("Times in London").length === 1)
            compare(composer.when, Composer.Pick)
            click("Cancel", true)
            tryVerify(() => named("Times in London").length === 0)
            compare(composer.whenText, "Choose a date and time")
            verify(sheet.opened)

            scrollTo(one("Choose a date and time"))
            click("Choose a date and time")
            tryVerify(() => named("Times in London").length === 1)
            click("Done")
            tryVerify(() => named("Times in London").length === 0)
            verify(composer.pickedTime.getTime() > 0)
            verify(composer.whenText.endsWith("(London)"), composer.whenText)
        }

        // The client row opens the picker; another client takes its accounts (Cedar has none).
        function test_choose_another_client() {
            const composer = open()
            click("Client: Bloom. Change client")
            tryVerify(() => named("Cedar").length > 0)
            click("Cedar")
            tryCompare(composer, "clientId", "c2")
            tryVerify(() => named("Cedar has no connected accounts yet. Connect one in Settings → Clients.").length === 1)
            verify(named("Instagram: 0 of 2200 characters").length === 0)
        }

        // The strip: the crop control cycles, Remove takes a tile out, and dragging the first tile past
        // the others puts it last.
        function test_media_strip() {
            const composer = open()
            composer.addLibraryItems(fixture.libraryItems(["m1", "m2", "m3", "m4"]))
            tryCompare(composer.media.attachments, "count", 4)

            click("Crop 4:5. Change crop")
            tryCompare(composer.media.attachments.get(0), "crop", "9:16")
            compare(composer.media.attachments.get(1).crop, "4:5")

            const removes = named("Remove")
            compare(removes.length, 4)
            clickOn(removes[3])
            tryCompare(composer.media.attachments, "count", 3)

            // The first tile is dragged two and a half tiles to the right.
            const tile = named("Photo")[0]
            const from = tile.mapToItem(top, tile.width / 2, tile.height / 2)
            wait(Qt.styleHints.mouseDoubleClickInterval + 50)
            mousePress(top, from.x, from.y)
            for (let dx = 10; dx <= 250; dx += 10)
                mouseMove(top, from.x + dx, from.y)
            mouseRelease(top, from.x + 250, from.y)
            tryCompare(composer.media.attachments.get(0), "key", "m2")
            compare(composer.media.attachments.get(1).key, "m3")
            compare(composer.media.attachments.get(2).key, "m1")
        }
    }
}
