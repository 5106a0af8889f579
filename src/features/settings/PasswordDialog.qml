import QtQuick
import QtQuick.Controls
import Corvanel.Design

// "Change password" for a client login: the current and the new password, both hidden. The texts are
// cleared whenever the dialog closes.
Dialog {
    id: dialog
    // The texts on "Change"; a short new password is refused there with a notice.
    signal submitted(string current, string next)

    parent: Overlay.overlay
    modal: true
    width: Math.min(360, (parent ? parent.width : 360) - 48)
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    onOpened: current.forceActiveFocus()
    onClosed: {
        current.clear()
        next.clear()
    }

    // Built with the control rather than deferred: the dialog's functions name the fields by id.
    contentItem: Column { // qmllint disable deferred-property-id
        spacing: 12
        StyledText {
            width: parent.width
            text: "Change password"
            textStyle: Theme.text.headline
            horizontalAlignment: Text.AlignHCenter
            Accessible.role: Accessible.Heading
        }
        Column {
            width: parent.width
            spacing: 8
            TextField {
                id: current
                width: parent.width
                placeholderText: "Current password"
                echoMode: TextInput.Password
                passwordCharacter: "•"
                inputMethodHints: Qt.ImhSensitiveData | Qt.ImhNoPredictiveText
                Accessible.name: "Current password"
            }
            TextField {
                id: next
                width: parent.width
                placeholderText: "New password (12+ characters)"
                echoMode: TextInput.Password
                passwordCharacter: "•"
                inputMethodHints: Qt.ImhSensitiveData | Qt.ImhNoPredictiveText
                Accessible.name: "New password (12+ characters)"
                onAccepted: change.clicked()
            }
        }
        Row {
            anchors.right: parent.right
            TextAction {
                label: "Cancel"
                onClicked: dialog.close()
            }
            TextAction {
                id: change
                label: "Change"
                emphasized: true
                onClicked: {
                    dialog.submitted(current.text, next.text)
                    dialog.close()
                }
            }
        }
    }
}
