import QtQuick

// Put into bench/basics_window.qml by bench/calendar_frames.sh: six times, 1.5 s apart, as the
// calendar's run presses "Next", changes the window's title text and slides it 280 ms, as long as the
// calendar's pager slides, and says so on the console the same way: the frames of the least window of
// ours on the same machine at the same time stand beside the calendar's.
QtObject {
    id: probe
    property var window
    property int presses: 0
    property NumberAnimation slide: NumberAnimation { property: "x"; duration: 280; easing.type: Easing.OutCubic }

    function title(item) {
        for (let i = 0; i < item.children.length; ++i) {
            const child = item.children[i]
            if (child.text === "Calendar" || child.text === "March 2026" || child.text === "April 2026")
                return child
            const found = title(child)
            if (found)
                return found
        }
        return null
    }

    property Timer pager: Timer {
        interval: 1500
        repeat: true
        running: true
        onTriggered: {
            if (probe.presses === 6) {
                console.info("E2E frames: end")
                Qt.quit()
                return
            }
            probe.presses += 1
            console.info("E2E frames: next " + probe.presses)
            const title = probe.title(probe.window.contentItem)
            title.text = probe.presses % 2 ? "March 2026" : "April 2026"
            probe.slide.target = title
            probe.slide.from = probe.presses % 2 ? 265 : 465
            probe.slide.to = probe.presses % 2 ? 465 : 265
            probe.slide.restart()
        }
    }
}
