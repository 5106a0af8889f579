import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Corvanel.Design
import Corvanel.Posts

// One post in a list: thumbnail, client and time, caption, accounts, sync and status marks and the
// failure reason. Everything it shows comes ready from its PostRowView; the row only lays it out and
// reports gestures.
Item {
    id: root

    // A PostRowView.
    property var view
    property int index: 0
    property bool selected: false

    // Tap or click.
    signal opened()
    // Long press (at the row's centre) or secondary click (at the pointer), in scene coordinates.
    signal menuRequested(point scenePosition)
    // A swipe button: the PostAction kind it runs.
    signal swipeAction(int kind)

    implicitWidth: 400
    implicitHeight: swipe.implicitHeight

    // The swipe buttons, remade whenever the row's status changes what they are.
    property int swipeGeneration: 0
    // `spec` rather than `modelData`: SwipeActions reads its buttons through a model of its own.
    component RowSwipeButton: SwipeButton {
        property var spec
        label: spec.action.label
        icon: spec.action.icon
        color: Theme.colors.forTone(spec.tone)
        onTapped: root.swipeAction(spec.action.kind)
    }
    Instantiator {
        id: leadingButtons
        model: root.view ? root.view.leadingSwipe : []
        delegate: RowSwipeButton { spec: modelData }
        onObjectAdded: root.swipeGeneration++
        onObjectRemoved: root.swipeGeneration++
    }
    Instantiator {
        id: trailingButtons
        model: root.view ? root.view.trailingSwipe : []
        delegate: RowSwipeButton { spec: modelData }
        onObjectAdded: root.swipeGeneration++
        onObjectRemoved: root.swipeGeneration++
    }

    FadeSlideIn {
        index: root.index
        width: root.width
        height: swipe.implicitHeight

        SwipeActions {
            id: swipe
            objectName: "swipe"
            width: root.width
            leading: {
                root.swipeGeneration
                const made = []
                for (let i = 0; i < leadingButtons.count; ++i)
                    made.push(leadingButtons.objectAt(i))
                return made
            }
            trailing: {
                root.swipeGeneration
                const made = []
                for (let i = 0; i < trailingButtons.count; ++i)
                    made.push(trailingButtons.objectAt(i))
                return made
            }

            Pressable {
                id: pressable
                width: swipe.width
                implicitHeight: box.implicitHeight
                height: implicitHeight
                pressedScale: 0.985
                hoverHighlight: false
                radius: 0
                longPressEnabled: true
                secondaryTapEnabled: true
                semanticLabel: root.view ? root.view.accessibleLabel : ""
                onTapped: root.opened()
                onLongPressed: root.menuRequested(pressable.mapToItem(null, width / 2, height / 2))
                onSecondaryTapped: (x, y) => root.menuRequested(pressable.mapToItem(null, x, y))

                Rectangle {
                    id: box
                    width: parent.width
                    implicitHeight: content.implicitHeight + 24
                    height: implicitHeight
                    color: Theme.colors.surface

                    Rectangle {
                        anchors.fill: parent
                        visible: root.selected
                        color: Qt.rgba(Theme.colors.accent.r, Theme.colors.accent.g, Theme.colors.accent.b, 26 / 255)
                    }

                    RowLayout {
                        id: content
                        x: 16
                        y: 12
                        width: parent.width - 32
                        spacing: 12

                        Item {
                            Layout.preferredWidth: 56
                            Layout.preferredHeight: 56
                            Layout.alignment: Qt.AlignTop

                            MediaThumb {
                                anchors.fill: parent
                                visible: !!(root.view && root.view.hasMedia)
                                size: 56
                                radius: 10
                                kind: root.view ? root.view.thumb.kind : "image"
                                thumbUrl: root.view ? PostsUi.mediaUrl(root.view.thumb.thumbKey) : ""
                                fullUrl: root.view ? PostsUi.mediaUrl(root.view.thumb.storageKey) : ""
                                Accessible.ignored: true
                                // Flies into the post's page when it opens as a page of its own.
                                HeroFlight.key: root.view && root.view.hasMedia ? root.view.heroTag : ""

                            }
                            Rectangle {
                                anchors.fill: parent
                                visible: !(root.view && root.view.hasMedia)
                                radius: 10
                                color: Theme.colors.fill
                                Icon {
                                    anchors.centerIn: parent
                                    name: "text_alignleft"
                                    size: 20
                                    color: Theme.colors.inkSecondary
                                }
                            }
                        }

                        ColumnLayout {
                            Layout.fillWidth: true
                            Layout.alignment: Qt.AlignTop
                            spacing: 0

                            RowLayout {
                                Layout.fillWidth: true
                                spacing: 0
                                ClientDot {
                                    visible: !!(root.view && root.view.showsClient)
                                    size: 8
                                    // The dot has a size but no implicit one, which is what a layout reads.
                                    Layout.preferredWidth: size
                                    Layout.preferredHeight: size
                                    color: root.view && root.view.clientColor !== "" ? root.view.clientColor : Theme.colors.inkTertiary
                                    Layout.rightMargin: 6
                                }
                                StyledText {
                                    visible: !!(root.view && root.view.showsClient)
                                    text: root.view ? root.view.clientName : ""
                                    textStyle: Theme.text.footnote
                                    color: Theme.colors.ink
                                    font.weight: 600
                                    elide: Text.ElideRight
                                    maximumLineCount: 1
                                    // Rounded up: the layout cuts sizes to whole pixels, and a fraction short elides the text.
                                    Layout.maximumWidth: Math.ceil(implicitWidth)
                                    Layout.fillWidth: true
                                    Layout.preferredWidth: Math.ceil(implicitWidth)
                                }
                                StyledText {
                                    visible: !!(root.view && root.view.showsClient)
                                    text: "  ·  "
                                    textStyle: Theme.text.footnote
                                }
                                StyledText {
                                    text: root.view ? root.view.timeText : ""
                                    textStyle: Theme.text.footnote
                                    elide: Text.ElideRight
                                    maximumLineCount: 1
                                    Layout.maximumWidth: Math.ceil(implicitWidth)
                                    Layout.fillWidth: true
                                    Layout.preferredWidth: Math.ceil(implicitWidth)
                                }
                                Icon {
                                    visible: !!(root.view && root.view.showsMediaCount)
                                    name: "square_stack"
                                    size: 12
                                    color: Theme.colors.inkSecondary
                                    Layout.leftMargin: 6
                                }
                                StyledText {
                                    visible: !!(root.view && root.view.showsMediaCount)
                                    text: root.view ? root.view.mediaCountText : ""
                                    textStyle: Theme.text.caption
                                }
                                Item { Layout.fillWidth: true }
                            }

                            StyledText {
                                Layout.fillWidth: true
                                Layout.topMargin: 3
                                text: root.view ? root.view.captionText : ""
                                textStyle: Theme.text.body
                                color: root.view && root.view.captionIsPlaceholder ? Theme.colors.inkSecondary : Theme.colors.ink
                                wrapMode: Text.Wrap
                                maximumLineCount: 2
                                elide: Text.ElideRight
                            }

                            RowLayout {
                                Layout.fillWidth: true
                                Layout.topMargin: 6
                                spacing: 0
                                Repeater {
                                    model: root.view ? root.view.accounts : []
                                    delegate: RowLayout {
                                        required property var modelData
                                        spacing: 3
                                        Layout.rightMargin: 8
                                        PlatformGlyph {
                                            platform: modelData.platform
                                            size: 12
                                            color: Theme.colors.inkSecondary
                                        }
                                        StyledText {
                                            text: modelData.label
                                            textStyle: Theme.text.caption
                                            elide: Text.ElideRight
                                            maximumLineCount: 1
                                            Layout.maximumWidth: 110
                                        }
                                    }
                                }
                                Item { Layout.fillWidth: true }
                                Icon {
                                    id: pendingMark
                                    objectName: "pendingMark"
                                    visible: !!(root.view && root.view.pending)
                                    name: "cloud_upload"
                                    size: 14
                                    color: Theme.colors.inkSecondary
                                    Layout.rightMargin: 6
                                    HoverHandler { id: pendingHover }
                                    ToolTip.visible: pendingHover.hovered
                                    ToolTip.text: "Waiting to sync"
                                    ToolTip.delay: 600
                                }
                                StatusBadge {
                                    status: root.view ? root.view.status : ""
                                }
                            }

                            StyledText {
                                visible: !!(root.view && root.view.showsError)
                                Layout.fillWidth: true
                                Layout.topMargin: 4
                                text: root.view ? root.view.errorText : ""
                                textStyle: Theme.text.footnote
                                color: Theme.colors.danger
                                wrapMode: Text.Wrap
                                maximumLineCount: 2
                                elide: Text.ElideRight
                            }
                        }
                    }
                }
            }
        }
    }
}
