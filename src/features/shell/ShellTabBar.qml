import QtQuick
import Corvanel.Design

// The narrow window's navigation: five tabs along the bottom.
Rectangle {
    id: bar
    required property var tabs
    required property int currentBranch
    signal go(int index)

    implicitHeight: 56
    color: Theme.colors.bar

    Rectangle {
        width: parent.width
        height: Theme.hairlineWidth
        color: Theme.colors.hairline
    }
    Row {
        anchors.fill: parent
        Repeater {
            model: bar.tabs
            delegate: Pressable {
                id: tab
                required property int index
                required property var modelData
                readonly property bool selected: index === bar.currentBranch
                width: bar.width / bar.tabs.length
                height: bar.height
                radius: 0
                pressedScale: 0.94
                semanticLabel: modelData.label
                Accessible.role: Accessible.PageTab
                Accessible.selected: selected
                onTapped: bar.go(index)

                Column {
                    anchors.centerIn: parent
                    spacing: 2
                    Icon {
                        anchors.horizontalCenter: parent.horizontalCenter
                        name: tab.selected ? tab.modelData.selectedIcon : tab.modelData.icon
                        size: 22
                        color: tab.selected ? Theme.colors.accent : Theme.colors.inkSecondary
                    }
                    StyledText {
                        anchors.horizontalCenter: parent.horizontalCenter
                        text: tab.modelData.label
                        textStyle: Theme.text.caption
                        color: tab.selected ? Theme.colors.accent : Theme.colors.inkSecondary
                    }
                }
            }
        }
    }
}
