import QtQuick
import QtQuick.Controls
import QtQuick.Window
import Corvanel.Design
import Corvanel.Composer

// The composer's content for one opening: header, the scrolling sections, the footer and the
// success overlay, all shown from one Composer. Made afresh for every opening of the sheet.
Item {
    id: root
    // The inputs of this opening: a Post to edit and a time for a new post (each null when absent).
    property var at: null
    property var editing: null
    // The width of the window, for the caption's focus rule.
    property real windowWidth: 0
    readonly property alias composer: sheetState
    // The sheet should close: after "Cancel", or once a submission has shown its success.
    signal closeRequested()

    // The sheet is going (however it was closed): the unsent post is kept, the user is told so, and
    // the state stops.
    function finish() {
        if (!sheetState.done) {
            const notice = sheetState.closeNotice()
            if (notice !== "")
                Feedback.showNotice(notice, false)
        }
        sheetState.close()
    }

    Composer {
        id: sheetState
        at: root.at
        editing: root.editing
        onNotice: (message, error) => Feedback.showNotice(message, error)
        onCloseRequested: root.closeRequested()
        onTimeSheetRequested: timeSheet.show(sheetState.timeSheetInitial, sheetState.zone)
    }

    // A sheet or dialog of the composer's own is open above it.
    readonly property bool covered: clientPicker.visible || timeSheet.visible || library.visible || fileDialog.visible

    // Does what the footer button does, when the button could be pressed and nothing covers it.
    Shortcut {
        sequences: ["Ctrl+Return", "Ctrl+Enter", "Meta+Return", "Meta+Enter"]
        context: Qt.WindowShortcut
        enabled: root.visible && sheetState.primaryActionEnabled && !root.covered
        onActivated: sheetState.submit(false)
    }

    SheetHeader {
        id: header
        width: parent.width
        title: sheetState.title
        leading: TextAction {
            label: "Cancel"
            onClicked: root.closeRequested()
        }
        trailing: TextAction {
            label: "Draft"
            enabled: sheetState.draftEnabled
            onClicked: sheetState.submit(true)
        }
    }

    Flickable {
        id: list
        anchors.top: header.bottom
        anchors.bottom: footer.top
        width: parent.width
        contentHeight: sections.implicitHeight + 32
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}

        Column {
            id: sections
            x: 16
            y: 8
            width: list.width - 32
            spacing: 16

            ClientRow {
                width: parent.width
                composer: sheetState
                onChangeClient: clientPicker.open()
            }
            AccountChips {
                width: parent.width
                visible: sheetState.hasClient
                chips: sheetState.accountChips
                emptyText: sheetState.noAccountsText
                onToggled: (key) => sheetState.toggleAccount(key)
            }
            Column {
                width: parent.width
                spacing: 8
                CaptionField {
                    id: caption
                    width: parent.width
                    composer: sheetState
                }
                Counters {
                    width: parent.width
                    composer: sheetState
                }
            }
            MediaStrip {
                width: parent.width
                strip: sheetState.media
                canAdd: sheetState.hasClient
                onAddFiles: fileDialog.open()
                onAddFromLibrary: library.show(sheetState.clientId)
            }
            OverridesSection {
                width: parent.width
                composer: sheetState
            }
            ThreadSection {
                width: parent.width
                composer: sheetState
            }
            WhenSection {
                width: parent.width
                composer: sheetState
            }
            PreviewSection {
                width: parent.width
                composer: sheetState
            }
        }
    }

    // A field that takes the focus scrolls into view (keyboard users, and thread parts added below).
    Connections {
        target: root.Window.window
        function onActiveFocusItemChanged() { root.reveal(root.Window.activeFocusItem) }
    }
    function reveal(item) {
        let inside = item
        while (inside && inside !== sections)
            inside = inside.parent
        if (!inside)
            return
        const top = item.mapToItem(sections, 0, 0).y + sections.y
        const height = Math.min(item.height, list.height / 2)
        if (top < list.contentY)
            list.contentY = Math.max(0, top - 16)
        else if (top + height > list.contentY + list.height)
            list.contentY = Math.min(list.contentHeight - list.height, top + height - list.height + 16)
    }

    ComposerFooter {
        id: footer
        anchors.bottom: parent.bottom
        width: parent.width
        composer: sheetState
    }

    // The success overlay: the post is on its way; the sheet closes shortly.
    Rectangle {
        anchors.fill: parent
        visible: sheetState.done
        color: Qt.rgba(Theme.colors.elevated.r, Theme.colors.elevated.g, Theme.colors.elevated.b, 0.85)
        // Holds the pointer so that nothing underneath is pressed meanwhile.
        MouseArea { anchors.fill: parent; hoverEnabled: true }

        Column {
            anchors.centerIn: parent
            spacing: 12
            Loader {
                anchors.horizontalCenter: parent.horizontalCenter
                active: sheetState.done
                sourceComponent: AnimatedCheckmark {}
            }
            StyledText {
                anchors.horizontalCenter: parent.horizontalCenter
                text: sheetState.doneWord
                textStyle: Theme.text.headline
                Accessible.role: Accessible.AlertMessage
            }
        }
    }

    ClientPicker {
        id: clientPicker
        onFinished: (clientId) => { if (clientId) sheetState.chooseClient(clientId) }
    }
    DateTimeSheet {
        id: timeSheet
        onFinished: (instant) => { if (instant) sheetState.pickTime(instant) }
    }
    MediaLibrarySheet {
        id: library
        onFinished: (items) => { if (items) sheetState.addLibraryItems(items) }
    }
    MediaFileDialog {
        id: fileDialog
        onChosen: (files) => sheetState.addFiles(files)
    }

    // The sheet is in place: a new post on a wide window starts in the caption.
    function shown() {
        if (sheetState.captionTakesFocus(root.windowWidth))
            caption.takeFocus()
    }
}
