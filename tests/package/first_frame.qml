import QtQuick

// Put into the installed program's window by the package test: says when the first frame is drawn,
// then closes the program.
QtObject {
    id: probe
    property var window

    property Connections frames: Connections {
        target: probe.window
        function onFrameSwapped() {
            console.info("package: first frame")
            Qt.quit()
        }
    }
}
