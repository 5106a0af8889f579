import QtQuick
import Corvanel.Design
import Corvanel.State
import Corvanel.Costs

// What posting to X cost in one month, as the server estimates it: the total, a bar per client, and
// each client's accounts with their exports; the month pages back freely and forward up to now.
LargeTitlePage {
    id: page
    title: "Costs"
    leading: TextAction {
        height: parent ? parent.height : 0
        label: "Settings"
        onClicked: AppState.router.pop()
    }

    CostsModel {
        id: costs
    }
    Connections {
        target: costs.download
        function onFailed(message: string) {
            if (page.visible)
                Feedback.showNotice(message, true)
        }
    }
    SaveDialog {
        download: costs.download
        title: "Export"
    }

    component ActionTile: GroupedTile {
        width: parent ? parent.width : 0
        tappable: !costs.download.busy
    }

    Item {
        width: page.width
        height: 52
        IconAction {
            x: 16
            anchors.verticalCenter: parent.verticalCenter
            icon: "chevron_left"
            tooltip: "Previous month"
            onClicked: costs.showPreviousMonth()
        }
        StyledText {
            anchors.centerIn: parent
            text: costs.monthTitle
            textStyle: Theme.text.headline
        }
        IconAction {
            x: parent.width - width - 16
            anchors.verticalCenter: parent.verticalCenter
            icon: "chevron_right"
            tooltip: "Next month"
            enabled: costs.canGoForward
            onClicked: costs.showNextMonth()
        }
    }

    SkeletonList {
        visible: costs.loading
        width: page.width
        count: 3
    }
    EmptyState {
        visible: costs.failed
        width: page.width
        height: Math.max(implicitHeight, page.height - page.barHeight - 120)
        icon: "wifi_slash"
        title: "Can't load costs"
        message: costs.errorMessage
    }

    // The total enters anew with each month shown.
    Repeater {
        model: costs.loading || costs.failed ? [] : [costs.monthTitle]
        delegate: FadeSlideIn {
            x: 16
            width: page.width - 32
            height: totalColumn.implicitHeight + 16
            Column {
                id: totalColumn
                width: parent.width
                StyledText {
                    text: costs.total
                    textStyle: Theme.text.largeTitle
                    font.family: Theme.text.mono.family // tabular figures: the digits keep their places
                }
                StyledText {
                    text: "X API spend this month (estimated)"
                    textStyle: Theme.text.footnote
                    color: Theme.colors.inkSecondary
                }
            }
        }
    }

    // The month's spend per client at a glance, each bar against the largest.
    Column {
        visible: !costs.loading && !costs.failed && costs.clients.length > 0
        x: 16
        width: page.width - 32
        topPadding: 8
        bottomPadding: 16
        spacing: 8
        Accessible.role: Accessible.Chart
        Accessible.name: "Spend per client"
        Repeater {
            model: costs.clients
            delegate: Item {
                id: bar
                required property var modelData
                width: parent ? parent.width : 0
                height: 20
                readonly property real labelWidth: Math.min(160, width * 0.35)
                readonly property real amountWidth: 72
                StyledText {
                    width: bar.labelWidth - 8
                    anchors.verticalCenter: parent.verticalCenter
                    text: bar.modelData.name
                    textStyle: Theme.text.footnote
                    elide: Text.ElideRight
                }
                Rectangle {
                    x: bar.labelWidth
                    anchors.verticalCenter: parent.verticalCenter
                    width: Math.max(3, (bar.width - bar.labelWidth - bar.amountWidth) * bar.modelData.share)
                    height: 10
                    radius: 5
                    color: Theme.colors.accent
                    Behavior on width { enabled: !Motion.reduced; NumberAnimation { duration: 250; easing: Motion.easeOut } }
                }
                StyledText {
                    x: bar.width - bar.amountWidth
                    width: bar.amountWidth
                    anchors.verticalCenter: parent.verticalCenter
                    horizontalAlignment: Text.AlignRight
                    text: bar.modelData.total
                    textStyle: Theme.text.footnote
                }
            }
        }
    }

    EmptyState {
        visible: !costs.loading && !costs.failed && costs.clients.length === 0
        width: page.width
        icon: "money_dollar_circle"
        title: "No spend this month"
        message: "Posting to X costs a little per request; it shows up here per client."
    }

    Repeater {
        model: costs.loading || costs.failed ? [] : costs.clients
        delegate: GroupedSection {
            id: client
            required property var modelData
            width: page.width
            header: modelData.name
            Repeater {
                model: client.modelData.accounts
                delegate: GroupedTile {
                    id: account
                    required property var modelData
                    width: parent ? parent.width : 0
                    title: modelData.title
                    subtitle: modelData.subtitle
                    trailing: Component {
                        StyledText { text: account.modelData.amount }
                    }
                }
            }
            GroupedTile {
                width: parent ? parent.width : 0
                title: "Total"
                trailing: Component {
                    StyledText { text: client.modelData.total; textStyle: Theme.text.bodyStrong }
                }
            }
            ActionTile {
                title: "Export PDF for billing"
                onClicked: costs.exportReport(client.modelData.id, client.modelData.name, "pdf")
            }
            ActionTile {
                title: "Export CSV"
                onClicked: costs.exportReport(client.modelData.id, client.modelData.name, "csv")
            }
        }
    }

    GroupedSection {
        visible: !costs.loading && !costs.failed
        width: page.width
        footer: "Estimates use X's published pay-per-use prices (about $0.015 per post, $0.20 when it contains a link). Check your X developer console for the exact bill."
        ActionTile {
            title: "Export all clients (CSV)"
            onClicked: costs.exportReport("", "", "csv")
        }
    }

    Item { width: page.width; height: 60 }
}
