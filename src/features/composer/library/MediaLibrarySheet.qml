import QtQuick
import QtQuick.Controls
import Corvanel.Design
import Corvanel.Posts
import Corvanel.Composer

// The media already uploaded for a client, to pick from in order. `show(clientId)` opens it;
// `finished` carries the picked items (server item maps, in the order picked) after "Add", or
// undefined after Cancel or a dismiss.
AdaptiveSheet {
    id: sheet
    maxWidth: 720
    fullHeight: true

    function show(clientId) {
        library.open(clientId)
        sheet.open()
    }

    MediaLibraryModel {
        id: library
    }

    // Built with the control rather than deferred: the code around it names parts inside by id.
    contentItem: Item { // qmllint disable deferred-property-id
        // The library takes all the height the sheet may have.
        implicitHeight: sheet.maxHeight - sheet.topPadding - sheet.bottomPadding

        SheetHeader {
            id: header
            width: parent.width
            title: "Library"
            subtitle: library.subtitle
            leading: TextAction {
                label: "Cancel"
                onClicked: sheet.close()
            }
            trailing: TextAction {
                label: "Add"
                emphasized: true
                enabled: library.selectedCount > 0
                onClicked: sheet.done(library.selectedItems())
            }
        }

        Item {
            id: body
            anchors.top: header.bottom
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            readonly property int columns: Math.max(1, Math.ceil((width + 2) / 142))
            readonly property real cell: (width - 2 * (columns - 1)) / columns

            EmptyState {
                anchors.fill: parent
                visible: library.error !== ""
                icon: "wifi_slash"
                title: "Can't load the library"
                message: library.error
                actionLabel: "Try again"
                onAction: library.reload()
            }

            Grid {
                visible: library.loading
                width: parent.width
                columns: 4
                spacing: 2
                Repeater {
                    model: 12
                    Skeleton {
                        width: (body.width - 6) / 4
                        height: width
                        radius: 0
                    }
                }
            }

            EmptyState {
                anchors.fill: parent
                visible: library.empty
                icon: "photo_on_rectangle"
                title: "No media yet"
                message: "Photos and videos you upload for this client appear here."
            }

            GridView {
                id: grid
                anchors.fill: parent
                visible: count > 0
                clip: true
                model: library
                cellWidth: body.cell + 2
                cellHeight: body.cell + 2
                boundsBehavior: Flickable.StopAtBounds
                ScrollBar.vertical: ScrollBar {}

                delegate: Pressable {
                    id: tile
                    required property int index
                    required property string kind
                    required property string thumbKey
                    required property string storageKey
                    required property int number
                    required property bool selected
                    required property string accessibleName
                    // The number stays on the badge while its cover fades out.
                    property int shownNumber: number
                    onNumberChanged: if (number > 0) shownNumber = number
                    width: body.cell
                    height: body.cell
                    radius: 0
                    semanticLabel: accessibleName
                    Accessible.checkable: true
                    Accessible.checked: selected
                    onTapped: library.toggle(index)

                    MediaThumb {
                        anchors.fill: parent
                        size: body.cell
                        radius: 0
                        kind: tile.kind
                        thumbUrl: PostsUi.mediaUrl(tile.thumbKey)
                        fullUrl: PostsUi.mediaUrl(tile.storageKey)
                        Accessible.ignored: true
                    }
                    Item {
                        anchors.fill: parent
                        opacity: tile.selected ? 1 : 0
                        Behavior on opacity { NumberAnimation { duration: Motion.of(Motion.quick) } }

                        Rectangle {
                            anchors.fill: parent
                            color: Qt.rgba(1, 1, 1, 0.25)
                        }
                        Rectangle {
                            anchors.right: parent.right
                            anchors.bottom: parent.bottom
                            anchors.margins: 6
                            width: 22
                            height: 22
                            radius: 11
                            color: Theme.colors.accent
                            Text {
                                anchors.centerIn: parent
                                text: tile.shownNumber
                                color: "white"
                                font.family: Theme.text.body.family
                                font.pixelSize: 12
                                font.weight: Font.DemiBold
                                Accessible.ignored: true
                            }
                        }
                    }
                }
            }
        }
    }
}
