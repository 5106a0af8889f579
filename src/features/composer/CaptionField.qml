import QtQuick
import Corvanel.Design
import Corvanel.Composer

// The main caption: 6 to 16 lines, then it scrolls.
GrowingTextArea {
    id: root
    required property Composer composer

    function takeFocus() { field.forceActiveFocus() }

    text: composer.caption
    placeholderText: "What do you want to share?"
    minLines: 6
    maxLines: 16
    accessibleName: "Caption"
    onEdited: (text) => root.composer.caption = text
}
