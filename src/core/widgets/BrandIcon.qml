import QtQuick

// The application's icon: three bars and a dot on a dark rounded square, the same in light and dark.
// Made of rectangles, so that it draws with the shaders the rest of the window already uses.
Rectangle {
    id: icon
    property real size: 24
    readonly property real barHeight: 0.085 * size

    width: size
    height: size
    radius: 0.235 * size
    gradient: Gradient {
        GradientStop { position: 0; color: "#34302A" }
        GradientStop { position: 1; color: "#16140F" }
    }
    Accessible.role: Accessible.Graphic
    Accessible.name: "Corvanel"

    // A bar centred at `centre` of the height, from `from` to `to` of the width.
    component Bar: Rectangle {
        required property real centre
        required property real from
        required property real to
        x: from * icon.size
        y: centre * icon.size - icon.barHeight / 2
        width: (to - from) * icon.size
        height: icon.barHeight
        radius: icon.barHeight / 2
    }
    Bar { centre: 0.31; from: 0.30; to: 0.81; color: "#8C867C" }
    Bar { centre: 0.50; from: 0.19; to: 0.81; color: "#FF5A36" }
    Bar { centre: 0.69; from: 0.30; to: 0.66; color: "#B38C867C" }
    Rectangle {
        width: 0.136 * icon.size
        height: width
        radius: width / 2
        x: (0.19 + 0.017) * icon.size - width / 2
        y: 0.5 * icon.size - width / 2
        color: "#FF5A36"
    }
}
