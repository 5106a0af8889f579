import QtQuick
import QtQuick.Controls
import Corvanel.Design

// The toolkit's own parts in our style: text fields, a switch, a tooltip and a popup menu.
GalleryPage {
    id: page
    title: "Toolkit parts"
    hoverTarget: tipped

    Specimen {
        caption: "TEXT FIELDS  (empty · filled · focused · multi-line)"
        Column {
            spacing: 12
            width: 360
            TextField { width: parent.width; placeholderText: "Search posts" }
            TextField { width: parent.width; text: "Northwind Bakery" }
            TextField { id: focused; width: parent.width; text: "Spring menu launch"; Component.onCompleted: { forceActiveFocus(); selectAll() } }
            TextArea { width: parent.width; height: 96; placeholderText: "Write a caption…" }
        }
    }

    Specimen {
        caption: "SWITCHES AND TOOLTIP"
        Row {
            spacing: 16
            Switch { checked: true }
            Switch { checked: false }
            Switch { checked: true; enabled: false }
            IconAction { id: tipped; icon: "trash"; tooltip: "Delete post"; anchors.verticalCenter: parent.verticalCenter }
        }
    }

    Specimen {
        caption: "POPUP MENU"
        Item {
            id: anchor
            width: 240
            height: 200
            Menu {
                id: menu
                closePolicy: Popup.NoAutoClose
                MenuItem { text: "Open"; icon.name: "arrow_up_right" }
                MenuItem { text: "Duplicate"; icon.name: "doc_on_doc" }
                MenuItem { text: "Move to drafts"; icon.name: "pencil" }
                MenuSeparator {}
                MenuItem { text: "Delete"; icon.name: "trash"; icon.color: Theme.colors.danger }
            }
            Component.onCompleted: menu.popup(anchor, 0, 0)
        }
    }
}
