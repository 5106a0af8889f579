import QtQuick
import Corvanel.Design
import Corvanel.Clients

// A new link in full, the one time it is known: the address to select or copy, and what to do with it.
AdaptiveSheet {
    id: sheet
    property string title
    property string validity
    property string message
    property string link

    maxWidth: 480

    function show(title, validity, message, link) {
        sheet.title = title
        sheet.validity = validity
        sheet.message = message
        sheet.link = link
        open()
    }

    contentItem: Column { // qmllint disable deferred-property-id
        bottomPadding: 24
        SheetHeader {
            width: parent.width
            title: sheet.title
            subtitle: sheet.validity
            trailing: TextAction { label: "Done"; emphasized: true; onClicked: sheet.close() }
        }
        Rectangle {
            x: 16
            width: parent.width - 32
            height: linkText.implicitHeight
            radius: 12
            color: Theme.colors.fill
            TextEdit {
                id: linkText
                objectName: "oneTimeLink"
                width: parent.width
                padding: 12
                text: sheet.link
                readOnly: true
                selectByMouse: true
                wrapMode: TextEdit.WrapAnywhere
                font: Theme.text.footnote.font
                color: Theme.colors.ink
                selectionColor: Theme.colors.accent
                Accessible.name: "Link"
            }
        }
        Item { width: 1; height: 8 }
        StyledText {
            x: 16
            width: parent.width - 32
            text: sheet.message
            textStyle: Theme.text.footnote
            wrapMode: Text.Wrap
        }
        Item { width: 1; height: 16 }
        PillButton {
            objectName: "copyLink"
            x: 16
            width: parent.width - 32
            expand: true
            label: "Copy link"
            icon: "doc_on_doc"
            onClicked: LinkClipboard.copy(sheet.link)
        }
    }
}
