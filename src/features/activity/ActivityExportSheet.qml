import QtQuick
import QtQuick.Controls
import Corvanel.Design
import Corvanel.Activity
import Corvanel.State

// The export sheet: a work log (PDF or CSV) or the sessions (CSV) over 7, 30 or 90 days, for the
// client selected when it opened. The server makes the file; it is saved where the person picks.
AdaptiveSheet {
    id: sheet
    maxWidth: 440

    onAboutToShow: exporter.open(AppState.selectedClient.valid ? AppState.selectedClient.id : "",
                                 AppState.selectedClient.valid ? AppState.selectedClient.name : "")

    ActivityExportModel {
        id: exporter
    }
    Connections {
        target: exporter.download
        function onFailed(message: string) { if (sheet.visible) Feedback.showNotice(message, true) }
    }
    SaveDialog {
        download: exporter.download
        title: "Export"
        onDone: sheet.close()
    }

    contentItem: Column {
        spacing: 0
        SheetHeader {
            width: parent.width
            title: "Export"
            subtitle: exporter.subtitle
            leading: TextAction {
                label: "Cancel"
                onClicked: sheet.close()
            }
        }
        Column {
            x: 16
            width: parent.width - 32
            topPadding: 8
            bottomPadding: 16
            spacing: 12
            Segmented {
                width: parent.width
                segments: [{ value: "activity", label: "Work log" }, { value: "sessions", label: "Sessions" }]
                value: exporter.kind
                onActivated: (value) => exporter.kind = value
            }
            Segmented {
                width: parent.width
                segments: [{ value: 7, label: "7 days" }, { value: 30, label: "30 days" }, { value: 90, label: "90 days" }]
                value: exporter.days
                onActivated: (value) => exporter.days = value
            }
            Segmented {
                width: parent.width
                segments: Array.from(exporter.formats, (f) => ({ value: f, label: f.toUpperCase() }))
                value: exporter.format
                onActivated: (value) => exporter.format = value
            }
            Item { width: 1; height: 8 }
            PillButton {
                width: parent.width
                expand: true
                label: "Export"
                loading: exporter.download.busy
                onClicked: exporter.start()
            }
        }
    }
}
