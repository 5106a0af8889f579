import QtQuick
import Corvanel.Design

// The mark of a social platform ("instagram", "x"; a ring for anything else).
PlatformGlyphPainter {
    property real size: 16
    implicitWidth: size
    implicitHeight: size
    color: Theme.colors.ink
    Accessible.role: Accessible.Graphic
    Accessible.name: DesignRules.platformLabel(platform)
}
