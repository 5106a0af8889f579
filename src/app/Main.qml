import QtQuick
import QtQuick.Controls
import Corvanel.Design

ApplicationWindow {
    width: 1200
    height: 800
    visible: true
    title: "Corvanel"
    color: Theme.colors.background

    FeedbackHost {}
}
