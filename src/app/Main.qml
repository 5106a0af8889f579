import QtQuick
import QtQuick.Controls
import Corvanel.Design
import Corvanel.State
import Corvanel.Shell
import Corvanel.Auth

// The window: the sign-in page while signed out, else the shell; notices and confirmations above.
ApplicationWindow {
    id: window
    width: 1200
    height: 800
    minimumWidth: 360
    minimumHeight: 480
    visible: true
    title: "Corvanel"
    color: Theme.colors.background
    // Painted by an item as well as by the window, so that a picture of the window's items (the
    // screenshots) shows translucent bars and hairlines over the page colour the person sees.
    background: Rectangle { color: Theme.colors.background }

    readonly property bool onSignIn: AppState.router.location === "/signin"

    Loader {
        anchors.fill: parent
        sourceComponent: window.onSignIn ? signIn : shell
        focus: true
    }
    Component { id: signIn; AuthScreen {} }
    Component { id: shell; AppShell {} }

    FeedbackHost {}
}
