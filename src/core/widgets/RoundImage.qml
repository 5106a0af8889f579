import QtQuick
import Qt5Compat.GraphicalEffects
import Corvanel.Design

// A network picture cut to a circle, decoded at three times its size for sharp scaling. Only
// http and https addresses are loaded.
Item {
    id: root
    property string source
    readonly property int status: image.status
    // The software renderer has no shader effects: there the picture shows uncut.
    readonly property bool masked: GraphicsInfo.api !== GraphicsInfo.Software

    Image {
        id: image
        anchors.fill: parent
        source: DesignRules.safeImageUrl(root.source)
        sourceSize.width: Math.round(3 * root.width)
        sourceSize.height: Math.round(3 * root.height)
        fillMode: Image.PreserveAspectCrop
        asynchronous: true
        smooth: true
        mipmap: true
        visible: !root.masked
    }
    OpacityMask {
        anchors.fill: parent
        source: image
        visible: root.masked && image.status === Image.Ready
        maskSource: Rectangle {
            width: root.width
            height: root.height
            radius: width / 2
            antialiasing: true
        }
    }
}
