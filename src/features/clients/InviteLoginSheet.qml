import QtQuick
import QtQuick.Controls
import Corvanel.Design

// Asks for the name and e-mail of a person to invite. The texts are checked by the server, not here,
// and are forgotten whichever way the dialog closes.
AdaptiveSheet {
    id: sheet
    property string title
    signal invited(string name, string email)

    maxWidth: 400

    function start() {
        nameField.clear()
        emailField.clear()
        open()
    }
    function invite() {
        const name = nameField.text
        const email = emailField.text
        close()
        invited(name, email)
    }
    onOpened: nameField.forceActiveFocus()
    onClosed: {
        nameField.clear()
        emailField.clear()
    }

    contentItem: Column { // qmllint disable deferred-property-id
        bottomPadding: 20
        SheetHeader {
            width: parent.width
            title: sheet.title
            leading: TextAction { label: "Cancel"; onClicked: sheet.close() }
            trailing: TextAction { label: "Invite"; emphasized: true; onClicked: sheet.invite() }
        }
        TextField {
            id: nameField
            objectName: "inviteName"
            x: 16
            width: parent.width - 32
            placeholderText: "Name"
            Accessible.name: "Name"
            onAccepted: emailField.forceActiveFocus()
        }
        Item { width: 1; height: 8 }
        TextField {
            id: emailField
            objectName: "inviteEmail"
            x: 16
            width: parent.width - 32
            placeholderText: "Email"
            Accessible.name: "Email"
            inputMethodHints: Qt.ImhEmailCharactersOnly | Qt.ImhNoAutoUppercase | Qt.ImhNoPredictiveText
            onAccepted: sheet.invite()
        }
    }
}
