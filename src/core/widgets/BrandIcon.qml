import QtQuick
import Corvanel.Design

// The application's icon, the same in light and dark.
BrandIconPainter {
    property real size: 24
    implicitWidth: size
    implicitHeight: size
    Accessible.role: Accessible.Graphic
    Accessible.name: "Corvanel"
}
