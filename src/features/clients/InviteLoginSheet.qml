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
        topPadding: 22
        StyledText {
            x: 20
            width: parent.width - 40
            bottomPadding: 16
            text: sheet.title
            textStyle: Theme.text.headline
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            Accessible.role: Accessible.Heading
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
        Item {
            width: parent.width
            height: 60
            Row {
                anchors.right: parent.right
                anchors.rightMargin: 8
                anchors.verticalCenter: parent.verticalCenter
                spacing: 4
                TextAction { label: "Cancel"; onClicked: sheet.close() }
                TextAction { label: "Invite"; emphasized: true; onClicked: sheet.invite() }
            }
        }
    }
}
