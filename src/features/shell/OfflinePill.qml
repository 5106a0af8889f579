import QtQuick
import Corvanel.Design

// Shown while the server cannot be reached: slides down from above the window, and back up.
Item {
    id: pill
    property bool shown: false
    property string text

    implicitWidth: body.width
    implicitHeight: body.height
    // 0 when out of sight above the window, 1 in place.
    property real reveal: shown ? 1 : 0
    Behavior on reveal { NumberAnimation { duration: Motion.of(Motion.standard); easing: Motion.spring.easing } }
    visible: reveal > 0
    enabled: shown

    // A live status: assistive technology announces it when it appears and whenever its text changes.
    Accessible.role: Accessible.AlertMessage
    Accessible.name: shown ? text : ""
    Accessible.ignored: !shown

    Rectangle {
        id: body
        y: -(1 - pill.reveal) * (height + 40)
        width: row.implicitWidth + 28
        height: 34
        radius: height / 2
        color: Theme.colors.elevated
        border.width: Theme.hairlineWidth
        border.color: Theme.colors.hairline
        Row {
            id: row
            anchors.centerIn: parent
            spacing: 8
            Icon {
                anchors.verticalCenter: parent.verticalCenter
                name: "cloud"
                size: 16
                color: Theme.colors.inkSecondary
            }
            StyledText {
                anchors.verticalCenter: parent.verticalCenter
                text: pill.text
                textStyle: Theme.text.subhead
            }
        }
    }
}
