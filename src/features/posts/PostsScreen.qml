import QtQuick
import QtQuick.Controls
import QtQuick.Window
import Qt5Compat.GraphicalEffects
import Corvanel.Design
import Corvanel.State
import Corvanel.Clients
import Corvanel.Posts

// The posts of the selected client (or of all clients) by segment, from the cache, with older ones
// paged in from the server on demand. Everything it decides comes from its PostsScreenViewModel.
LargeTitlePage {
    id: page

    title: "Posts"
    refreshable: true
    refreshing: screen.refreshing
    onRefresh: screen.refresh()

    PostsScreenViewModel {
        id: screen
        onNotice: (message, error) => Feedback.showNotice(message, error)
    }
    PostActionRunner { id: runner }
    PostMenu {
        id: menu
        // The Post record the menu was opened for.
        property var post
        onChosen: (kind) => runner.run(post, kind, true)
    }

    // Pull to refresh needs a touch or a drag; the keyboard has its own way.
    Shortcut {
        sequences: [StandardKey.Refresh, "Ctrl+R"]
        context: Qt.WindowShortcut
        enabled: page.visible
        onActivated: screen.refresh()
    }

    leading: ClientSwitcherButton {
        anchors.verticalCenter: parent ? parent.verticalCenter : undefined
    }
    actions: [
        IconAction {
            visible: screen.showsBulkSchedule
            icon: "square_stack"
            tooltip: "Bulk schedule"
            onClicked: AppState.navigator.openBulkScheduler(screen.clientId)
        },
        IconAction {
            icon: "square_pencil"
            tooltip: "New post"
            enabled: screen.canCompose
            onClicked: AppState.navigator.newPost()
        }
    ]
    header: Component {
        Segmented {
            segments: screen.segmentLabels.map((label, index) => ({ value: index, label: label }))
            value: screen.segment
            onActivated: (value) => screen.segment = value
        }
    }

    SkeletonList {
        visible: screen.placeholder
        width: page.width
        count: 6
    }
    EmptyState {
        visible: screen.empty
        width: page.width
        height: Math.max(implicitHeight, page.height - page.barHeight - 180)
        icon: screen.emptyState.icon
        title: screen.emptyState.title
        message: screen.emptyState.message
        actionLabel: screen.emptyState.actionLabel
        onAction: screen.runEmptyAction()
    }

    model: screen.rows
    delegate: Item {
        id: slot
        required property int index
        required property var view
        required property var record
        readonly property bool first: index === 0
        readonly property bool last: index === ListView.view.count - 1

        width: ListView.view.width
        height: card.height

        // One piece of the card: the first row rounds its top corners, the last its bottom ones.
        Item {
            id: card
            x: 16
            width: parent.width - 32
            height: row.height
            layer.enabled: (slot.first || slot.last) && GraphicsInfo.api !== GraphicsInfo.Software
            layer.effect: OpacityMask {
                maskSource: Item {
                    width: card.width
                    height: card.height
                    Rectangle {
                        y: slot.first ? 0 : -12
                        width: parent.width
                        height: parent.height + (slot.first ? 0 : 12) + (slot.last ? 0 : 12)
                        radius: 12
                    }
                }
            }

            PostRow {
                id: row
                width: parent.width
                view: slot.view
                index: slot.index
                selected: slot.view.id === AppState.selectedPostId.postId && DesignRules.isWide(page.Window.width)
                onOpened: AppState.navigator.openPost(slot.view.id, page.Window.width)
                onMenuRequested: (at) => {
                    menu.post = slot.record
                    menu.actions = PostsUi.actionsOf(slot.record)
                    menu.openAt(at)
                }
                onSwipeAction: (kind) => runner.run(slot.record, kind, false)
            }
            // Under the text, not under the thumbnail.
            InsetDivider {
                visible: !slot.last
                anchors.bottom: parent.bottom
                width: parent.width
                indent: 84
            }
        }
    }

    Binding {
        target: page.flickable
        property: "footer"
        value: footer
    }
    Component {
        id: footer
        Item {
            width: ListView.view ? ListView.view.width : 0
            // The room at the end keeps the last row clear of floating controls.
            height: (screen.footerShown ? more.height + 24 : 0) + 120

            Item {
                id: more
                visible: screen.footerShown
                y: 16
                width: parent.width
                height: 34
                PillButton {
                    visible: !screen.done
                    anchors.centerIn: parent
                    style: PillButton.Plain
                    label: screen.footerText
                    loading: screen.loading
                    onClicked: screen.loadMore()
                }
                StyledText {
                    visible: screen.done
                    anchors.centerIn: parent
                    text: screen.footerText
                    textStyle: Theme.text.footnote
                }
            }
        }
    }
}
