import QtQuick
import QtTest
import Corvanel.Design
import Corvanel.Composer

// The bulk scheduler's sheet on the program's state: Bloom posts at 09:00 and 17:00 (London) and has
// Instagram accounts @a and @e and X accounts @b, @c (expiring) and @d (expired); Cedar has no
// posting times. There is no server, so uploads never finish.
Item {
    id: top
    width: 1000
    height: 800

    BulkSchedulerSheet {
        id: sheet
    }
    FeedbackHost {}

    TestCase {
        name: "BulkSchedulerSheet"
        when: windowShown

        function rootItem() {
            let r = top
            while (r.parent)
                r = r.parent
            return r
        }
        // Every visible item showing `text` or named `text` for assistive technology.
        function shown(text) {
            const found = []
            function walk(item) {
                if (!item || !item.visible)
                    return
                if (item.text === text || item.Accessible.name === text)
                    found.push(item)
                for (let i = 0; i < item.children.length; ++i)
                    walk(item.children[i])
            }
            walk(rootItem())
            return found
        }
        function open(clientId) {
            sheet.show(clientId)
            tryCompare(sheet, "opened", true)
        }
        function cleanup() {
            sheet.close()
            tryCompare(sheet, "visible", false)
        }

        function test_files_with_their_slots() {
            open("c1")
            verify(shown("Bulk Schedule").length > 0)
            verify(shown("Pick files to fill Bloom's queue").length > 0)
            for (const handle of ["@a", "@e", "@b", "@c", "@d"])
                verify(shown(handle).length > 0, handle)
            verify(shown("Schedule 0").length > 0)

            const view = sheet.contentItem.item
            view.scheduler.addFiles([fixture.writeFile("one.jpg"), fixture.writeFile("two.mp4")])
            tryVerify(() => shown("two.mp4").length > 0)
            tryVerify(() => shown("Tomorrow, 09:00").length > 0)
            verify(shown("one.jpg").length > 0)
            verify(shown("Today, 17:00").length > 0)
            verify(shown("2 posts · times in London").length > 0)
            verify(shown("Schedule 2").length > 0)
        }

        function test_client_without_posting_times() {
            open("c2")
            verify(shown("Cedar has no posting times. Add them in Settings → Clients first.").length > 0)
            const view = sheet.contentItem.item
            view.scheduler.addFiles([fixture.writeFile("three.png")])
            tryVerify(() => shown("No slot").length > 0)
        }
    }
}
