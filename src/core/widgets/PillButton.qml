import QtQuick
import QtQuick.Layouts
import Corvanel.Design

// The pill-shaped button: filled (ink), tinted (outlined) or plain (accent text). `enabled: false`
// stands for "no action"; a loading button shows a spinner and ignores taps too.
Item {
    id: root

    enum PillStyle { Filled, Tinted, Plain }

    property string label
    property string icon
    property int style: PillButton.Filled
    property bool loading: false
    // Take the full width of a layout.
    property bool expand: false

    readonly property bool interactive: enabled && !loading
    readonly property bool hoverLifted: style === PillButton.Filled && interactive && pressable.hovered
    readonly property color restingForeground: style === PillButton.Filled ? Theme.colors.background
                                               : style === PillButton.Tinted ? Theme.colors.ink
                                               : Theme.colors.accent
    // The hover layer and its text are the same warm red and near-black in both modes.
    readonly property color foreground: hoverLifted ? "#16140F" : restingForeground

    signal clicked()

    // The spinner or icon and the gap after it.
    readonly property real leadWidth: loading ? 16 + 6 : icon !== "" ? 17 + 6 : 0

    implicitHeight: 34
    implicitWidth: leadWidth + text.implicitWidth + 32
    Layout.fillWidth: expand
    opacity: interactive ? 1 : 0.4

    Pressable {
        id: pressable
        anchors.fill: parent
        tapEnabled: root.interactive
        pressedScale: 0.97
        radius: height / 2
        semanticLabel: root.label
        onTapped: root.clicked()

        Rectangle {
            id: pill
            anchors.fill: parent
            radius: height / 2
            color: root.style === PillButton.Filled ? Theme.colors.ink : "transparent"
            border.width: root.style === PillButton.Tinted ? 1 : 0
            border.color: Theme.colors.hairline
        }

        // The hover layer rises from the bottom edge; a band that grows upwards, showing a pill of
        // the full size, keeps it inside the rounded shape.
        Item {
            id: rise
            anchors.bottom: parent.bottom
            width: parent.width
            height: root.hoverLifted ? parent.height : 0
            clip: true
            visible: height > 0
            Behavior on height { NumberAnimation { duration: Motion.of(200); easing: Motion.easeOutExpo } }

            Rectangle {
                anchors.bottom: parent.bottom
                width: pill.width
                height: pill.height
                radius: height / 2
                color: "#FF5A36"
            }
        }

        Row {
            id: content
            anchors.centerIn: parent
            spacing: 6

            Spinner {
                visible: root.loading
                size: 16
                strokeWidth: 2
                color: root.foreground
                anchors.verticalCenter: parent.verticalCenter
            }
            Icon {
                visible: !root.loading && root.icon !== ""
                name: root.icon
                size: 17
                color: root.foreground
                anchors.verticalCenter: parent.verticalCenter
            }
            StyledText {
                id: text
                text: root.label
                textStyle: Theme.text.bodyStrong
                color: root.foreground
                elide: Text.ElideRight
                maximumLineCount: 1
                width: Math.min(implicitWidth, root.width - 32 - root.leadWidth)
                anchors.verticalCenter: parent.verticalCenter
                Behavior on color { ColorAnimation { duration: Motion.of(200); easing: Motion.easeOutExpo } }
            }
        }
    }
}
