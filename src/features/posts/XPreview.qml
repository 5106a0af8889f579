import QtQuick
import QtQuick.Layouts
import QtQuick.Window
import Qt5Compat.GraphicalEffects
import Corvanel.Design
import Corvanel.Posts

// A post card in the manner of X, with its thread below: drawn from an XPreviewView.
Rectangle {
    id: root

    // An XPreviewView.
    property var view

    implicitWidth: 400
    implicitHeight: blocks.implicitHeight + 24
    color: Theme.colors.surface
    radius: 20
    border.width: Theme.hairlineWidth
    border.color: Theme.colors.hairline

    Column {
        id: blocks
        x: 14
        y: 12
        width: parent.width - 28

        Repeater {
            model: root.view ? root.view.blocks : []
            delegate: Item {
                id: block
                required property var modelData
                width: blocks.width
                implicitHeight: body.implicitHeight + 12
                height: implicitHeight

                Rectangle {
                    id: avatar
                    width: 36
                    height: 36
                    radius: 18
                    color: Theme.colors.fill
                    StyledText {
                        anchors.centerIn: parent
                        text: root.view ? root.view.avatarLetter : ""
                        textStyle: Theme.text.subhead
                        color: Theme.colors.ink
                    }
                }
                // The thread line down to the next post.
                Rectangle {
                    visible: block.modelData.connector
                    x: avatar.width / 2 - 1
                    y: avatar.height + 4
                    width: 2
                    height: Math.max(0, block.height - y - 4)
                    color: Theme.colors.hairline
                }

                ColumnLayout {
                    id: body
                    x: avatar.width + 10
                    width: block.width - x
                    spacing: 0

                    RowLayout {
                        Layout.fillWidth: true
                        spacing: 0
                        StyledText {
                            text: root.view ? root.view.name : ""
                            textStyle: Theme.text.subhead
                            color: Theme.colors.ink
                            font.weight: 700
                            elide: Text.ElideRight
                            maximumLineCount: 1
                            // Rounded up: the layout cuts sizes to whole pixels, and a fraction short elides the text.
                            Layout.maximumWidth: Math.ceil(implicitWidth)
                            Layout.fillWidth: true
                        }
                        StyledText {
                            text: root.view ? root.view.meta : ""
                            textStyle: Theme.text.subhead
                            color: Theme.colors.inkSecondary
                            elide: Text.ElideRight
                            maximumLineCount: 1
                            Layout.fillWidth: true
                        }
                    }
                    StyledText {
                        visible: block.modelData.text !== ""
                        Layout.fillWidth: true
                        Layout.topMargin: 2
                        textStyle: Theme.text.subhead
                        color: Theme.colors.ink
                        textFormat: Text.StyledText
                        wrapMode: Text.Wrap
                        text: block.modelData.styledText(Theme.colors.accent.toString())
                    }
                    Item {
                        id: frame
                        visible: block.modelData.hasMedia
                        Layout.fillWidth: true
                        Layout.topMargin: 8
                        Layout.preferredHeight: width / (root.view ? root.view.frameAspect : 1)
                        // Rounded corners where shader effects exist; square on the software renderer.
                        layer.enabled: GraphicsInfo.api !== GraphicsInfo.Software
                        layer.effect: OpacityMask {
                            maskSource: Rectangle {
                                width: frame.width
                                height: frame.height
                                radius: 14
                            }
                        }

                        Grid {
                            id: grid
                            anchors.fill: parent
                            columns: root.view && root.view.grid ? 2 : 1
                            spacing: root.view && root.view.grid ? 2 : 0
                            Repeater {
                                model: root.view ? root.view.media : []
                                delegate: MediaThumb {
                                    required property var modelData
                                    width: grid.columns === 2 ? (frame.width - grid.spacing) / 2 : frame.width
                                    height: grid.columns === 2 ? width / root.view.cellAspect : frame.height
                                    radius: 0
                                    full: true
                                    kind: modelData.kind
                                    thumbUrl: PostsUi.mediaUrl(modelData.thumbKey)
                                    fullUrl: PostsUi.mediaUrl(modelData.storageKey)
                                }
                            }
                        }
                        // The frame's rounded corners, drawn over the media.
                        Rectangle {
                            anchors.fill: parent
                            radius: 14
                            color: "transparent"
                            border.width: Theme.hairlineWidth
                            border.color: Theme.colors.hairline
                        }
                    }
                    RowLayout {
                        Layout.fillWidth: true
                        Layout.topMargin: 8
                        Repeater {
                            model: ["bubble_left", "arrow_2_squarepath", "heart", "chart_bar", "square_arrow_up"]
                            delegate: Item {
                                required property string modelData
                                Layout.fillWidth: true
                                implicitHeight: 16
                                Icon {
                                    name: parent.modelData
                                    size: 16
                                    color: Theme.colors.inkSecondary
                                }
                            }
                        }
                    }
                }
            }
        }
    }
}
