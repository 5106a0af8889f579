import QtQuick
import Qt5Compat.GraphicalEffects
import Corvanel.Design

// A sliding segmented switch. `segments` lists {value, label} in display order; choosing a segment
// emits `activated` with its value (the owner then sets `value`).
Item {
    id: root

    // The selected value; any type the segments use.
    property var value
    // [{ value: ..., label: "..." }, ...] in order.
    property var segments: []
    signal activated(var value)

    readonly property int selectedIndex: {
        for (let i = 0; i < segments.length; ++i) {
            if (segments[i].value === value)
                return i
        }
        return -1
    }
    readonly property real segmentWidth: {
        let widest = 0
        for (let i = 0; i < labels.count; ++i)
            widest = Math.max(widest, labels.itemAt(i) ? labels.itemAt(i).implicitWidth : 0)
        return widest
    }

    implicitWidth: segmentWidth * Math.max(1, segments.length) + 4
    implicitHeight: 34
    Accessible.role: Accessible.PageTabList

    Rectangle {
        id: track
        anchors.fill: parent
        radius: 9
        color: Theme.colors.fill
    }

    RectangularGlow {
        anchors.fill: thumb
        visible: thumb.visible
        glowRadius: 3
        spread: 0.1
        cornerRadius: thumb.radius + glowRadius
        color: Qt.rgba(0, 0, 0, Theme.dark ? 0.25 : 0.08)
    }

    Rectangle {
        id: thumb
        visible: root.selectedIndex >= 0
        y: 2
        height: parent.height - 4
        width: (root.width - 4) / Math.max(1, root.segments.length)
        x: 2 + Math.max(0, root.selectedIndex) * width
        radius: 7
        color: Theme.dark ? Qt.rgba(99 / 255, 99 / 255, 102 / 255, 1) : "white"
        Behavior on x { NumberAnimation { duration: Motion.of(Motion.standard); easing: Motion.spring.easing } }
    }

    Row {
        anchors.fill: parent
        anchors.margins: 2
        Repeater {
            id: labels
            model: root.segments
            delegate: Item {
                id: segment
                required property var modelData
                required property int index
                readonly property bool selected: index === root.selectedIndex
                implicitWidth: label.implicitWidth + 24
                width: (root.width - 4) / Math.max(1, root.segments.length)
                height: parent.height

                Accessible.role: Accessible.PageTab
                Accessible.name: modelData.label
                Accessible.checkable: true
                Accessible.checked: selected
                Accessible.onPressAction: root.activated(modelData.value)

                StyledText {
                    id: label
                    anchors.centerIn: parent
                    text: segment.modelData.label
                    textStyle: Theme.text.subhead
                    color: Theme.colors.ink
                    font.weight: Font.Medium
                    topPadding: 6
                    bottomPadding: 6
                    leftPadding: 12
                    rightPadding: 12
                    Accessible.ignored: true
                }
                MouseArea {
                    anchors.fill: parent
                    cursorShape: Qt.PointingHandCursor
                    onClicked: if (!segment.selected) root.activated(segment.modelData.value)
                }
            }
        }
    }
}
