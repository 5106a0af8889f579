import QtQuick
import QtTest
import Corvanel.Design
import Corvanel.Composer

// Ctrl+Enter does what the footer button does, and only when the button could be pressed and no
// sheet of the composer's own lies above it.
Item {
    id: top
    width: 1000
    height: 800

    ComposerSheet {
        id: sheet
    }
    FeedbackHost {}

    TestCase {
        name: "ComposerShortcut"
        when: windowShown

        function rootItem() {
            let r = top
            while (r.parent)
                r = r.parent
            return r
        }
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
        // The visible sheet headings called `name`.
        function headings(name) {
            return named(name).filter((item) => item.Accessible.role === Accessible.Heading)
        }
        // Clicks the first item called `name`, or with `last` the last one (on the sheet on top).
        function click(name, last) {
            const found = named(name)
            verify(found.length > 0, "nothing named " + name)
            const item = last ? found[found.length - 1] : found[0]
            wait(Qt.styleHints.mouseDoubleClickInterval + 50)
            mouseClick(item, item.width / 2, item.height / 2)
        }

        // What the outbox held when the test's post was opened.
        property int queuedBefore: 0

        // A new post for @b on X alone, with a caption: nothing stops it from being sent.
        function openReadyPost() {
            queuedBefore = fixture.outboxCount()
            sheet.show(null, null)
            tryCompare(sheet, "opened", true)
            tryVerify(() => sheet.composer !== null)
            const composer = sheet.composer
            for (const id of ["ig1", "ig2", "x2"])
                composer.toggleAccount(id)
            composer.caption = "Ready to go"
            compare(composer.footerFirstLine, "Posting to @b on X")
            return composer
        }
        function sendByKeys() {
            keyClick(Qt.Key_Return, Qt.ControlModifier)
        }
        // Long enough for a post that was sent to have reached the outbox.
        function expectNothingSent(composer) {
            wait(300)
            compare(fixture.outboxCount(), queuedBefore)
            verify(!composer.done)
            verify(sheet.opened)
        }

        function init() {
            fixture.clearUnsentPost()
        }
        function cleanup() {
            sheet.close()
            tryCompare(sheet, "visible", false)
        }

        // While a file uploads the button reads "Uploading…" and is disabled; so is the shortcut.
        function test_not_while_uploading() {
            const composer = openReadyPost()
            fixture.stallNextUpload()
            composer.addFiles([fixture.file("one.jpg")])
            verify(composer.media.uploading)
            verify(!composer.primaryActionEnabled)
            sendByKeys()
            expectNothingSent(composer)
        }

        function test_not_under_a_sheet_data() {
            return [
                { tag: "time sheet", open: () => sheet.composer.chooseTime(), shows: "Schedule",
                  close: () => click("Cancel", true) },
                { tag: "client picker", open: () => click("Client: Bloom. Change client"),
                  shows: "Post for which client?", close: () => click("Bloom", true) },
                { tag: "media library", open: () => click("Choose from library"), shows: "Library",
                  close: () => click("Cancel", true) },
            ]
        }
        // A sheet above the composer takes the keys; once it is gone, the shortcut sends again.
        function test_not_under_a_sheet(data) {
            const composer = openReadyPost()
            data.open()
            tryVerify(() => headings(data.shows).length > 0, 3000, data.shows + " did not open")
            sendByKeys()
            expectNothingSent(composer)

            data.close()
            tryVerify(() => headings(data.shows).length === 0)
            verify(sheet.opened)
            sendByKeys()
            tryCompare(composer, "done", true)
            compare(fixture.outboxCount(), queuedBefore + 1)
        }
    }
}
