import QtQuick
import Corvanel.Design

// A row that swipes sideways to reveal action buttons: `leading` behind its left edge (drag right),
// `trailing` behind its right edge (drag left). The row is the one child; it gives the height.
Item {
    id: root

    default property alias content: row.data
    property list<SwipeButton> leading
    property list<SwipeButton> trailing
    readonly property real offset: controller.offset
    readonly property alias controller: controller

    // Settles the row shut.
    function close() { controller.close() }

    implicitWidth: row.childrenRect.width
    implicitHeight: row.children.length > 0 ? row.children[0].implicitHeight : 0
    clip: true

    SwipeController {
        id: controller
        leadingCount: root.leading.length
        trailingCount: root.trailing.length
    }

    component ActionButton: Rectangle {
        id: button
        property SwipeButton action
        width: controller.buttonWidth
        height: root.height
        color: action.color
        Accessible.role: Accessible.Button
        Accessible.name: action.label
        Accessible.onPressAction: activate()

        function activate() {
            controller.close()
            action.tapped()
        }

        Column {
            anchors.centerIn: parent
            spacing: 4
            Icon {
                anchors.horizontalCenter: parent.horizontalCenter
                name: button.action.icon
                size: 20
                color: "white"
            }
            Text {
                anchors.horizontalCenter: parent.horizontalCenter
                text: button.action.label
                color: "white"
                font.family: Theme.text.body.family
                font.pixelSize: 12
                font.weight: Font.Medium
                width: Math.min(implicitWidth, controller.buttonWidth - 8)
                elide: Text.ElideRight
                horizontalAlignment: Text.AlignHCenter
            }
        }
        MouseArea {
            anchors.fill: parent
            cursorShape: Qt.PointingHandCursor
            onClicked: button.activate()
        }
    }

    Row {
        anchors.left: parent.left
        height: parent.height
        visible: controller.offset > 0
        Repeater {
            model: root.leading
            delegate: ActionButton { action: modelData }
        }
    }

    Row {
        anchors.right: parent.right
        height: parent.height
        visible: controller.offset < 0
        Repeater {
            model: root.trailing
            delegate: ActionButton { action: modelData }
        }
    }

    Item {
        id: row
        x: controller.offset
        width: root.width
        height: root.height
    }

    DragHandler {
        id: drag
        property real last: 0
        target: null
        yAxis.enabled: false
        onActiveChanged: {
            if (active) {
                last = 0
            } else {
                controller.release(centroid.velocity.x)
            }
        }
        onTranslationChanged: {
            if (!active)
                return
            controller.dragBy(translation.x - last)
            last = translation.x
        }
    }
}
