import QtQuick
import Corvanel.State

// Put into the program's window by the start-up benchmark: says on the console when a full sync
// starts and when it ends. The program may have started its sync before the window (and this probe)
// was made.
QtObject {
    property var window

    Component.onCompleted: if (AppState.repository.syncing) console.info("bench: sync started")

    property Connections syncs: Connections {
        target: AppState.repository
        function onSyncingChanged() { console.info(AppState.repository.syncing ? "bench: sync started" : "bench: sync done") }
    }
}
