import QtQuick

// Put into a window by the start-up benchmark (in the program through CORVANEL_E2E_DRIVER, in the
// empty window by hand): says on the console when the window's first frame is on screen.
QtObject {
    id: probe
    property var window
    property bool told: false

    property Connections frames: Connections {
        target: probe.window
        enabled: !probe.told
        function onFrameSwapped() {
            probe.told = true
            console.info("bench: first frame")
        }
    }
}
