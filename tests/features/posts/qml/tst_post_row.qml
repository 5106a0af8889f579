import QtQuick
import QtTest
import Corvanel.Design
import Corvanel.Posts

Item {
    id: top
    width: 500
    height: 300

    PostRow {
        id: row
        width: 500
    }

    SignalSpy {
        id: swiped
        target: row
        signalName: "swipeAction"
    }

    TestCase {
        name: "PostRowSwipe"
        when: windowShown

        function swipeOf(side) {
            const swipe = findChild(row, "swipe")
            return side === "leading" ? swipe.leading : swipe.trailing
        }

        // Each swipe button runs the action it shows, for every status, also after the status changed
        // under the row (the buttons are rebuilt then).
        function test_buttons_run_their_action_data() {
            return [
                { tag: "failed", status: "failed", leading: ["Retry"], trailing: ["Duplicate", "Delete"] },
                { tag: "draft", status: "draft", leading: ["Post now"], trailing: ["Duplicate", "Delete"] },
                { tag: "scheduled", status: "scheduled", leading: ["Post now"], trailing: ["Duplicate", "Delete"] },
                { tag: "publishing", status: "publishing", leading: [], trailing: ["Duplicate"] },
                { tag: "published", status: "published", leading: [], trailing: ["Duplicate", "Delete"] },
            ]
        }
        function test_buttons_run_their_action(data) {
            row.view = fixture.rowView(data.status === "failed" ? "draft" : "failed")
            row.view = fixture.rowView(data.status)
            for (const side of ["leading", "trailing"]) {
                const buttons = swipeOf(side)
                const expected = data[side]
                compare(buttons.length, expected.length, side)
                const viewButtons = side === "leading" ? row.view.leadingSwipe : row.view.trailingSwipe
                for (let i = 0; i < expected.length; ++i) {
                    compare(buttons[i].label, expected[i])
                    swiped.clear()
                    buttons[i].tapped()
                    compare(swiped.count, 1)
                    compare(swiped.signalArguments[0][0], viewButtons[i].action.kind)
                }
            }
        }

        // Dragging the row open and clicking the revealed button runs its action.
        function test_drag_open_and_click_data() {
            return [
                { tag: "retry", status: "failed", dx: 160, clickX: 30, label: "Retry" },
                { tag: "delete", status: "scheduled", dx: -240, clickX: 470, label: "Delete" },
            ]
        }
        function test_drag_open_and_click(data) {
            row.view = fixture.rowView(data.status)
            const swipe = findChild(row, "swipe")
            swipe.close()
            tryCompare(swipe, "offset", 0)
            mouseDrag(row, 250, 30, data.dx, 0)
            tryVerify(() => Math.abs(swipe.offset) > 40)
            wait(400)
            swiped.clear()
            mouseClick(row, data.clickX, 30)
            compare(swiped.count, 1)
            const buttons = data.dx > 0 ? row.view.leadingSwipe : row.view.trailingSwipe
            const shown = buttons.find(b => b.action.label === data.label)
            compare(swiped.signalArguments[0][0], shown.action.kind)
        }

        // With room to spare no one-line text of the row is cut short (layouts round sizes down to
        // whole pixels, which elided texts a fraction wider).
        function test_nothing_cut_with_room_to_spare() {
            row.view = fixture.rowView("scheduled")
            const cut = []
            function walk(item) {
                if (item.visible && item.truncated === true && item.maximumLineCount === 1)
                    cut.push(item.text)
                for (let i = 0; i < item.children.length; ++i)
                    walk(item.children[i])
            }
            tryVerify(() => { cut.length = 0; walk(row); return row.height > 0 })
            compare(cut, [])
        }

        function test_secondary_click_asks_for_the_menu_at_the_pointer() {
            row.view = fixture.rowView("draft")
            const menu = createTemporaryObject(spyComponent, top, { target: row, signalName: "menuRequested" })
            mouseClick(row, 40, 20, Qt.RightButton)
            compare(menu.count, 1)
            const at = menu.signalArguments[0][0]
            const expected = row.mapToItem(null, 40, 20)
            fuzzyCompare(at.x, expected.x, 1)
            fuzzyCompare(at.y, expected.y, 1)
        }
    }

    Component {
        id: spyComponent
        SignalSpy {}
    }
}
