import QtQuick
import QtQuick.Window
import Qt5Compat.GraphicalEffects
import Corvanel.Design
import Corvanel.State
import Corvanel.Clients
import Corvanel.Posts
import Corvanel.Calendar

// The posts of the selected client (or of all clients) by day: a month grid or a week row that pages
// from period to period, and the selected day's posts with the now line. Everything it decides comes
// from its CalendarViewModel; this view lays it out and reports taps, keys and the pager's page.
LargeTitlePage {
    id: page

    title: "Calendar"
    refreshable: true
    refreshing: screen.refreshing
    onRefresh: screen.refresh()
    focus: true

    // Cells grow chips from this width on; below it they show client dots.
    readonly property bool wide: page.Window.width >= 900
    // A movable chip or day-list row is pressed: neither the pager nor the page scrolls, so the drag
    // moves the post.
    property bool postHeld: false
    readonly property real gridHeight: screen.mode === 0 ? (wide ? 576 : 312) : (wide ? 220 : 64)

    CalendarViewModel {
        id: screen
        onPageRequested: (target, animated) => page.showPage(target, animated)
        onNotice: (message, error, undoable) => {
            if (undoable)
                Feedback.showNoticeWithAction(message, "Undo", () => screen.undoMove())
            else
                Feedback.showNotice(message, error)
        }
    }
    PostActionRunner { id: runner }
    PostMenu {
        id: menu
        // The Post record the menu was opened for.
        property var post
        onChosen: (kind) => runner.run(post, kind, true)
    }

    function showPage(target, animated) {
        const pager = pagerLoader.item as ListView
        if (!pager)
            return
        if (!animated)
            pager.positionViewAtIndex(target, ListView.Beginning)
        pager.currentIndex = target
    }

    Component.onCompleted: forceActiveFocus()
    Binding {
        target: page.flickable
        property: "interactive"
        value: !page.postHeld
    }

    // The post being dragged to another day, from a chip or a day-list row, under the pointer. Its drop
    // lands on a day cell, which moves the post there.
    Rectangle {
        id: ghost
        property string postId
        property string time
        property string caption
        parent: page
        z: 10
        visible: postId !== ""
        width: 180
        height: 28
        radius: 8
        color: Theme.colors.elevated
        border.width: 1
        border.color: Theme.colors.accent
        Drag.active: visible
        Drag.keys: ["corvanel/post"]
        Drag.hotSpot.x: width / 2
        Drag.hotSpot.y: height / 2

        // The post's time, as its chip shows it, then as much of its caption as fits.
        Row {
            id: ghostLine
            x: 8
            width: parent.width - 16
            anchors.verticalCenter: parent.verticalCenter
            spacing: 4
            StyledText {
                visible: text !== ""
                text: ghost.time
                textStyle: Theme.text.caption
                font.family: Theme.text.mono.family
            }
            StyledText {
                width: Math.max(0, ghostLine.width - x)
                text: ghost.caption
                textStyle: Theme.text.caption
                elide: Text.ElideRight
                maximumLineCount: 1
            }
        }

        // `post` has the post's id, time and caption: a MiniChipView, or the same read from a row.
        function follow(post, scenePosition, active) {
            const at = page.mapFromItem(null, scenePosition.x, scenePosition.y)
            x = at.x - width / 2
            y = at.y - height / 2
            if (active) {
                postId = post.postId
                time = post.time
                caption = post.caption
            } else {
                Drag.drop()
                postId = ""
            }
        }
    }

    Shortcut {
        sequences: [StandardKey.Refresh, "Ctrl+R"]
        context: Qt.WindowShortcut
        enabled: page.visible
        onActivated: screen.refresh()
    }
    Shortcut {
        sequence: "Ctrl+N"
        context: Qt.WindowShortcut
        enabled: page.visible && screen.canCompose && screen.selectedInFuture
        onActivated: screen.newPost()
    }
    Keys.onPressed: (event) => {
        // Chords belong to the window's shortcuts.
        if (event.modifiers & (Qt.ControlModifier | Qt.AltModifier | Qt.MetaModifier))
            return
        switch (event.key) {
        case Qt.Key_Left: screen.moveSelection(-1); break
        case Qt.Key_Right: screen.moveSelection(1); break
        case Qt.Key_Up: screen.moveSelection(-7); break
        case Qt.Key_Down: screen.moveSelection(7); break
        case Qt.Key_PageUp: screen.step(-1); break
        case Qt.Key_PageDown: screen.step(1); break
        case Qt.Key_Home:
        case Qt.Key_T: screen.goToday(); break
        case Qt.Key_Return:
        case Qt.Key_Enter: screen.openFirst(page.Window.width); break
        default: return
        }
        event.accepted = true
    }

    leading: ClientSwitcherButton {
        anchors.verticalCenter: parent ? parent.verticalCenter : undefined
    }
    actions: IconAction {
        icon: "plus"
        tooltip: screen.newPostLabel
        enabled: screen.canCompose
        onClicked: screen.newPost()
    }

    // The period's title and the steps.
    Item {
        width: page.width
        height: 44

        StyledText {
            id: periodTitle
            x: 16
            anchors.verticalCenter: parent.verticalCenter
            width: parent.width - steps.width - 40
            text: screen.title
            textStyle: Theme.text.headline
            elide: Text.ElideRight
            Accessible.role: Accessible.Heading
            Behavior on text {
                SequentialAnimation {
                    NumberAnimation { target: periodTitle; property: "opacity"; to: 0; duration: Motion.of(Motion.quick) / 2 }
                    PropertyAction {}
                    NumberAnimation { target: periodTitle; property: "opacity"; to: 1; duration: Motion.of(Motion.quick) / 2 }
                }
            }
        }
        Row {
            id: steps
            anchors.right: parent.right
            anchors.rightMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            spacing: 4
            IconAction {
                icon: "chevron_left"
                tooltip: "Previous"
                onClicked: screen.step(-1)
            }
            TextAction {
                label: "Today"
                onClicked: screen.goToday()
            }
            IconAction {
                icon: "chevron_right"
                tooltip: "Next"
                onClicked: screen.step(1)
            }
        }
    }

    Item {
        width: page.width
        height: layoutChoice.height + 12
        Segmented {
            id: layoutChoice
            x: 16
            width: parent.width - 32
            segments: [{ value: 0, label: "Month" }, { value: 1, label: "Week" }]
            value: screen.mode
            onActivated: (value) => screen.setMode(value)
        }
    }

    // The weekday header; the cells name their own days to assistive technology. It and the grid
    // reach 2 past the page's margins of 16, so that the wide cells' cards, inset by 2, line up with the
    // title and the controls above.
    Row {
        x: 14
        width: page.width - 28
        height: 24
        Accessible.ignored: true
        Repeater {
            model: screen.weekdays
            delegate: StyledText {
                required property string modelData
                width: (page.width - 28) / 7
                height: 24
                horizontalAlignment: Text.AlignHCenter
                text: modelData
                textStyle: Theme.text.caption
                color: Theme.colors.inkSecondary
            }
        }
    }

    Item {
        x: 14
        width: page.width - 28
        height: page.gridHeight
        clip: true
        Behavior on height { NumberAnimation { duration: Motion.of(Motion.standard); easing: Motion.spring.easing } }

        // The pager is made once it has a width: zero-wide pages would all fit and all be made.
        Loader {
            id: pagerLoader
            anchors.fill: parent
            active: width > 0
            sourceComponent: ListView {
                id: pager
                objectName: "pager"
                orientation: ListView.Horizontal
                snapMode: ListView.SnapOneItem
                highlightRangeMode: ListView.StrictlyEnforceRange
                highlightMoveDuration: Motion.of(Motion.standard)
                boundsBehavior: Flickable.StopAtBounds
                interactive: !page.postHeld
                // The arrows belong to the screen: they move the selected day.
                keyNavigationEnabled: false
                cacheBuffer: width
                // A page that leaves the cache on one side is handed to the one entering it on the
                // other: its 42 cells are filled again in place rather than made anew after each slide.
                reuseItems: true
                // Periods on both sides of today, today's in the middle.
                model: 2401
                currentIndex: screen.page
                onCurrentIndexChanged: screen.settle(currentIndex)
                Component.onCompleted: positionViewAtIndex(currentIndex, ListView.Beginning)

                delegate: CalendarGrid {
                    required property int index
                    width: pager.width
                    height: pager.height
                    calendar: screen
                    period: index
                    wide: page.wide
                    onPicked: (day) => {
                        screen.select(day)
                        page.forceActiveFocus()
                    }
                    onChipDragged: (chip, at, active) => ghost.follow(chip, at, active)
                    onChipHeld: (holding) => page.postHeld = holding
                    onDropped: (day) => screen.movePost(ghost.postId, day)
                }
            }
        }
    }

    StyledText {
        x: 16
        width: page.width - 32
        topPadding: 16
        bottomPadding: 8
        text: screen.dayHeading
        textStyle: Theme.text.bodyStrong
        elide: Text.ElideRight
        Accessible.role: Accessible.Heading
    }

    // The selected day's posts on one card, with the now line among them on today.
    Item {
        id: card
        visible: dayRows.count > 0
        x: 16
        width: page.width - 32
        height: visible ? dayColumn.height : 0
        layer.enabled: visible && GraphicsInfo.api !== GraphicsInfo.Software
        layer.effect: OpacityMask {
            maskSource: Rectangle {
                width: card.width
                height: card.height
                radius: 20
            }
        }

        Rectangle {
            anchors.fill: parent
            radius: 20
            color: Theme.colors.surface
        }
        Column {
            id: dayColumn
            width: parent.width

            Repeater {
                id: dayRows
                model: screen.rows
                delegate: Column {
                    id: slot
                    required property int index
                    required property var view
                    required property var record
                    readonly property bool nowFollows: screen.nowLine === index + 1
                    width: dayColumn.width

                    NowLine {
                        visible: screen.nowLine === slot.index
                        x: 16
                        width: parent.width - 32
                        timezone: screen.zone
                    }
                    PostRow {
                        width: parent.width
                        view: slot.view
                        index: slot.index
                        opacity: rowPickUp.dragging ? 0.4 : 1
                        onOpened: AppState.navigator.openPost(slot.view.id, page.Window.width)
                        onMenuRequested: (at) => {
                            menu.post = slot.record
                            menu.actions = PostsUi.actionsOf(slot.record)
                            menu.openAt(at)
                        }
                        onSwipeAction: (kind) => runner.run(slot.record, kind, false)

                        // Up or down with a mouse or pen onto a day of the grid; sideways stays the
                        // swipe, and a finger's drag scrolls the page.
                        PostPickUp {
                            id: rowPickUp
                            anchors.fill: parent
                            movable: !!slot.view && screen.canMovePost(slot.view.id)
                            devices: PointerDevice.Mouse | PointerDevice.Stylus
                            verticalOnly: true
                            onDragged: (at, active) => ghost.follow({
                                postId: slot.view.id, time: slot.view.timeText, caption: slot.view.captionText
                            }, at, active)
                            onHeld: (holding) => page.postHeld = holding
                        }
                    }
                    InsetDivider {
                        visible: slot.index < dayRows.count - 1 && !slot.nowFollows
                        width: parent.width
                        indent: 84
                    }
                }
            }
            NowLine {
                visible: dayRows.count > 0 && screen.nowLine === dayRows.count
                x: 16
                width: parent.width - 32
                timezone: screen.zone
            }
        }
    }

    // An empty day.
    Column {
        visible: dayRows.count === 0
        x: 16
        width: page.width - 32
        topPadding: 8
        spacing: 12

        NowLine {
            visible: screen.nowLine >= 0
            width: parent.width
            timezone: screen.zone
        }
        StyledText {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            text: screen.emptyText
            textStyle: Theme.text.subhead
            color: Theme.colors.inkSecondary
        }
    }
}
