import QtQuick
import QtQuick.Templates as T
import Corvanel.Design

// Multi-line text: filled with `fill`, corners of 12, no outline at rest and a 1.5 ink outline with
// focus; the accent cursor and selection.
T.TextArea {
    id: control

    implicitWidth: implicitBackgroundWidth + leftInset + rightInset
                   || Math.max(contentWidth, placeholder.implicitWidth) + leftPadding + rightPadding
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                             contentHeight + topPadding + bottomPadding,
                             placeholder.implicitHeight + topPadding + bottomPadding)
    padding: 12
    color: Theme.colors.ink
    selectionColor: Theme.selection
    selectedTextColor: Theme.colors.ink
    placeholderTextColor: Theme.colors.inkSecondary
    wrapMode: TextEdit.Wrap
    font.family: Theme.text.body.family
    font.pixelSize: Theme.text.body.size
    font.weight: Theme.text.body.weight
    cursorDelegate: Rectangle {
        width: 2
        color: Theme.colors.accent
        visible: control.activeFocus && !control.readOnly && control.selectionStart === control.selectionEnd
        SequentialAnimation on opacity {
            running: control.activeFocus
            loops: Animation.Infinite
            NumberAnimation { to: 1; duration: 0 }
            PauseAnimation { duration: 500 }
            NumberAnimation { to: 0; duration: 0 }
            PauseAnimation { duration: 500 }
        }
    }

    Text {
        id: placeholder
        x: control.leftPadding
        y: control.topPadding
        width: control.width - (control.leftPadding + control.rightPadding)
        height: control.height - (control.topPadding + control.bottomPadding)
        text: control.placeholderText
        font: control.font
        color: control.placeholderTextColor
        wrapMode: Text.Wrap
        visible: !control.length && !control.preeditText
        renderType: control.renderType
    }

    background: Rectangle {
        implicitWidth: 200
        implicitHeight: 44
        radius: 12
        color: Theme.colors.fill
        border.width: control.activeFocus ? 1.5 : 0
        border.color: Theme.colors.ink
        opacity: control.enabled ? 1 : 0.5
    }
}
