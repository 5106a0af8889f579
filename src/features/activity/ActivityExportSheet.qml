import QtQuick
import QtQuick.Controls
import QtQuick.Dialogs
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
        onReady: (folder, suggestedFile) => {
            // The folder first: Qt's own dialog, where the platform has none, takes a suggested name
            // only in the folder it shows.
            saveDialog.currentFolder = folder
            saveDialog.selectedFile = suggestedFile
            saveDialog.open()
        }
        onFailed: (message) => { if (sheet.visible) Feedback.showNotice(message, true) }
    }
    FileDialog {
        id: saveDialog
        fileMode: FileDialog.SaveFile
        title: "Export"
        onAccepted: {
            exporter.save(selectedFile)
            exporter.finish()
            sheet.close()
        }
        onRejected: {
            exporter.finish()
            sheet.close()
        }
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
                loading: exporter.busy
                onClicked: exporter.start()
            }
        }
    }
}
