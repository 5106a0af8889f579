import QtQuick
import Corvanel.Design

// A connected account's round avatar with its platform's glyph on a badge. A picture that fails
// to load leaves the plain circle.
Item {
    id: root
    property string handle
    property string platform
    property string avatarUrl
    property real size: 40

    implicitWidth: size
    implicitHeight: size
    Accessible.role: Accessible.Graphic
    Accessible.name: handle

    Rectangle {
        anchors.fill: parent
        radius: width / 2
        color: Theme.colors.fill
        antialiasing: true
    }
    AvatarPicture {
        anchors.fill: parent
        url: root.avatarUrl
    }
    Text {
        visible: root.avatarUrl === ""
        anchors.centerIn: parent
        text: DesignRules.accountInitial(root.handle)
        color: Theme.colors.ink
        font.family: Theme.text.body.family
        font.pixelSize: Math.max(1, Math.round(0.42 * root.size))
        font.weight: Font.DemiBold
    }
    Rectangle {
        readonly property real glyph: 0.42 * root.size
        width: glyph + 3
        height: width
        radius: width / 2
        x: root.size - width + 3
        y: root.size - height + 3
        color: Theme.colors.surface
        antialiasing: true
        PlatformGlyph {
            anchors.centerIn: parent
            size: parent.glyph
            width: size
            height: size
            platform: root.platform
            color: Theme.colors.ink
            Accessible.ignored: true
        }
    }
}
