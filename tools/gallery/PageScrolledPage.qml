import QtQuick

// The same page scrolled so that the large title has folded into the bar.
PageDemo {
    id: page
    Timer {
        interval: 50
        running: true
        onTriggered: page.flickable.contentY = page.flickable.originY + 300
    }
}
