import QtQuick
import Corvanel.Design

// A client's round avatar: the picture, else the initials; with the client's colour dot on a small
// badge. `allClients` shows the grid that stands for every client.
Item {
    id: root
    property bool allClients: false
    property string name
    property string initials
    property color dotColor: "transparent"
    property string avatarUrl
    property real size: 40
    // With a tag, the avatar flies between pages that show the same tag.
    property string heroTag

    HeroFlight.key: heroTag

    implicitWidth: size
    implicitHeight: size
    Accessible.role: Accessible.Graphic
    Accessible.name: allClients ? "All clients" : name

    Rectangle {
        anchors.fill: parent
        radius: width / 2
        color: Theme.colors.fill
        antialiasing: true
    }
    Icon {
        visible: root.allClients
        anchors.centerIn: parent
        name: "square_grid_2x2"
        size: 0.5 * root.size
        color: Theme.colors.ink
    }
    AvatarPicture {
        anchors.fill: parent
        url: root.allClients ? "" : root.avatarUrl
    }
    Text {
        visible: !root.allClients && root.avatarUrl === ""
        anchors.centerIn: parent
        text: root.initials
        color: Theme.colors.ink
        font.family: Theme.text.body.family
        font.pixelSize: Math.max(1, Math.round(0.38 * root.size))
        font.weight: Font.DemiBold
        font.letterSpacing: 0.2
    }

    // The badge: the client's dot on a surface-coloured ring, 1 outside the circle's corner.
    Rectangle {
        visible: !root.allClients
        readonly property real dot: DesignRules.clientDotSize(root.size)
        width: dot + 3
        height: width
        radius: width / 2
        x: root.size - width + 1
        y: root.size - height + 1
        color: Theme.colors.surface
        antialiasing: true
        ClientDot {
            anchors.centerIn: parent
            size: parent.dot
            color: root.dotColor
        }
    }
}
