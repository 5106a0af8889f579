import QtQuick
import QtQuick.Controls
import Corvanel.Design

// Asks for one text: a title, a field under it and "Cancel" / "OK". `answered` carries the field's
// text when "OK" (or Enter) was pressed; the caller trims it and does nothing with a blank one.
Dialog {
    id: dialog
    property string hint
    property bool email: false
    signal answered(string text)

    // Opens with `initial` in the field.
    function ask(initial: string) {
        field.text = initial
        open()
        field.forceActiveFocus()
    }

    parent: Overlay.overlay
    modal: true
    width: Math.min(340, (parent ? parent.width : 340) - 48)
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    onClosed: field.text = ""

    // Built with the control rather than deferred: the dialog's functions name the fields by id.
    contentItem: Column { // qmllint disable deferred-property-id
        spacing: 12
        StyledText {
            width: parent.width
            text: dialog.title
            textStyle: Theme.text.headline
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            Accessible.role: Accessible.Heading
        }
        TextField {
            id: field
            width: parent.width
            placeholderText: dialog.hint
            inputMethodHints: Qt.ImhNoPredictiveText | (dialog.email ? Qt.ImhEmailCharactersOnly : Qt.ImhNone)
            Accessible.name: dialog.hint
            onAccepted: ok.clicked()
        }
        Row {
            anchors.right: parent.right
            TextAction {
                label: "Cancel"
                onClicked: dialog.close()
            }
            TextAction {
                id: ok
                label: "OK"
                emphasized: true
                onClicked: {
                    const text = field.text
                    dialog.close()
                    dialog.answered(text)
                }
            }
        }
    }
}
