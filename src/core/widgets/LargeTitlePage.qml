import QtQuick
import Corvanel.Design

// The frame of a main screen: a translucent bar whose small title appears as the large title
// scrolls away under it, an optional pull-to-refresh, a header, then the content, and 120 of space
// at the end so the last row clears floating controls. Static sections go in as children; a long
// list gives `model` and `delegate` and scrolls in the same view.
Item {
    id: page
    property string title
    property alias leading: leadingSlot.data
    property alias actions: actionRow.data
    property Component header: null
    default property alias slivers: sliverColumn.data
    property var model: null
    property Component delegate: null
    readonly property alias flickable: list

    // Pull to refresh: set `refreshable`, handle `refresh`, and keep `refreshing` true until done.
    property bool refreshable: false
    property bool refreshing: false
    signal refresh()

    readonly property real barHeight: 52
    // How far the content has scrolled from its top (negative while pulled down).
    readonly property real scrolled: list.contentY - list.originY
    readonly property real titleBottom: largeTitle.y + largeTitle.height
    readonly property real collapse: Math.max(0, Math.min(1, (scrolled - titleBottom + barHeight + 12) / 12))
    readonly property real pullThreshold: 72
    readonly property bool hasList: model !== null && model !== undefined
    // The item of the list that holds the page's top. A page with a list keeps it in the list's
    // header; a page without one keeps it in the list's only row, because an empty list goes back
    // to its top whenever its header changes height, as a section does when it grows or shrinks.
    property Item chromeHolder: null

    Rectangle {
        anchors.fill: parent
        color: Theme.colors.background
    }

    ListView {
        id: list
        anchors.fill: parent
        boundsBehavior: Flickable.DragAndOvershootBounds
        flickableDirection: Flickable.VerticalFlick
        clip: true

        property bool armed: false
        onDraggingChanged: {
            if (dragging) {
                armed = false
            } else if (armed && page.refreshable && !page.refreshing) {
                armed = false
                page.refresh()
            }
        }
        onContentYChanged: {
            if (dragging && page.refreshable && page.scrolled < -page.pullThreshold)
                armed = true
        }

        model: page.hasList ? page.model : 1
        delegate: page.hasList ? page.delegate : holder
        header: page.hasList ? holder : null

        Component {
            id: holder
            Item {
                width: list.width
                height: chrome.height
                Component.onCompleted: page.chromeHolder = this
            }
        }
        footer: Item {
            width: list.width
            height: 120
        }

        // The page's own top, placed where the list keeps room for its header.
        Column {
            id: chrome
            parent: list.contentItem
            y: page.chromeHolder ? page.chromeHolder.y : 0
            width: list.width

            Item { width: 1; height: page.barHeight }

            // The spinner while refreshing; it opens its room as a refresh starts. Closed, it is not
            // drawn at all (clipping alone would still paint it).
            Item {
                width: parent.width
                height: page.refreshing ? 44 : 0
                visible: height > 0
                clip: true
                Behavior on height { NumberAnimation { duration: Motion.of(Motion.standard); easing: Motion.spring.easing } }
                Spinner {
                    anchors.centerIn: parent
                    size: 20
                    running: page.refreshing
                    color: Theme.colors.inkSecondary
                }
            }

            StyledText {
                id: largeTitle
                width: parent.width
                leftPadding: 16
                rightPadding: 16
                topPadding: 4
                bottomPadding: 8
                text: page.title
                textStyle: Theme.text.largeTitle
                elide: Text.ElideRight
                Accessible.role: Accessible.Heading
                // Stretches a little when the page is pulled down.
                transformOrigin: Item.Left
                scale: 1 + Math.min(0.12, Math.max(0, -page.scrolled) / 800)
            }

            Loader {
                active: page.header !== null
                visible: active
                width: parent.width
                sourceComponent: Item {
                    implicitHeight: headerLoader.implicitHeight + 8 + 12
                    Loader {
                        id: headerLoader
                        x: 16
                        y: 8
                        width: parent.width - 32
                        sourceComponent: page.header
                    }
                }
            }

            Column {
                id: sliverColumn
                width: parent.width
            }
        }
    }

    // The pull indicator, under the bar, while pulling down before a refresh starts.
    Spinner {
        visible: page.refreshable && !page.refreshing && page.scrolled < -8
        x: (page.width - width) / 2
        y: page.barHeight + Math.max(0, -page.scrolled) / 2 - height / 2
        size: 20
        opacity: Math.min(1, -page.scrolled / page.pullThreshold)
        running: false
        rotation: -page.scrolled * 4
        color: Theme.colors.inkSecondary
    }

    // The bar: translucent, over the content.
    Rectangle {
        id: bar
        width: parent.width
        height: page.barHeight
        color: Theme.colors.bar

        Rectangle {
            anchors.bottom: parent.bottom
            width: parent.width
            height: Theme.hairlineWidth
            color: Theme.colors.hairline
        }
        Item {
            id: leadingSlot
            x: 8
            height: parent.height
            width: childrenRect.width
        }
        StyledText {
            anchors.centerIn: parent
            width: Math.max(0, parent.width - 2 * Math.max(leadingSlot.width, actionRow.width) - 48)
            horizontalAlignment: Text.AlignHCenter
            text: page.title
            textStyle: Theme.text.bodyStrong
            elide: Text.ElideRight
            opacity: page.collapse
            Accessible.ignored: true
        }
        Row {
            id: actionRow
            anchors.right: parent.right
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            spacing: 4
        }
    }
}
