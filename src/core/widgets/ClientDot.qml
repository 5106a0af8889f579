import QtQuick

// A client's colour as a small filled circle.
Rectangle {
    property real size: 10
    width: size
    height: size
    radius: size / 2
    antialiasing: true
    Accessible.ignored: true
}
