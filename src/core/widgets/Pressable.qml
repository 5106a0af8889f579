import QtQuick
import Corvanel.Design

// The base of every tappable thing: a small spring-back scale on press (an opacity dip when motion
// is reduced), the click cursor, an optional hover tint, long press and secondary click.
// Content goes inside as children; the user of a Pressable gives it its size.
Item {
    id: root

    default property alias content: body.data
    // Whether a primary click does something (the caller handles `tapped`).
    property bool tapEnabled: true
    property bool longPressEnabled: false
    property bool secondaryTapEnabled: false
    property string semanticLabel
    property real pressedScale: 0.97
    property bool hoverHighlight: false
    property real radius: 12

    readonly property bool active: tapEnabled || longPressEnabled
    readonly property bool hovered: mouse.containsMouse
    readonly property bool pressed: mouse.pressedForTap

    signal tapped()
    signal longPressed()
    // The pointer position in this item's coordinates, for a context menu at that point.
    signal secondaryTapped(real x, real y)

    activeFocusOnTab: active
    // A button only while it does something; otherwise its label is read as plain text.
    Accessible.role: active ? Accessible.Button : Accessible.StaticText
    Accessible.name: semanticLabel
    Accessible.focusable: active
    Accessible.onPressAction: if (tapEnabled) root.tapped()
    Keys.onSpacePressed: if (tapEnabled) root.tapped()
    Keys.onReturnPressed: if (tapEnabled) root.tapped()
    Keys.onEnterPressed: if (tapEnabled) root.tapped()

    Rectangle {
        id: highlight
        anchors.fill: parent
        radius: root.radius
        visible: root.hoverHighlight
        color: root.hovered ? Qt.rgba(Theme.colors.fill.r, Theme.colors.fill.g, Theme.colors.fill.b,
                                      Theme.colors.fill.a * 0.7)
                            : "transparent"
        Behavior on color { ColorAnimation { duration: Motion.of(200) } }
    }

    Item {
        id: body
        anchors.fill: parent
        transformOrigin: Item.Center

        states: [
            State {
                name: "pressed"
                when: root.pressed && !Motion.reduced
                PropertyChanges { target: body; scale: root.pressedScale }
            },
            State {
                name: "dimmed"
                when: root.pressed && Motion.reduced
                PropertyChanges { target: body; opacity: 0.6 }
            }
        ]
        transitions: [
            Transition {
                to: "pressed"
                NumberAnimation { property: "scale"; duration: 90; easing: Motion.easeOut }
            },
            Transition {
                from: "pressed"
                NumberAnimation { property: "scale"; duration: 280; easing: Motion.spring.easing }
            },
            Transition {
                NumberAnimation { property: "opacity"; duration: 200 }
            }
        ]
    }

    Rectangle {
        anchors.fill: parent
        anchors.margins: -2
        radius: root.radius + 2
        color: "transparent"
        border.width: 2
        border.color: Theme.focus
        visible: root.activeFocus
    }

    MouseArea {
        id: mouse
        property bool pressedForTap: false

        anchors.fill: parent
        hoverEnabled: true
        // Hover is tracked either way; buttons only when something answers them.
        acceptedButtons: (root.active ? Qt.LeftButton : Qt.NoButton)
                         | (root.secondaryTapEnabled ? Qt.RightButton : Qt.NoButton)
        pressAndHoldInterval: 500

        onPressed: (event) => {
            pressedForTap = event.button === Qt.LeftButton && root.tapEnabled
        }
        onReleased: pressedForTap = false
        onCanceled: pressedForTap = false
        onClicked: (event) => {
            if (event.button === Qt.RightButton)
                root.secondaryTapped(event.x, event.y)
            else if (root.tapEnabled)
                root.tapped()
        }
        onPressAndHold: (event) => {
            if (!root.longPressEnabled || event.button !== Qt.LeftButton) {
                // Leaves the click to come.
                event.accepted = false
                return
            }
            pressedForTap = false
            root.longPressed()
        }
    }

    HoverHandler {
        enabled: root.active
        cursorShape: Qt.PointingHandCursor
    }
}
