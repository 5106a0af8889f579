import QtQuick
import QtQuick.Controls
import QtTest
import Corvanel.Design
import Corvanel.Composer

Item {
    id: top
    width: 900
    height: 700

    DateTimeSheet {
        id: sheet
    }
    SignalSpy {
        id: finished
        target: sheet
        signalName: "finished"
    }

    TestCase {
        name: "DateTimeSheet"
        when: windowShown

        function wheel(name) {
            const found = []
            function walk(item) {
                if (item.Accessible.name === name && item instanceof Tumbler)
                    found.push(item)
                for (let i = 0; i < item.children.length; ++i)
                    walk(item.children[i])
            }
            walk(sheet.contentItem)
            verify(found.length === 1, name)
            return found[0]
        }

        function cleanup() {
            sheet.close()
            tryCompare(sheet, "visible", false)
            finished.clear()
        }

        // The program's clock stands at Wednesday 4 March 2026, 14:07 UTC.

        // The wheels open on the start value; "Done" without turning them returns it.
        function test_done_returns_the_start() {
            const initial = new Date(Date.UTC(2026, 2, 7, 10, 37))
            sheet.show(initial, "UTC")
            tryCompare(sheet, "opened", true)
            compare(wheel("Day").currentIndex, 3)
            const minutes = wheel("Minute")
            compare(minutes.model[minutes.currentIndex], "35")
            sheet.contentItem.children[0].trailing[0].clicked()
            tryCompare(finished, "count", 1)
            const result = finished.signalArguments[0][0]
            compare(result.getTime(), initial.getTime() - 2 * 60000)
        }

        // Turning a wheel replaces the held value; "Cancel" returns nothing.
        function test_turn_then_done_or_cancel() {
            sheet.show(undefined, "UTC")
            tryCompare(sheet, "opened", true)
            wheel("Day").currentIndex = 1
            wheel("Hour").currentIndex = 9
            wheel("Minute").currentIndex = 2
            sheet.contentItem.children[0].trailing[0].clicked()
            tryCompare(finished, "count", 1)
            const result = finished.signalArguments[0][0]
            compare(result.getUTCDate(), 5)
            // Hour 9 on either clock (the afternoon half when the 12-hour wheel stands at PM).
            verify(result.getUTCHours() === 9 || result.getUTCHours() === 21, result.toISOString())
            compare(result.getUTCMinutes(), 10)

            finished.clear()
            sheet.show(result, "UTC")
            tryCompare(sheet, "opened", true)
            sheet.contentItem.children[0].leading[0].clicked()
            tryCompare(finished, "count", 1)
            compare(finished.signalArguments[0][0], undefined)
        }
    }
}
