import QtQuick
import Corvanel.Design

// Sheets in narrow windows (under 700): the bottom sheet and the full-height sheet.
GalleryPage {
    title: "Sheets in a narrow window"

    Repeater {
        model: [{ caption: "BOTTOM SHEET  (420 wide)", full: false }, { caption: "FULL-HEIGHT SHEET  (420 wide)", full: true }]
        delegate: Specimen {
            id: specimen
            required property var modelData
            caption: modelData.caption
            Rectangle {
                id: frame
                width: 420
                height: 640
                radius: 14
                clip: true
                color: Theme.colors.background
                border.width: 0.5
                border.color: Theme.colors.hairline
                PageDemo { anchors.fill: parent }
                Rectangle { anchors.fill: parent; color: Qt.rgba(0, 0, 0, 71 / 255) }
                AdaptiveSheet {
                    id: sheet
                    parent: frame
                    modal: false
                    dim: false
                    closePolicy: AdaptiveSheet.NoAutoClose
                    fullHeight: specimen.modelData.full
                    SheetContent { onCancel: sheet.close() }
                }
                Component.onCompleted: sheet.open()
            }
        }
    }
}
