import QtQuick
import QtQuick.Controls
import Corvanel.Design
import Corvanel.Activity
import Corvanel.State
import Corvanel.Clients

// The workspace's activity log, newest first and grouped by day, for the selected client or all of
// them: searchable, filtered by who and what, paged by scrolling and topped up live. Staff see their
// own presence above it.
LargeTitlePage {
    id: page
    title: "Activity"
    refreshable: true
    refreshing: log.loading
    onRefresh: log.reload()

    ActivityLogModel {
        id: log
        clientId: AppState.selectedClientId.clientId
        Component.onCompleted: reload()
    }
    ActivityFilterSheet { id: filterSheet; log: log }
    ActivityExportSheet { id: exportSheet }
    ActivityDetailSheet { id: detailSheet }

    leading: ClientSwitcherButton {
        anchors.verticalCenter: parent ? parent.verticalCenter : undefined
    }
    actions: [
        IconAction {
            icon: "line_horizontal_3_decrease_circle"
            tooltip: "Filter"
            onClicked: filterSheet.open()
        },
        IconAction {
            icon: "square_arrow_up"
            tooltip: "Export"
            onClicked: exportSheet.open()
        }
    ]
    header: Component {
        TextField {
            placeholderText: "Search activity"
            Accessible.name: placeholderText
            onTextEdited: log.setSearch(text)
        }
    }

    PresenceStrip {
        visible: !AppState.me.isClient
        x: 16
        width: page.width - 32
        onOpened: AppState.router.go("/activity/presence")
    }
    Flow {
        visible: log.actionChip !== "" || log.actorChip !== ""
        x: 16
        width: page.width - 32
        topPadding: 12
        spacing: 8
        TamvoChip {
            visible: log.actionChip !== ""
            label: log.actionChip
            selected: true
            onClicked: log.clearActionFilter()
        }
        TamvoChip {
            visible: log.actorChip !== ""
            label: log.actorChip
            selected: true
            onClicked: log.clearActorFilter()
        }
    }
    EmptyState {
        visible: log.error !== "" && log.count === 0
        width: page.width
        height: Math.max(implicitHeight, page.height - page.barHeight - 220)
        icon: "wifi_slash"
        title: "Can't load activity"
        message: log.error
        actionLabel: "Try again"
        onAction: log.reload()
    }
    SkeletonList {
        visible: log.loading && log.count === 0
        width: page.width
        count: 6
    }
    EmptyState {
        visible: log.empty
        width: page.width
        height: Math.max(implicitHeight, page.height - page.barHeight - 220)
        icon: "clock"
        title: "No activity yet"
        message: "Everything you and Corvanel do shows up here."
    }

    model: log
    delegate: Column {
        id: slot
        required property int index
        required property string summary
        required property string clientId
        required property string icon
        required property bool problem
        required property bool system
        required property string meta
        required property string accessibleLabel
        required property string day
        required property bool firstOfDay
        required property bool lastOfDay
        required property int indexInDay

        width: ListView.view.width

        StyledText {
            visible: slot.firstOfDay
            x: 16
            topPadding: 20
            bottomPadding: 8
            textStyle: Theme.text.mono
            color: Theme.colors.accent
            text: slot.day
        }
        FadeSlideIn {
            index: slot.indexInDay
            x: 16
            width: parent.width - 32
            height: entry.height
            Rectangle {
                // One rounded block per day: only the day's first and last rows round their corners.
                anchors.fill: parent
                anchors.topMargin: slot.firstOfDay ? 0 : -12
                anchors.bottomMargin: slot.lastOfDay ? 0 : -12
                radius: 12
                color: Theme.colors.surface
            }
            ActivityRow {
                id: entry
                width: parent.width
                summary: slot.summary
                clientId: slot.clientId
                icon: slot.icon
                problem: slot.problem
                system: slot.system
                meta: slot.meta
                accessibleLabel: slot.accessibleLabel
                onTapped: {
                    detailSheet.detail = log.detail(slot.index)
                    detailSheet.open()
                }
            }
            InsetDivider {
                visible: !slot.lastOfDay
                anchors.bottom: parent.bottom
                width: parent.width
                indent: 56
            }
        }
    }

    // The next page is read once the list is within 600 of its end.
    Connections {
        target: page.flickable
        function onContentYChanged() {
            const f = page.flickable
            if (f.contentHeight - (f.contentY - f.originY) - f.height < 600)
                log.more()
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
            height: log.loadingMore ? 14 + 32 + 120 : 120
            Skeleton {
                visible: log.loadingMore
                anchors.horizontalCenter: parent.horizontalCenter
                y: 16
                width: 120
                height: 14
                radius: 6
            }
        }
    }
}
