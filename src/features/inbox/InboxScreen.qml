import QtQuick
import Corvanel.Design
import Corvanel.Clients
import Corvanel.Inbox

// The comments and direct messages of the selected client (or of all), to do or handled, filtered by
// label. Everything it decides comes from its InboxScreenModel; a thread opens in the conversation
// sheet, which the shell shows.
LargeTitlePage {
    id: page

    title: "Inbox"
    refreshable: true
    refreshing: screen.syncing
    onRefresh: screen.checkNow()

    InboxScreenModel {
        id: screen
        onNotice: (message, error) => Feedback.showNotice(message, error)
    }
    readonly property var list: screen.list
    // A list read from the start (another status, label or client) shows from its top: the list
    // keeps its first row in place when the placeholders above it go, which would leave the
    // filters scrolled out of sight.
    property bool wasLoading: true
    Connections {
        target: page.list
        function onStateChanged() {
            if (page.list.loading)
                page.cursor = -1
            if (page.wasLoading && !page.list.loading)
                Qt.callLater(() => { page.flickable.contentY = page.flickable.originY })
            page.wasLoading = page.list.loading
        }
    }

    // Row times move on with the clock.
    property int minute: 0
    Timer {
        interval: 60 * 1000
        repeat: true
        running: page.visible
        onTriggered: page.minute++
    }

    // The row the keyboard is on; none until a key is pressed.
    property int cursor: -1
    function moveCursor(by) {
        cursor = Math.max(0, Math.min(page.flickable.count - 1, cursor + by))
        page.flickable.positionViewAtIndex(cursor, ListView.Contain)
    }
    function openCurrent() {
        const id = page.list.idAt(page.cursor)
        if (id !== "")
            screen.openThread(id)
    }

    // Up and Down move through the list, Return opens the thread the keyboard is on. Window keys, so
    // that they work wherever the focus rests; a sheet above the page turns them off.
    Shortcut {
        sequence: "Up"
        context: Qt.WindowShortcut
        enabled: page.visible && page.flickable.count > 0
        onActivated: page.moveCursor(-1)
    }
    Shortcut {
        sequence: "Down"
        context: Qt.WindowShortcut
        enabled: page.visible && page.flickable.count > 0
        onActivated: page.moveCursor(1)
    }
    Shortcut {
        sequences: ["Return", "Enter"]
        context: Qt.WindowShortcut
        enabled: page.visible && page.cursor >= 0 && page.cursor < page.flickable.count
        onActivated: page.openCurrent()
    }

    leading: ClientSwitcherButton {
        anchors.verticalCenter: parent ? parent.verticalCenter : undefined
    }
    actions: [
        Spinner {
            visible: screen.syncing
            anchors.verticalCenter: parent ? parent.verticalCenter : undefined
            size: 18
        },
        IconAction {
            visible: !screen.syncing
            icon: "arrow_clockwise"
            tooltip: "Check for new comments and messages"
            onClicked: screen.checkNow()
        }
    ]
    header: Component {
        Segmented {
            segments: [{ value: "open", label: "To do" }, { value: "handled", label: "Handled" }]
            value: screen.status
            onActivated: (value) => screen.status = value
        }
    }

    Flickable {
        width: page.width
        height: 44
        contentWidth: pills.width + 32
        flickableDirection: Flickable.HorizontalFlick
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        Row {
            id: pills
            x: 16
            y: 6
            spacing: 8
            Repeater {
                model: screen.pills
                FilterPill {
                    required property var modelData
                    key: modelData.key
                    text: modelData.text
                    accessibleName: modelData.accessibleName
                    selected: modelData.selected
                    onTapped: screen.label = modelData.key
                }
            }
        }
    }

    Column {
        width: page.width
        spacing: 8
        topPadding: screen.banners.length > 0 ? 8 : 0
        bottomPadding: screen.banners.length > 0 ? 8 : 0
        Repeater {
            model: screen.banners
            InboxBanner {
                required property var modelData
                x: 16
                width: page.width - 32
                text: modelData.text
                onReconnect: screen.reconnect(modelData.accountId)
            }
        }
    }

    SkeletonList {
        visible: page.list.loading
        width: page.width
        count: 6
    }
    EmptyState {
        visible: page.list.error !== ""
        width: page.width
        height: Math.max(implicitHeight, page.height - page.barHeight - 220)
        icon: "wifi_slash"
        title: "Can't load the inbox"
        message: page.list.error !== "" ? page.list.error : "Check your connection and try again."
        actionLabel: "Try again"
        onAction: screen.refresh()
    }
    EmptyState {
        visible: page.list.empty
        width: page.width
        height: Math.max(implicitHeight, page.height - page.barHeight - 220)
        icon: "tray"
        title: screen.emptyTitle
        message: screen.emptyMessage
        actionLabel: screen.emptyCheckNow ? "Check now" : ""
        onAction: screen.checkNow()
    }

    model: page.list
    delegate: Item {
        id: slot
        required property int index
        required property var thread
        readonly property bool first: index === 0
        readonly property bool last: index === ListView.view.count - 1

        width: ListView.view.width
        height: row.implicitHeight + (last ? 40 : 0)

        // One piece of the card: the first rounds its top corners, the last its bottom ones.
        Item {
            x: 16
            width: parent.width - 32
            height: row.implicitHeight
            clip: true
            Rectangle {
                y: slot.first ? 0 : -20
                width: parent.width
                height: parent.height + (slot.first ? 0 : 20) + (slot.last ? 0 : 20)
                radius: 20
                color: Theme.colors.surface
                border.width: 0.5
                border.color: Theme.colors.hairline
            }
            ThreadRow {
                id: row
                width: parent.width
                thread: slot.thread
                when: page.minute >= 0 ? screen.when(slot.thread.at) : ""
                meta: screen.metaOf(slot.thread)
                accessibleName: page.minute >= 0 ? screen.accessibleNameOf(slot.thread) : ""
                current: page.cursor === slot.index
                onOpened: {
                    page.cursor = slot.index
                    screen.openThread(slot.thread.id)
                }
            }
            InsetDivider {
                visible: !slot.last
                anchors.bottom: parent.bottom
                width: parent.width
                indent: 64
            }
        }
    }
}
