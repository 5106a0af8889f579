import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtQuick.Window
import Qt5Compat.GraphicalEffects
import Corvanel.Design
import Corvanel.Posts

// Everything about one post, laid out from its PostDetailView: client and status, media, caption,
// actions, schedule, accounts, failure, client review and previews. Reports what the user asks for;
// the owner (PostDetail) runs it.
Rectangle {
    id: root

    // A PostDetailView.
    property var view
    // The post's client as a ClientView (name, initials, color, avatarUrl); may be invalid.
    property var client

    signal action(int kind)
    // "More actions", anchored at the icon's bottom-left corner, in scene coordinates.
    signal moreActions(point scenePosition)
    signal previewChosen(int index)
    signal openLink(url link)

    color: Theme.colors.background

    component SectionTile: GroupedTile {
        required property var modelData
        title: modelData.title
        subtitle: modelData.subtitle
        leading: Component {
            Icon {
                name: modelData.icon
                size: 20
                color: Theme.colors.forTone(modelData.tone)
            }
        }
    }

    Flickable {
        id: flick
        anchors.fill: parent
        contentHeight: column.implicitHeight
        boundsBehavior: Flickable.DragAndOvershootBounds
        clip: true
        ScrollBar.vertical: ScrollBar {}

        ColumnLayout {
            id: column
            width: flick.width
            spacing: 0

            ColumnLayout {
                Layout.fillWidth: true
                Layout.margins: 16
                spacing: 0

                RowLayout {
                    Layout.fillWidth: true
                    spacing: 8
                    ClientAvatar {
                        size: 30
                        name: root.client && root.client.valid ? root.client.name : ""
                        initials: root.client && root.client.valid ? root.client.initials : ""
                        dotColor: root.client && root.client.valid && root.client.color !== "" ? root.client.color : "transparent"
                        avatarUrl: root.client && root.client.valid ? root.client.avatarUrl : ""
                    }
                    StyledText {
                        Layout.fillWidth: true
                        text: root.view ? root.view.clientName : ""
                        textStyle: Theme.text.bodyStrong
                        elide: Text.ElideRight
                    }
                    StatusBadge { status: root.view ? root.view.status : "" }
                }

                Item {
                    id: carousel
                    visible: !!(root.view && root.view.hasMedia)
                    Layout.topMargin: 16
                    Layout.alignment: Qt.AlignHCenter
                    Layout.preferredWidth: Math.min(460, column.width - 32)
                    // From the width asked for, not the width given: a height that follows the width the
                    // layout gives sends the layout round again (a polish loop while the pane resizes).
                    Layout.preferredHeight: Layout.preferredWidth / (root.view ? root.view.carouselAspect : 0.8)
                    // The row's thumbnail flies here when the post opens as a page.
                    HeroFlight.key: root.view && root.view.hasMedia ? root.view.heroTag : ""
                    layer.enabled: GraphicsInfo.api !== GraphicsInfo.Software
                    layer.effect: OpacityMask {
                        maskSource: Rectangle {
                            width: carousel.width
                            height: carousel.height
                            radius: 20
                        }
                    }
                    ListView {
                        id: pages
                        anchors.fill: parent
                        orientation: ListView.Horizontal
                        snapMode: ListView.SnapOneItem
                        highlightRangeMode: ListView.StrictlyEnforceRange
                        boundsBehavior: Flickable.StopAtBounds
                        clip: true
                        model: root.view ? root.view.media : []
                        delegate: MediaThumb {
                            required property var modelData
                            width: carousel.width
                            height: carousel.height
                            radius: 0
                            full: true
                            kind: modelData.kind
                            thumbUrl: PostsUi.mediaUrl(modelData.thumbKey)
                            fullUrl: PostsUi.mediaUrl(modelData.storageKey)
                        }
                    }
                    PageIndicator {
                        visible: pages.count > 1
                        anchors.bottom: parent.bottom
                        anchors.horizontalCenter: parent.horizontalCenter
                        count: pages.count
                        currentIndex: pages.currentIndex
                    }
                }

                TextEdit {
                    Layout.topMargin: 16
                    Layout.fillWidth: true
                    readOnly: true
                    selectByMouse: true
                    wrapMode: TextEdit.Wrap
                    text: root.view ? root.view.captionText : ""
                    color: root.view && root.view.captionIsPlaceholder ? Theme.colors.inkSecondary : Theme.colors.ink
                    selectionColor: Theme.selection
                    font: Theme.text.body.font
                    textFormat: TextEdit.PlainText
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }

                Flow {
                    Layout.topMargin: 16
                    Layout.fillWidth: true
                    spacing: 8
                    Repeater {
                        model: root.view ? root.view.buttons : []
                        delegate: PillButton {
                            required property var modelData
                            required property int index
                            label: modelData.label
                            icon: modelData.icon
                            style: index === 0 ? PillButton.Filled : PillButton.Tinted
                            onClicked: root.action(modelData.kind)
                        }
                    }
                    IconAction {
                        id: more
                        visible: !!(root.view && root.view.showsMoreActions)
                        icon: "ellipsis_circle"
                        tooltip: "More actions"
                        onClicked: root.moreActions(more.mapToItem(null, 0, more.height))
                    }
                }
            }

            GroupedSection {
                Layout.fillWidth: true
                header: "Schedule"
                Repeater {
                    model: root.view ? root.view.scheduleTiles : []
                    delegate: SectionTile { width: parent ? parent.width : 0 }
                }
            }

            GroupedSection {
                Layout.fillWidth: true
                header: "Accounts"
                Repeater {
                    model: root.view ? root.view.targets : []
                    delegate: GroupedTile {
                        id: targetTile
                        required property var modelData
                        width: parent ? parent.width : 0
                        title: modelData.title
                        subtitle: modelData.subtitle
                        leading: modelData.hasAccount ? avatar : null
                        trailing: marks
                        Component {
                            id: avatar
                            AccountAvatar {
                                size: 28
                                handle: targetTile.modelData.handle
                                platform: targetTile.modelData.platform
                                avatarUrl: targetTile.modelData.avatarUrl
                            }
                        }
                        Component {
                            id: marks
                            Row {
                                spacing: 8
                                StatusBadge {
                                    compact: true
                                    status: targetTile.modelData.status
                                    anchors.verticalCenter: parent.verticalCenter
                                }
                                IconAction {
                                    visible: targetTile.modelData.canOpen
                                    icon: "arrow_up_right_square"
                                    tooltip: targetTile.modelData.openTooltip
                                    color: Theme.colors.accent
                                    anchors.verticalCenter: parent.verticalCenter
                                    onClicked: root.openLink(targetTile.modelData.link)
                                }
                            }
                        }
                    }
                }
            }

            GroupedSection {
                visible: !!(root.view && root.view.showsError)
                Layout.fillWidth: true
                header: "What went wrong"
                GroupedTile {
                    width: parent ? parent.width : 0
                    title: root.view ? root.view.errorText : ""
                    leading: Component {
                        Icon { name: "exclamationmark_triangle_fill"; size: 20; color: Theme.colors.danger }
                    }
                }
            }

            GroupedSection {
                visible: !!(root.view && root.view.showsReview)
                Layout.fillWidth: true
                header: "Client review"
                Repeater {
                    model: root.view ? root.view.reviewTiles : []
                    delegate: SectionTile { width: parent ? parent.width : 0 }
                }
            }

            PreviewsSection {
                Layout.fillWidth: true
                Layout.topMargin: 8
                view: root.view ? root.view.previews : null
                onChosen: (index) => root.previewChosen(index)
            }

            Item { Layout.preferredHeight: 80 }
        }
    }
}
