import QtQuick
import QtQuick.Controls
import Corvanel.Design
import Corvanel.State
import Corvanel.Posts

// One post by id: in the shell's side pane (`embedded`), or as a page of its own with a bar and a way
// back. Shows placeholder rows while the cache is read, "This post is gone" when it has no such post,
// and otherwise the post, whose actions it runs.
Rectangle {
    id: root

    property string postId
    // Inside the shell's side pane, which has its own close button: no bar of its own.
    property bool embedded: false

    color: Theme.colors.background

    PostDetailViewModel {
        id: detail
        postId: root.postId
    }
    PostActionRunner { id: runner }
    PostMenu {
        id: menu
        actions: detail.view.actions
        onChosen: (kind) => runner.run(detail.post, kind, true)
    }

    // The page's own bar: the way back and the status as its large title.
    Rectangle {
        id: bar
        visible: !root.embedded
        width: parent.width
        height: visible ? barColumn.implicitHeight : 0
        color: Theme.colors.bar
        Column {
            id: barColumn
            width: parent.width
            TextAction {
                x: 8
                height: 44
                label: "Back"
                onClicked: AppState.router.pop()
            }
            StyledText {
                width: parent.width
                leftPadding: 16
                rightPadding: 16
                bottomPadding: 8
                text: detail.view.title
                textStyle: Theme.text.largeTitle
                elide: Text.ElideRight
                Accessible.role: Accessible.Heading
            }
        }
        Rectangle {
            anchors.bottom: parent.bottom
            width: parent.width
            height: Theme.hairlineWidth
            color: Theme.colors.hairline
        }
    }

    Item {
        id: body
        anchors.top: bar.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        // In the pane the close button sits over the top right corner; the post starts below it.
        anchors.topMargin: root.embedded ? 40 : 0

        SkeletonList {
            visible: detail.loading
            anchors.centerIn: parent
            width: parent.width
            count: 3
        }
        EmptyState {
            visible: detail.gone
            anchors.fill: parent
            icon: "doc_text_search"
            title: "This post is gone"
            message: "It may have been deleted on another device."
        }
        PostDetailContent {
            visible: !detail.loading && !detail.gone
            anchors.fill: parent
            view: detail.view
            client: detail.client
            onAction: (kind) => runner.run(detail.post, kind, true)
            onMoreActions: (at) => menu.openAt(at)
            onPreviewChosen: (index) => detail.previewIndex = index
            onOpenLink: (link) => Qt.openUrlExternally(link)
        }
    }
}
