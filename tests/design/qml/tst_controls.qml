import QtQuick
import QtTest
import Corvanel.Design

TestCase {
    id: test
    name: "Controls"
    when: windowShown
    visible: true
    width: 600
    height: 400

    Component {
        id: swipeRow
        SwipeActions {
            width: 400
            trailing: [
                SwipeButton { label: "Duplicate"; color: "grey" },
                SwipeButton { label: "Delete"; color: "red" }
            ]
            Rectangle { width: 400; height: 60; implicitHeight: 60; color: "white" }
        }
    }

    // Drags the row left by `distance` in steps, `stepDelay` ms apart.
    function dragLeft(row, distance, steps, stepDelay) {
        mousePress(row, 300, 30)
        for (let i = 1; i <= steps; ++i)
            mouseMove(row, 300 - distance * i / steps, 30, stepDelay)
        mouseRelease(row, 300 - distance, 30, Qt.LeftButton, Qt.NoModifier, stepDelay)
    }

    function test_swipeOpensPastHalfAndClosesUnder() {
        const row = createTemporaryObject(swipeRow, test)
        dragLeft(row, 100, 10, 40)
        tryCompare(row, "offset", -152, 2000)
        row.close()
        tryCompare(row, "offset", 0, 2000)
        dragLeft(row, 70, 10, 40)
        tryCompare(row, "offset", 0, 2000)
    }

    function test_swipeFlingOpensFromAnyOffset() {
        const row = createTemporaryObject(swipeRow, test)
        // 40 px in 40 ms: a fling at about 1000 px/s.
        dragLeft(row, 40, 4, 10)
        tryCompare(row, "offset", -152, 2000)
    }

    function test_swipeButtonClosesThenActs() {
        const row = createTemporaryObject(swipeRow, test)
        const spy = createTemporaryObject(signalSpyComponent, test, { target: row.trailing[1], signalName: "tapped" })
        dragLeft(row, 120, 10, 40)
        tryCompare(row, "offset", -152, 2000)
        mouseClick(row, 400 - 38, 30)
        compare(spy.count, 1)
        tryCompare(row, "offset", 0, 2000)
    }

    Component { id: signalSpyComponent; SignalSpy {} }

    Component {
        id: pill
        PillButton { label: "Publish" }
    }

    function test_pillIgnoresTapsWhenDisabledOrLoading_data() {
        return [
            { tag: "enabled", props: {}, taps: 1, opacity: 1 },
            { tag: "loading", props: { loading: true }, taps: 0, opacity: 0.4 },
            { tag: "disabled", props: { enabled: false }, taps: 0, opacity: 0.4 }
        ]
    }
    function test_pillIgnoresTapsWhenDisabledOrLoading(data) {
        const button = createTemporaryObject(pill, test, data.props)
        const spy = createTemporaryObject(signalSpyComponent, test, { target: button, signalName: "clicked" })
        mouseClick(button)
        compare(spy.count, data.taps)
        compare(button.opacity, data.opacity)
    }

    function test_onlyFilledPillsReactToHover_data() {
        return [
            { tag: "filled", style: PillButton.Filled, lifted: true },
            { tag: "tinted", style: PillButton.Tinted, lifted: false },
            { tag: "plain", style: PillButton.Plain, lifted: false }
        ]
    }
    function test_onlyFilledPillsReactToHover(data) {
        const button = createTemporaryObject(pill, test, { style: data.style })
        mouseMove(button, button.width / 2, button.height / 2)
        tryCompare(button, "hoverLifted", data.lifted)
        compare(Qt.colorEqual(button.foreground, button.restingForeground), !data.lifted)
        mouseMove(test, 590, 390)
    }

    Component {
        id: tile
        GroupedTile { width: 300; title: "Row" }
    }
    Component { id: chevronTrailing; Item { width: 10; height: 10 } }

    function test_tileTitleColour_data() {
        return [
            { tag: "plain", props: {}, token: "ink" },
            { tag: "the row is the action", props: { tappable: true }, token: "accent" },
            { tag: "with chevron", props: { tappable: true, chevron: true }, token: "ink" },
            { tag: "with trailing", props: { tappable: true, trailing: chevronTrailing }, token: "ink" },
            { tag: "destructive", props: { tappable: true, destructive: true }, token: "danger" }
        ]
    }
    function test_tileTitleColour(data) {
        const row = createTemporaryObject(tile, test, data.props)
        verify(Qt.colorEqual(row.titleColor, Theme.colors[data.token]), row.titleColor + " is not " + data.token)
    }

    Component {
        id: pressable
        Pressable { width: 100; height: 40 }
    }

    function test_longPressOnlyIsActiveButNeverScales() {
        const p = createTemporaryObject(pressable, test, { tapEnabled: false, longPressEnabled: true })
        const spy = createTemporaryObject(signalSpyComponent, test, { target: p, signalName: "longPressed" })
        verify(p.active)
        mousePress(p)
        verify(!p.pressed)
        wait(600)
        mouseRelease(p)
        compare(spy.count, 1)
    }

    function test_secondaryTapGivesThePointer() {
        const p = createTemporaryObject(pressable, test, { secondaryTapEnabled: true })
        const spy = createTemporaryObject(signalSpyComponent, test, { target: p, signalName: "secondaryTapped" })
        const taps = createTemporaryObject(signalSpyComponent, test, { target: p, signalName: "tapped" })
        mouseClick(p, 30, 12, Qt.RightButton)
        compare(spy.count, 1)
        compare(spy.signalArguments[0][0], 30)
        compare(spy.signalArguments[0][1], 12)
        compare(taps.count, 0)
    }

    Component {
        id: chip
        TamvoChip { label: "Scheduled" }
    }

    function test_disabledChipIgnoresTaps() {
        const c = createTemporaryObject(chip, test, { enabled: false })
        const spy = createTemporaryObject(signalSpyComponent, test, { target: c, signalName: "clicked" })
        mouseClick(c)
        compare(spy.count, 0)
        compare(c.opacity, 0.45)
    }

    Component {
        id: entrance
        FadeSlideIn { width: 10; height: 10; Rectangle { width: 10; height: 10 } }
    }

    function test_entranceDelaysStopAtEightSteps() {
        const first = createTemporaryObject(entrance, test, { index: 0 })
        const late = [8, 9, 20].map(i => createTemporaryObject(entrance, test, { index: i }))
        late.forEach(item => compare(item.delay, 224))
        wait(80)
        verify(first.fade > 0)
        late.forEach(item => compare(item.fade, 0))
        tryVerify(() => late.every(item => item.fade > 0), 1000)
        tryCompare(late[2], "fade", 1, 1000)
    }

    function test_entranceIsImmediateWithReducedMotion() {
        Motion.reduced = true
        const item = createTemporaryObject(entrance, test, { index: 5 })
        compare(item.fade, 1)
        compare(item.rise, 1)
        verify(!item.running)
        Motion.reduced = false
    }

    Component {
        id: staticPage
        LargeTitlePage {
            width: 400
            height: 300
            title: "Client"
            property alias growing: growing
            Rectangle { width: 400; height: 600; color: "white" }
            Rectangle { id: growing; width: 400; height: 400; color: "grey" }
        }
    }

    // A section of a page without a list changing height (a link added or revoked) leaves the page
    // where the person scrolled it, rather than taking them back to the top.
    function test_staticPageKeepsItsPlaceWhenASectionResizes() {
        const page = createTemporaryObject(staticPage, test)
        const view = page.flickable
        waitForRendering(page)
        view.contentY = view.originY + 500
        waitForRendering(page)
        compare(page.scrolled, 500)
        for (const height of [600, 200]) {
            page.growing.height = height
            waitForRendering(page)
            compare(page.scrolled, 500, "after a section became " + height + " high")
        }
    }
}
