import QtQuick
import QtQuick.Templates as T
import Corvanel.Design

// The switch: a rounded track that fills with `activeColor` and a white knob that slides across.
T.Switch {
    id: control
    property color activeColor: Theme.colors.accent

    implicitWidth: 46
    implicitHeight: 28
    padding: 0
    focusPolicy: Qt.TabFocus

    // Built with the control rather than deferred: the code around it names parts inside by id.
    indicator: Rectangle { // qmllint disable deferred-property-id
        width: control.width
        height: control.height
        radius: height / 2
        color: control.checked ? control.activeColor : Theme.colors.fill
        opacity: control.enabled ? 1 : 0.4
        border.width: control.visualFocus ? 2 : 0
        border.color: Theme.focus
        Behavior on color { ColorAnimation { duration: Motion.of(Motion.quick) } }

        Rectangle {
            id: knob
            width: parent.height - 4
            height: width
            radius: width / 2
            y: 2
            x: control.checked ? parent.width - width - 2 : 2
            color: "white"
            border.width: Theme.hairlineWidth
            border.color: Qt.rgba(0, 0, 0, 0.06)
            scale: control.pressed ? 1.06 : 1
            Behavior on x { NumberAnimation { duration: Motion.of(Motion.standard); easing: Motion.spring.easing } }
            Behavior on scale { NumberAnimation { duration: Motion.of(Motion.quick) } }
        }
    }

    HoverHandler { cursorShape: Qt.PointingHandCursor }
}
