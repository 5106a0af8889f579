import QtQuick
import QtQuick.Controls
import Corvanel.Design
import Corvanel.Composer

// The composer in the adaptive sheet, at most 760 wide and of the full height. `show(at, editing)`
// opens it for a new post (optionally at a time) or to edit a post; every opening gets a fresh
// composer, which ends when the sheet closes.
AdaptiveSheet {
    id: sheet
    maxWidth: 760
    fullHeight: true

    // The composer of the opening on screen; null while closed.
    readonly property Composer composer: sheet.view ? sheet.view.composer : null
    readonly property ComposerView view: content.item as ComposerView

    property var _at: null
    property var _editing: null

    function show(at, editing) {
        if (sheet.visible)
            return
        _at = at === undefined ? null : at
        _editing = editing === undefined ? null : editing
        content.active = true
        sheet.open()
    }

    onOpened: if (sheet.view) sheet.view.shown()
    onClosed: {
        if (sheet.view)
            sheet.view.finish()
        content.active = false
    }

    // Built with the control rather than deferred: the code around it names parts inside by id.
    contentItem: Loader { // qmllint disable deferred-property-id
        id: content
        active: false
        sourceComponent: ComposerView {
            at: sheet._at
            editing: sheet._editing
            windowWidth: sheet.windowWidth
            // The composer takes all the height the sheet may have, whatever its content.
            implicitHeight: sheet.maxHeight - sheet.topPadding - sheet.bottomPadding
            onCloseRequested: sheet.close()
        }
    }
}
