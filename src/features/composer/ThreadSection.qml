import QtQuick
import Corvanel.Design
import Corvanel.Composer

// The further parts of an X thread, each with its count against 280; shown when an X account is
// selected.
Column {
    id: root
    required property Composer composer

    visible: composer.threadVisible
    spacing: 8
    // A part added with the button takes the focus once it is there.
    property bool _focusAdded: false

    Repeater {
        model: root.composer.threadParts
        onItemAdded: (index, item) => {
            if (root._focusAdded && index === root.composer.threadParts.count - 1)
                item.takeFocus()
            root._focusAdded = false
        }
        delegate: Column {
            id: part
            required property int index
            required property string text
            required property string hint
            required property string count
            width: root.width
            spacing: 4
            function takeFocus() { partField.field.forceActiveFocus() }

            GrowingTextArea {
                id: partField
                width: parent.width
                text: part.text
                placeholderText: part.hint
                minLines: 2
                maxLines: 6
                trailingInset: 32
                accessibleName: part.hint
                onEdited: (text) => root.composer.setThreadPart(part.index, text)

                SmallIconButton {
                    anchors.right: parent.right
                    anchors.top: parent.top
                    anchors.margins: 4
                    icon: "minus_circle"
                    tooltip: "Remove part"
                    onTapped: root.composer.removeThreadPart(part.index)
                }
            }
            StyledText {
                text: part.count
                textStyle: Theme.text.footnote
            }
        }
    }

    PillButton {
        style: PillButton.Plain
        icon: "plus_bubble"
        label: root.composer.threadButtonLabel
        onClicked: {
            root._focusAdded = true
            root.composer.addThreadPart()
        }
    }
}
