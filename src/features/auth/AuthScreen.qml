import QtQuick
import QtQuick.Controls
import Corvanel.Design
import Corvanel.Clients
import Corvanel.Auth

// The sign-in page: choose the server, sign in (or create the owner's password on a new server, or
// go through the browser) and wait for the browser. What each step shows comes from the controller.
Rectangle {
    id: screen
    color: Theme.colors.background

    AuthController { id: auth }

    // The password form starts in its first field: the e-mail, or the password on a new server.
    function focusFirstField() {
        if (auth.step !== AuthController.Password || auth.showsClerkButton)
            return
        if (auth.showsEmailField)
            emailField.forceActiveFocus()
        else
            passwordField.forceActiveFocus()
    }

    // An address that looks complete is checked once the page is on screen.
    Timer { running: true; interval: 0; onTriggered: auth.shown() }
    // A new step's first field takes the focus once the step is laid out.
    Timer { id: focusAfterStep; interval: 0; onTriggered: screen.focusFirstField() }

    Flickable {
        id: scroller
        anchors.fill: parent
        contentWidth: width
        contentHeight: Math.max(height, column.implicitHeight + 96)
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}

        Column {
            id: column
            width: Math.min(400, scroller.width - 48)
            x: (scroller.width - width) / 2 + slide * width
            y: Math.max(48, (scroller.height - implicitHeight) / 2)
            spacing: 0
            // The column of a new step fades in while it slides in from the right.
            property real slide: 0
            Connections {
                target: auth
                function onStepChanged() {
                    stepChange.restart()
                    focusAfterStep.restart()
                }
            }
            ParallelAnimation {
                id: stepChange
                NumberAnimation { target: column; property: "opacity"; from: 0; to: 1; duration: Motion.of(Motion.standard); easing: Motion.easeOut }
                NumberAnimation { target: column; property: "slide"; from: 0.06; to: 0; duration: Motion.of(Motion.standard); easing: Motion.spring.easing }
            }

            BrandIcon { anchors.horizontalCenter: parent.horizontalCenter; size: 64 }
            Item { width: 1; height: 20 }
            StyledText {
                width: parent.width
                text: auth.title
                textStyle: Theme.text.title1
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap
                Accessible.role: Accessible.Heading
            }
            Item { width: 1; height: 6 }
            StyledText {
                width: parent.width
                text: auth.subtitle
                color: Theme.colors.inkSecondary
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
            }
            Item { width: 1; height: 24 }

            // Step: the server.
            TextField {
                id: serverField
                visible: auth.step === AuthController.Server
                width: parent.width
                leftPadding: 40
                text: auth.server
                placeholderText: auth.exampleServer
                inputMethodHints: Qt.ImhUrlCharactersOnly | Qt.ImhNoPredictiveText | Qt.ImhNoAutoUppercase
                Accessible.name: "Server address"
                focus: visible
                onTextChanged: if (text !== auth.server) auth.server = text
                onAccepted: auth.checkServer()
                // The check shows the address as it will be used ("https://" added).
                Connections {
                    target: auth
                    function onServerChanged() { if (serverField.text !== auth.server) serverField.text = auth.server }
                }
                Icon {
                    x: 12
                    anchors.verticalCenter: parent.verticalCenter
                    name: "globe"
                    color: Theme.colors.inkSecondary
                }
            }

            // Step: the password (or the browser).
            PillButton {
                visible: auth.showsClerkButton
                width: parent.width
                expand: true
                label: "Continue with email or Google"
                loading: auth.busy
                onClicked: auth.startBrowserSignIn()
            }
            Column {
                visible: auth.step === AuthController.Password && !auth.showsClerkButton
                width: parent.width
                spacing: 10
                TextField {
                    id: emailField
                    visible: auth.showsEmailField
                    width: parent.width
                    placeholderText: "Email"
                    inputMethodHints: Qt.ImhEmailCharactersOnly | Qt.ImhNoAutoUppercase
                    Accessible.name: "Email"
                    onTextChanged: auth.email = text
                    onAccepted: passwordField.forceActiveFocus()
                    KeyNavigation.tab: passwordField
                }
                StyledText {
                    visible: auth.showsEmailField
                    width: parent.width
                    leftPadding: 4
                    text: "Account owner? Leave the email empty."
                    textStyle: Theme.text.footnote
                    color: Theme.colors.inkSecondary
                    wrapMode: Text.WordWrap
                }
                TextField {
                    id: passwordField
                    width: parent.width
                    placeholderText: "Password"
                    echoMode: TextInput.Password
                    Accessible.name: "Password"
                    onTextChanged: auth.password = text
                    onAccepted: auth.setupRequired ? confirmField.forceActiveFocus() : auth.signIn()
                    KeyNavigation.tab: auth.showsConfirmField ? confirmField : null
                }
                TextField {
                    id: confirmField
                    visible: auth.showsConfirmField
                    width: parent.width
                    placeholderText: "Confirm password"
                    echoMode: TextInput.Password
                    Accessible.name: "Confirm password"
                    onTextChanged: auth.confirmPassword = text
                    onAccepted: auth.signIn()
                }
                Pressable {
                    visible: auth.showsTimezoneRow
                    width: parent.width
                    height: 44
                    hoverHighlight: true
                    semanticLabel: auth.timezoneText + ". Change"
                    activeFocusOnTab: true
                    onTapped: zonePicker.pick()
                    Keys.onReturnPressed: zonePicker.pick()
                    Rectangle {
                        anchors.fill: parent
                        radius: 12
                        color: Theme.colors.fill
                        border.width: parent.activeFocus ? 2 : 0
                        border.color: Theme.focus
                    }
                    StyledText {
                        x: 12
                        width: parent.width - changeLabel.width - 36
                        anchors.verticalCenter: parent.verticalCenter
                        text: auth.timezoneText
                        elide: Text.ElideRight
                    }
                    StyledText {
                        id: changeLabel
                        anchors.right: parent.right
                        anchors.rightMargin: 12
                        anchors.verticalCenter: parent.verticalCenter
                        text: "Change"
                        color: Theme.colors.accent
                    }
                }
            }

            // Step: waiting for the browser.
            Column {
                visible: auth.step === AuthController.Waiting
                width: parent.width
                spacing: 14
                Rectangle {
                    width: parent.width
                    height: codeColumn.implicitHeight + 36
                    radius: 16
                    color: Theme.colors.surface
                    border.width: Theme.hairlineWidth
                    border.color: Theme.colors.hairline
                    Column {
                        id: codeColumn
                        anchors.centerIn: parent
                        width: parent.width - 36
                        spacing: 8
                        StyledText {
                            width: parent.width
                            text: "Your code"
                            textStyle: Theme.text.footnote
                            color: Theme.colors.inkSecondary
                            horizontalAlignment: Text.AlignHCenter
                            Accessible.ignored: true
                        }
                        Text {
                            width: parent.width
                            text: auth.handoffCode
                            font.family: "IBM Plex Mono"
                            font.pixelSize: 28
                            font.weight: Font.DemiBold
                            font.letterSpacing: 6
                            color: Theme.colors.ink
                            horizontalAlignment: Text.AlignHCenter
                            Accessible.role: Accessible.StaticText
                            Accessible.name: auth.handoffCodeAccessibleName
                        }
                        StyledText {
                            width: parent.width
                            text: "Finish signing in in the window that opened. Check it shows this same code."
                            textStyle: Theme.text.footnote
                            color: Theme.colors.inkSecondary
                            horizontalAlignment: Text.AlignHCenter
                            wrapMode: Text.WordWrap
                        }
                    }
                }
                Row {
                    anchors.horizontalCenter: parent.horizontalCenter
                    spacing: 8
                    Spinner { anchors.verticalCenter: parent.verticalCenter; size: 14; running: parent.visible }
                    StyledText {
                        text: "Waiting for you to sign in"
                        textStyle: Theme.text.footnote
                        color: Theme.colors.inkSecondary
                    }
                }
                PillButton {
                    width: parent.width
                    expand: true
                    style: PillButton.Tinted
                    label: "Open the sign-in page again"
                    onClicked: auth.openSignInPageAgain()
                }
                PillButton {
                    anchors.horizontalCenter: parent.horizontalCenter
                    style: PillButton.Plain
                    label: "Cancel"
                    onClicked: auth.cancelWaiting()
                }
            }

            // The message line, growing into place.
            Item {
                width: parent.width
                height: auth.message !== "" ? messageText.implicitHeight + 16 : 0
                clip: true
                Behavior on height { NumberAnimation { duration: Motion.of(Motion.standard); easing: Motion.spring.easing } }
                StyledText {
                    id: messageText
                    y: 8
                    width: parent.width
                    text: auth.message
                    color: Theme.colors.danger
                    textStyle: Theme.text.subhead
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.WordWrap
                    Accessible.role: Accessible.AlertMessage
                    Accessible.name: text
                }
            }
            Item { width: 1; height: 16 }
            PillButton {
                visible: auth.showsMainButton
                width: parent.width
                expand: true
                label: auth.mainButtonText
                loading: auth.busy
                onClicked: auth.submit()
            }
            Item { width: 1; height: 8 }
            PillButton {
                visible: auth.switchButtonText !== ""
                anchors.horizontalCenter: parent.horizontalCenter
                style: PillButton.Plain
                label: auth.switchButtonText
                onClicked: auth.switchSignInWay()
            }
            PillButton {
                visible: auth.step === AuthController.Password
                anchors.horizontalCenter: parent.horizontalCenter
                style: PillButton.Plain
                label: "Use a different server"
                onClicked: auth.useDifferentServer()
            }
            Item { width: 1; height: 28 }
            // Centred; on a column too narrow for one line the links wrap instead of running out of it.
            Flow {
                id: legal
                width: Math.min(parent.width, oneLineWidth)
                anchors.horizontalCenter: parent.horizontalCenter
                spacing: 16
                readonly property real oneLineWidth: {
                    let sum = -spacing
                    for (let i = 0; i < links.count; ++i)
                        sum += links.itemAt(i) ? links.itemAt(i).implicitWidth + spacing : 0
                    return Math.max(0, sum)
                }
                Repeater {
                    id: links
                    model: [
                        { label: auth.websiteHost, url: auth.websiteUrl },
                        { label: "Privacy", url: auth.privacyUrl },
                        { label: "Terms", url: auth.termsUrl },
                    ]
                    delegate: TextAction {
                        required property var modelData
                        height: 32
                        label: modelData.label
                        onClicked: Qt.openUrlExternally(modelData.url)
                    }
                }
            }
        }
    }

    ZonePicker {
        id: zonePicker
        function pick() {
            currentZone = auth.timezone
            open()
        }
        onFinished: (zone) => { if (zone) auth.timezone = zone }
    }
}
