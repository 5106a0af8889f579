import QtQuick
import QtQuick.Layouts
import QtQuick.Window
import Qt5Compat.GraphicalEffects
import Corvanel.Design
import Corvanel.Posts

// A post card in the manner of Instagram: a feed post with its media pager, action row and caption,
// or the tall frame of a reel or story. Drawn from an InstagramPreviewView.
Rectangle {
    id: root

    // An InstagramPreviewView.
    property var view
    // The media page on show.
    property int page: 0

    implicitWidth: 400
    implicitHeight: column.implicitHeight
    color: Theme.colors.surface
    radius: 20
    border.width: Theme.hairlineWidth
    border.color: Theme.colors.hairline
    layer.enabled: GraphicsInfo.api !== GraphicsInfo.Software
    layer.effect: OpacityMask {
        maskSource: Rectangle {
            width: root.width
            height: root.height
            radius: 20
        }
    }

    ColumnLayout {
        id: column
        width: parent.width
        spacing: 0

        RowLayout {
            Layout.fillWidth: true
            Layout.margins: 10
            spacing: 8
            Rectangle {
                width: 28
                height: 28
                radius: 14
                color: Theme.colors.fill
                StyledText {
                    anchors.centerIn: parent
                    text: root.view ? root.view.avatarLetter : ""
                    textStyle: Theme.text.caption
                    color: Theme.colors.ink
                }
            }
            StyledText {
                Layout.fillWidth: true
                text: root.view ? root.view.handle : ""
                textStyle: Theme.text.subhead
                color: Theme.colors.ink
                font.weight: 600
                elide: Text.ElideRight
            }
            Icon {
                name: "ellipsis"
                size: 18
                color: Theme.colors.ink
            }
        }

        Item {
            id: frame
            Layout.fillWidth: true
            Layout.preferredHeight: width / (root.view ? root.view.frameAspect : 1)

            ListView {
                id: pager
                anchors.fill: parent
                visible: !!(root.view && root.view.hasMedia)
                orientation: ListView.Horizontal
                snapMode: ListView.SnapOneItem
                highlightRangeMode: ListView.StrictlyEnforceRange
                boundsBehavior: Flickable.StopAtBounds
                clip: true
                model: root.view ? root.view.media : []
                onCurrentIndexChanged: root.page = currentIndex
                delegate: MediaThumb {
                    required property var modelData
                    width: frame.width
                    height: frame.height
                    radius: 0
                    full: true
                    kind: modelData.kind
                    thumbUrl: PostsUi.mediaUrl(modelData.thumbKey)
                    fullUrl: PostsUi.mediaUrl(modelData.storageKey)
                }
            }
            Rectangle {
                anchors.fill: parent
                visible: !(root.view && root.view.hasMedia)
                color: Theme.colors.fill
                StyledText {
                    anchors.centerIn: parent
                    text: "Add a photo or video"
                    textStyle: Theme.text.footnote
                }
            }
            Rectangle {
                visible: !!(root.view && root.view.tall)
                x: 8
                y: 8
                width: formatLabel.implicitWidth + 12
                height: formatLabel.implicitHeight + 6
                radius: 6
                color: Qt.rgba(0, 0, 0, 0.54)
                Text {
                    id: formatLabel
                    anchors.centerIn: parent
                    text: root.view ? root.view.formatLabel : ""
                    color: "white"
                    font.family: Theme.text.caption.family
                    font.pixelSize: 11
                    font.weight: 600
                }
            }
        }

        RowLayout {
            visible: !!(root.view && root.view.showsActions)
            Layout.fillWidth: true
            Layout.leftMargin: 12
            Layout.rightMargin: 12
            Layout.topMargin: 10
            spacing: 12
            Icon { name: "heart"; size: 22; color: Theme.colors.ink }
            Icon { name: "chat_bubble"; size: 21; color: Theme.colors.ink }
            Icon { name: "paperplane"; size: 21; color: Theme.colors.ink }
            Item { Layout.fillWidth: true }
            Row {
                visible: !!(root.view && root.view.showsDots)
                spacing: 2
                Repeater {
                    model: root.view ? root.view.dotCount : 0
                    delegate: Rectangle {
                        required property int index
                        width: 6
                        height: 6
                        radius: 3
                        color: index === root.page ? Theme.colors.accent : Theme.colors.inkTertiary
                    }
                }
            }
            Item { Layout.fillWidth: true }
            Icon { name: "bookmark"; size: 21; color: Theme.colors.ink }
        }

        StyledText {
            visible: !!(root.view && root.view.showsCaption)
            Layout.fillWidth: true
            Layout.margins: 12
            Layout.topMargin: 8
            textStyle: Theme.text.subhead
            color: Theme.colors.ink
            textFormat: Text.StyledText
            wrapMode: Text.Wrap
            maximumLineCount: 4
            elide: Text.ElideRight
            text: root.view ? root.view.styledCaption() : ""
        }
        Item {
            visible: !(root.view && root.view.showsCaption)
            implicitHeight: 0
        }
    }
}
