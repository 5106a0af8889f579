import QtQuick

// The benchmark's second yardstick: the least any real window of ours draws. A bar, a hairline, a
// translucent strip, a rounded button and a few words of text in the system font, each drawn once, so
// that the graphics driver compiles the handful of shaders every such screen needs. Nothing of the
// program is in it.
Window {
    width: 1200
    height: 800
    visible: true
    title: "Basics"
    color: "#f7f7f8"

    Rectangle { width: 248; height: parent.height; color: "#efeff1" }
    Rectangle { x: 248; width: 1; height: parent.height; color: "#1f000000" }
    Rectangle { x: 249; width: parent.width - 249; height: 52; color: "#d9ffffff" }
    Rectangle {
        x: 16; y: 750; width: 216; height: 34; radius: 17
        color: "#1d6cf2"
        Text { anchors.centerIn: parent; text: "New post"; color: "white"; font.pixelSize: 14 }
    }
    Text { x: 265; y: 14; text: "Calendar"; font.pixelSize: 17; font.bold: true }
    Text { x: 16; y: 70; text: "All clients"; font.pixelSize: 14 }
}
