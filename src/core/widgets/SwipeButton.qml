import QtQuick

// One action behind a swiping row: its label, icon, background colour and what it does.
QtObject {
    property string label
    property string icon
    property color color
    signal tapped()
}
