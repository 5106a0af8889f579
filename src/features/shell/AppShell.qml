import QtQuick
import QtQuick.Controls
import Corvanel.Design
import Corvanel.State
import Corvanel.Shell

// The frame around every screen: sidebar or tab bar by the window's width, one page stack per
// section, the post detail pane on very wide windows, the keyboard shortcuts, the offline pill and
// the notices of the repository and of live notifications.
Item {
    id: shell

    readonly property int currentBranch: AppState.router.currentBranch

    // Switches to a section; the section already shown goes back to its first page.
    function _go(index) { AppState.router.goBranch(index) }
    // On the clients page "new" means a new client.
    function _newPost() {
        if (AppState.router.location === "/settings/clients")
            AppState.navigator.editClient("")
        else if (state.newPost())
            AppState.navigator.newPost()
    }
    function showClientSwitcher() {
        switcher.active = true
        switcher.item.open() // qmllint disable
    }

    ShellState {
        id: state
        windowWidth: shell.width
        onNotice: (message, error) => Feedback.showNotice(message, error)
    }

    Shortcut { sequences: ["Ctrl+N", "Meta+N"]; context: Qt.WindowShortcut; onActivated: shell._newPost() }
    Shortcut { sequences: ["Ctrl+K", "Meta+K"]; context: Qt.WindowShortcut; onActivated: AppState.navigator.showClientSwitcher() }
    // The settings, as desktop programs open their preferences.
    Shortcut { sequences: ["Ctrl+,", "Meta+,"]; context: Qt.WindowShortcut; onActivated: AppState.router.go("/settings") }
    Repeater {
        model: ShellRoutes.tabs.length
        Item {
            required property int index
            Shortcut {
                sequences: ["Ctrl+" + (index + 1), "Meta+" + (index + 1)]
                context: Qt.WindowShortcut
                onActivated: shell._go(index)
            }
        }
    }

    // The page of a path, as the route table names it. Pages are loaded by address so that each is
    // compiled when first shown, not while the window starts.
    Component {
        id: pageForPath
        Loader {
            property string path
            Component.onCompleted: setSource(ShellRoutes.viewOf(path), ShellRoutes.viewPropertiesOf(path))
        }
    }

    Sidebar {
        id: sidebar
        visible: state.layout !== ShellState.Narrow
        width: state.sidebarWidth
        height: parent.height
        tabs: ShellRoutes.tabs
        currentBranch: shell.currentBranch
        onGo: (index) => shell._go(index)
        onNewPost: shell._newPost()
        onClientPicked: (clientId) => state.selectClient(clientId)
    }
    Rectangle {
        id: sidebarLine
        visible: sidebar.visible
        anchors.left: sidebar.right
        width: Theme.hairlineWidth
        height: parent.height
        color: Theme.colors.hairline
    }

    Item {
        id: branches
        anchors.left: sidebar.visible ? sidebarLine.right : parent.left
        anchors.right: detailLine.visible ? detailLine.left : parent.right
        anchors.top: parent.top
        anchors.bottom: tabBar.visible ? tabBar.top : parent.bottom
        Repeater {
            id: branchViews
            model: ShellRoutes.tabs.length
            BranchView {
                required property int index
                anchors.fill: parent
                branch: index
                pageForPath: pageForPath
                heroes: heroLayer
                visible: index === shell.currentBranch
                focus: visible
            }
        }
    }

    // Made while the window is narrow: a wide window starts without it.
    Loader {
        id: tabBar
        active: state.layout === ShellState.Narrow
        visible: active
        anchors.bottom: parent.bottom
        width: parent.width
        sourceComponent: ShellTabBar {
            tabs: ShellRoutes.tabs
            currentBranch: shell.currentBranch
            onGo: (index) => shell._go(index)
        }
    }

    Rectangle {
        id: detailLine
        visible: detail.width > 0
        anchors.right: detail.left
        width: Theme.hairlineWidth
        height: parent.height
        color: Theme.colors.hairline
    }
    Item {
        id: detail
        anchors.right: parent.right
        height: parent.height
        width: state.detailPaneWidth
        clip: true
        Behavior on width { NumberAnimation { duration: Motion.of(280); easing: Motion.spring.easing } }

        // The post shown while the pane is open; none while it is closed, though the selection stays.
        readonly property string shownId: width > 0 ? AppState.selectedPostId.postId : ""

        Rectangle { anchors.fill: parent; color: Theme.colors.background }
        // Keyed by the id: another post starts afresh.
        Repeater {
            model: detail.shownId !== "" ? [detail.shownId] : []
            Loader {
                required property string modelData
                anchors.fill: parent
                Component.onCompleted: {
                    const path = "/post/" + modelData
                    setSource(ShellRoutes.viewOf(path), Object.assign(ShellRoutes.viewPropertiesOf(path), { embedded: true }))
                }
            }
        }
        IconAction {
            anchors.top: parent.top
            anchors.right: parent.right
            anchors.margins: 8
            icon: "xmark"
            tooltip: "Close details"
            onClicked: AppState.selectedPostId.clear()
        }
    }

    // The page of the section on screen.
    function sectionPage() {
        const branch = branchViews.itemAt(shell.currentBranch) as BranchView
        return branch ? branch.currentItem : null
    }

    // Full-page post details, above the sections (used where there is no detail pane).
    PageStack {
        id: overlay
        anchors.fill: parent
        visible: depth > 0
        heroes: heroLayer
        property var shown: []
        function follow() {
            const wanted = AppState.router.overlayStack
            const keep = ShellRoutes.sharedDepth(shown, wanted)
            // The page on screen now: this stack's top, or the section's page under it.
            const leaving = depth > 0 ? currentItem : shell.sectionPage()
            // Going back: the pictures fly home while the page they leave is still there to be seen.
            if (keep < shown.length && keep === wanted.length)
                flyBetween(leaving, keep === 0 ? shell.sectionPage() : get(keep - 1))
            // A stack view never pops its last page: leaving the last one clears it instead.
            if (keep === 0)
                clear(StackView.Immediate)
            while (depth > keep)
                pop(StackView.Immediate)
            // Named, since a stack view puts its first page in place without a transition.
            for (let i = keep; i < wanted.length; ++i)
                push(pageForPath, { path: wanted[i] }, i === wanted.length - 1 ? StackView.PushTransition : StackView.Immediate)
            shown = wanted
            if (wanted.length > keep)
                flyBetween(leaving, currentItem)
        }
        Component.onCompleted: follow()
        Connections {
            target: AppState.router
            function onChanged() { overlay.follow() }
        }
    }

    // The pictures that pages share fly here while the pages change: above the pages, under the pill.
    HeroLayer {
        id: heroLayer
        anchors.fill: parent
    }

    OfflinePill {
        anchors.horizontalCenter: parent.horizontalCenter
        y: 6
        z: 10
        shown: state.offline
        text: state.offlineText
    }

    // Made the first time it is asked for: the window starts without it.
    Loader {
        id: switcher
        active: false
        source: "../Clients/ClientSwitcherSheet.qml"
    }

    // Made the first time a client is edited or added.
    Loader {
        id: clientEditor
        active: false
        source: "../Clients/ClientEditorSheet.qml"
    }

    // Every "New post" and "Edit" opens the composer through the navigator. The composer is made the
    // first time it opens, and named by address so that its views are not compiled while the window
    // starts. The linter sees a loaded item only as an object, and Qt 6.4's compiled code calls a
    // function of a cast item wrongly, so the loaded sheets' functions are called unchecked.
    Loader {
        id: composerSheet
        active: false
        source: "../Composer/ComposerSheet.qml"
    }
    // An inbox conversation, made the first time one opens.
    Loader {
        id: threadSheet
        active: false
        source: "../Inbox/ThreadSheet.qml"
    }
    // A client's bulk scheduler, made the first time it opens.
    Loader {
        id: bulkSheet
        active: false
        source: "../Composer/bulk/BulkSchedulerSheet.qml"
    }
    Connections {
        target: AppState.navigator
        function onThreadRequested(threadId) {
            threadSheet.active = true
            threadSheet.item.show(threadId) // qmllint disable
        }
        function onComposerRequested(at, editing) {
            composerSheet.active = true
            composerSheet.item.show(at, editing) // qmllint disable
        }
        function onBulkSchedulerRequested(clientId) {
            bulkSheet.active = true
            bulkSheet.item.show(clientId) // qmllint disable
        }
        function onClientSwitcherRequested() { shell.showClientSwitcher() }
        function onClientEditorRequested(clientId) {
            clientEditor.active = true
            clientEditor.item.show(clientId) // qmllint disable
        }
    }
}
