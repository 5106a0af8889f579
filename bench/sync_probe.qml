import QtQuick
import Corvanel.State

// Put into the program's window by the start-up benchmark: says on the console when a full sync
// starts and when it ends.
QtObject {
    property var window

    property Connections syncs: Connections {
        target: AppState.repository
        function onSyncingChanged() { console.info(AppState.repository.syncing ? "bench: sync started" : "bench: sync done") }
    }
}
