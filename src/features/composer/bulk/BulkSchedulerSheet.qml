import QtQuick
import Corvanel.Design
import Corvanel.Composer

// Many files into a client's queue at once, in the adaptive sheet (at most 640 wide, full height).
// `show(clientId)` opens it; every opening gets a fresh scheduler, which ends when the sheet closes
// (a run already started goes on to its end).
AdaptiveSheet {
    id: sheet
    maxWidth: 640
    fullHeight: true

    property string _clientId

    function show(clientId) {
        if (sheet.visible)
            return
        _clientId = clientId
        content.active = true
        sheet.open()
    }

    onClosed: {
        const view = content.item as BulkSchedulerView
        if (view)
            view.scheduler.close()
        content.active = false
    }

    // Built with the control rather than deferred: the code around it names parts inside by id.
    contentItem: Loader { // qmllint disable deferred-property-id
        id: content
        active: false
        sourceComponent: BulkSchedulerView {
            clientId: sheet._clientId
            // The list takes all the height the sheet may have, whatever its content.
            implicitHeight: sheet.maxHeight - sheet.topPadding - sheet.bottomPadding
            onCloseRequested: sheet.close()
        }
    }
}
