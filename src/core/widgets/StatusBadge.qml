import QtQuick
import Corvanel.Design

// A post's status as a tinted pill with icon and word, or (`compact`) the icon alone. A new status
// cross-fades in, growing from 0.85.
Item {
    id: root
    property string status
    property bool compact: false

    implicitWidth: shown.implicitWidth
    implicitHeight: shown.implicitHeight
    Accessible.role: Accessible.StaticText
    Accessible.name: DesignRules.statusLabel(status)

    component Face: Item {
        id: face
        property string status
        readonly property color tone: Theme.colors.forStatus(status)
        implicitWidth: root.compact ? 14 : row.implicitWidth + 18
        implicitHeight: root.compact ? 14 : row.implicitHeight + 6
        Accessible.ignored: true

        Rectangle {
            visible: !root.compact
            anchors.fill: parent
            radius: height / 2
            color: Qt.rgba(face.tone.r, face.tone.g, face.tone.b, 31 / 255)
        }
        Row {
            id: row
            x: root.compact ? 0 : 8
            anchors.verticalCenter: parent.verticalCenter
            spacing: 4
            Icon {
                name: DesignRules.statusIcon(face.status)
                size: 14
                color: face.tone
                anchors.verticalCenter: parent.verticalCenter
            }
            StyledText {
                visible: !root.compact
                text: DesignRules.statusLabel(face.status)
                textStyle: Theme.text.footnote
                font.weight: Font.DemiBold
                color: face.tone
                anchors.verticalCenter: parent.verticalCenter
                Accessible.ignored: true
            }
        }
    }

    Face {
        id: leaving
        opacity: 0
        anchors.centerIn: parent
        width: implicitWidth
        height: implicitHeight
    }
    Face {
        id: shown
        status: root.status
        anchors.centerIn: parent
        width: implicitWidth
        height: implicitHeight
    }

    property string previous: status
    onStatusChanged: {
        leaving.status = previous
        previous = status
        swap.restart()
    }

    ParallelAnimation {
        id: swap
        NumberAnimation { target: leaving; property: "opacity"; from: 1; to: 0; duration: Motion.of(Motion.standard) }
        NumberAnimation { target: shown; property: "opacity"; from: 0; to: 1; duration: Motion.of(Motion.standard) }
        NumberAnimation { target: shown; property: "scale"; from: 0.85; to: 1; duration: Motion.of(Motion.standard); easing: Motion.easeOut }
    }
}
