import QtQuick
import QtQuick.Controls
import Corvanel.Design
import Corvanel.State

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

    // Named by address rather than by type, so that only the page on screen and what it uses are
    // compiled while the window starts: signed in, nothing of the sign-in page is loaded.
    Loader {
        // Sized by the window rather than anchored to its content item, which has no size until the
        // window is on screen: the page is made at the window's size, not at nothing and then again.
        width: window.width
        height: window.height
        source: window.onSignIn ? "Auth/AuthScreen.qml" : "Shell/AppShell.qml"
        focus: true
    }

    FeedbackHost {}
}
