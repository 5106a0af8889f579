import QtQuick
import Corvanel.Design

// The main caption: 6 to 16 lines, then it scrolls.
GrowingTextArea {
    id: root
    property var composer

    function takeFocus() { field.forceActiveFocus() }

    text: composer.caption
    placeholderText: "What do you want to share?"
    minLines: 6
    maxLines: 16
    accessibleName: "Caption"
    onEdited: (text) => root.composer.caption = text
}
