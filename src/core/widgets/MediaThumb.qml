import QtQuick
import QtQuick.Window
import Qt5Compat.GraphicalEffects
import Corvanel.Design

// The picture of an uploaded medium: its thumbnail (or, with `full`, the full-size file), with a
// play mark for videos, a film icon when there is nothing to show and a photo icon when loading
// fails. A picture that arrives late fades in; while a new one loads, the old one stays.
Item {
    id: root
    // Addresses of the stored files, as the API client gives them.
    property string thumbUrl
    property string fullUrl
    property string kind: "image"
    property real size: 64
    property real radius: 10
    property bool full: false
    property int fit: Image.PreserveAspectCrop

    readonly property string file: DesignRules.mediaFile(full, thumbUrl, fullUrl, kind)
    readonly property bool failed: incoming.status === Image.Error

    implicitWidth: size
    implicitHeight: size
    Accessible.role: Accessible.Graphic
    Accessible.name: kind === "video" ? "Video" : "Photo"

    Item {
        id: box
        anchors.fill: parent
        // Without shader effects (the software renderer) the corners stay square.
        layer.enabled: root.radius > 0 && GraphicsInfo.api !== GraphicsInfo.Software
        layer.effect: OpacityMask {
            maskSource: Rectangle {
                width: box.width
                height: box.height
                radius: root.radius
                antialiasing: true
            }
        }

        Rectangle {
            anchors.fill: parent
            color: Theme.colors.fill
        }

        // Loads the picture out of sight; `shown` takes it over once it is ready.
        Image {
            id: incoming
            property bool waited: false
            visible: false
            source: root.file !== "" ? DesignRules.safeImageUrl(root.file) : ""
            // A thumbnail is decoded at its size on screen; the full picture at its own.
            sourceSize: root.full ? undefined : Qt.size(Math.round(root.size * Screen.devicePixelRatio),
                                                        Math.round(root.size * Screen.devicePixelRatio))
            asynchronous: true
            onStatusChanged: {
                if (status === Image.Loading) {
                    waited = true
                } else if (status === Image.Ready) {
                    shown.source = source
                    if (waited) {
                        shown.opacity = 0
                        fadeIn.restart()
                    } else {
                        shown.opacity = 1
                    }
                    waited = false
                }
            }
        }
        Image {
            id: shown
            anchors.fill: parent
            visible: root.file !== "" && !root.failed
            sourceSize: incoming.sourceSize
            fillMode: root.fit
            asynchronous: false
            smooth: true
        }
        NumberAnimation {
            id: fadeIn
            target: shown
            property: "opacity"
            to: 1
            duration: Motion.of(Motion.standard)
        }

        Icon {
            visible: root.file === ""
            anchors.centerIn: parent
            name: "film"
            size: 0.4 * root.size
            color: Theme.colors.inkSecondary
        }
        Icon {
            visible: root.failed
            anchors.centerIn: parent
            name: "photo"
            size: 0.4 * root.size
            color: Theme.colors.inkTertiary
        }
        Icon {
            visible: root.kind === "video"
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            anchors.margins: 4
            name: "play_fill"
            size: 14
            color: "white"
            style: Text.Raised
            styleColor: Qt.rgba(0, 0, 0, 0.35)
        }
    }
}
