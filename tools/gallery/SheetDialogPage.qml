import QtQuick
import Corvanel.Design

// A sheet in a wide window: the centred dialog form.
PageDemo {
    id: page
    AdaptiveSheet {
        id: sheet
        maxWidth: 480
        SheetContent { onCancel: sheet.close(); onSave: sheet.done("saved") }
    }
    Component.onCompleted: sheet.open()
}
