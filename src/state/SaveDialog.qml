import QtQuick
import QtQuick.Dialogs
import Corvanel.State

// The native save dialog of a download: it opens once the file has arrived, in the documents folder
// with the suggested name, and writes the file where the person picks. `done` tells the caller
// whether the file was written; a write that fails is reported by the download's `failed`.
FileDialog {
    id: dialog
    required property FileDownload download
    signal done(bool saved)

    fileMode: FileDialog.SaveFile

    Connections {
        target: dialog.download
        function onReady(folder: url, suggestedFile: url) {
            // The folder first: Qt's own dialog, where the platform has none, takes a suggested name
            // only in the folder it shows.
            dialog.currentFolder = folder
            dialog.selectedFile = suggestedFile
            dialog.open()
        }
    }

    onAccepted: {
        const saved = download.save(selectedFile)
        download.finish()
        done(saved)
    }
    onRejected: {
        download.finish()
        done(false)
    }
}
