import QtQuick
import QtQuick.Controls
import Corvanel.Design
import Corvanel.Posts
import Corvanel.Composer

// The post's media as a row of square tiles, reordered by dragging a ready tile; uploads show their
// progress, failed ones a retry. Beside it the add tiles: files from disk and the client's library.
Item {
    id: root
    required property AttachmentStrip strip
    // Files and library items can be added (there is a client).
    required property bool canAdd
    signal addFiles()
    signal addFromLibrary()

    readonly property real step: 92 + 8
    // The drag in progress: the tile's index, and the index it would end up at.
    property int dragFrom: -1
    property int dragTo: -1

    implicitHeight: 118

    // Where a tile stands while another is dragged past it.
    function slotOf(index) {
        if (dragFrom < 0 || index === dragFrom)
            return index
        if (dragFrom < dragTo && index > dragFrom && index <= dragTo)
            return index - 1
        if (dragTo < dragFrom && index >= dragTo && index < dragFrom)
            return index + 1
        return index
    }

    Flickable {
        id: strip
        anchors.left: parent.left
        anchors.right: adders.left
        anchors.rightMargin: 8
        height: parent.height
        clip: true
        // Dragging belongs to the tiles; the strip scrolls by wheel and scroll bar.
        interactive: false
        contentWidth: tiles.count * root.step
        ScrollBar.horizontal: ScrollBar { policy: strip.contentWidth > strip.width ? ScrollBar.AlwaysOn : ScrollBar.AlwaysOff }
        WheelHandler {
            onWheel: (event) => {
                const delta = event.angleDelta.x !== 0 ? event.angleDelta.x : event.angleDelta.y
                strip.contentX = Math.max(0, Math.min(strip.contentWidth - strip.width, strip.contentX - delta))
            }
        }

        Repeater {
            id: tiles
            model: root.strip.attachments
            delegate: Item {
                id: tile
                required property int index
                required property string key
                // The row itself, for its "state" (a name Item already uses).
                required property var model
                readonly property string uploadState: model.state
                required property real progress
                required property string kind
                required property string storageKey
                required property string thumbKey
                required property bool showsCrop
                required property string cropLabel
                required property string cropAccessibleLabel
                readonly property bool ready: uploadState === "ready"
                readonly property bool dragged: drag.active

                width: 92
                height: root.height
                z: dragged ? 2 : 0
                x: dragged ? index * root.step + drag.translation.x : root.slotOf(index) * root.step
                Behavior on x {
                    enabled: !tile.dragged
                    NumberAnimation { duration: Motion.of(Motion.standard); easing: Motion.spring.easing }
                }

                Item {
                    id: box
                    width: 92
                    height: 92
                    scale: tile.dragged ? 1.06 : 1
                    Behavior on scale { NumberAnimation { duration: Motion.of(Motion.quick); easing: Motion.spring.easing } }

                    MediaThumb {
                        visible: tile.ready
                        anchors.fill: parent
                        size: 92
                        radius: 12
                        kind: tile.kind
                        thumbUrl: PostsUi.mediaUrl(tile.thumbKey)
                        fullUrl: PostsUi.mediaUrl(tile.storageKey)
                    }
                    Rectangle {
                        visible: !tile.ready
                        anchors.fill: parent
                        radius: 12
                        color: Theme.colors.fill
                        ProgressRing {
                            visible: tile.uploadState === "uploading"
                            anchors.centerIn: parent
                            size: 28
                            value: tile.progress
                        }
                        IconAction {
                            visible: tile.uploadState === "failed"
                            anchors.centerIn: parent
                            icon: "arrow_clockwise"
                            tooltip: "Retry upload"
                            onClicked: root.strip.retry(tile.index)
                        }
                    }

                    DragHandler {
                        id: drag
                        enabled: tile.ready
                        target: null
                        yAxis.enabled: false
                        onActiveChanged: {
                            if (active) {
                                root.dragFrom = tile.index
                                root.dragTo = tile.index
                            } else {
                                const from = root.dragFrom
                                const to = root.dragTo
                                root.dragFrom = -1
                                root.dragTo = -1
                                if (from !== to)
                                    root.strip.move(from, to)
                            }
                        }
                        onTranslationChanged: {
                            if (active)
                                root.dragTo = Math.max(0, Math.min(tiles.count - 1,
                                                                   Math.round(tile.index + translation.x / root.step)))
                        }
                    }

                    // Remove: cancels an upload that is still running.
                    Pressable {
                        anchors.top: parent.top
                        anchors.right: parent.right
                        anchors.margins: 4
                        width: 20
                        height: 20
                        radius: 10
                        pressedScale: 0.9
                        semanticLabel: "Remove"
                        onTapped: root.strip.remove(tile.index)
                        Rectangle {
                            anchors.fill: parent
                            radius: 10
                            color: Qt.rgba(0, 0, 0, 0.54)
                        }
                        Icon {
                            anchors.centerIn: parent
                            name: "xmark"
                            size: 12
                            color: "white"
                        }
                    }
                }

                Pressable {
                    visible: tile.showsCrop
                    anchors.top: box.bottom
                    anchors.topMargin: 4
                    anchors.horizontalCenter: box.horizontalCenter
                    width: crop.implicitWidth + 8
                    height: crop.implicitHeight + 4
                    radius: 6
                    semanticLabel: tile.cropAccessibleLabel
                    onTapped: root.strip.cycleCrop(tile.index)
                    StyledText {
                        id: crop
                        anchors.centerIn: parent
                        text: tile.cropLabel
                        textStyle: Theme.text.caption
                        color: Theme.colors.accent
                        Accessible.ignored: true
                    }
                }
            }
        }
    }

    Column {
        id: adders
        anchors.right: parent.right
        spacing: 8
        AddTile {
            icon: "plus"
            label: "Add"
            enabled: root.canAdd
            semanticLabel: "Add photos or videos"
            onTapped: root.addFiles()
        }
        AddTile {
            small: true
            icon: "photo_on_rectangle"
            label: "Library"
            enabled: root.canAdd
            semanticLabel: "Choose from library"
            onTapped: root.addFromLibrary()
        }
    }
}
