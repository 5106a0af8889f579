import QtQuick
import QtQuick.Dialogs

// The platform's dialog for picking several photos and videos at once. `chosen` gets the files'
// URLs; closing it without a choice gives nothing.
FileDialog {
    id: dialog
    signal chosen(var files)

    title: "Add photos or videos"
    fileMode: FileDialog.OpenFiles
    // Some platforms match the patterns with case, so both spellings are listed.
    nameFilters: ["Photos and videos (*.jpg *.jpeg *.png *.webp *.mp4 *.mov *.JPG *.JPEG *.PNG *.WEBP *.MP4 *.MOV)"]
    onAccepted: if (selectedFiles.length > 0) chosen(selectedFiles)
}
