import QtQuick
import QtQuick.Layouts
import Corvanel.Design

// `count` placeholder rows of a list while it loads.
Column {
    id: root
    property int count: 6
    Accessible.role: Accessible.Indicator
    Accessible.name: "Loading"

    Repeater {
        model: root.count
        delegate: Item {
            id: placeholder
            required property int index
            readonly property int barWidth: DesignRules.skeletonBarWidth(index)
            width: root.width
            height: 52 + 24

            Skeleton {
                x: 16
                y: 12
                width: 52
                height: 52
                radius: 10
            }
            Column {
                x: 16 + 52 + 12
                width: parent.width - x - 16
                anchors.verticalCenter: parent.verticalCenter
                spacing: 8
                Skeleton { width: placeholder.barWidth; height: 14; radius: 6 }
                Skeleton { width: parent.width; height: 12; radius: 6 }
            }
        }
    }
}
