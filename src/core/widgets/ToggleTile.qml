import QtQuick
import Corvanel.Design

// A grouped row with a switch; read by accessibility as one switch.
GroupedTile {
    id: root
    property bool value: false
    signal toggled(bool value)

    Accessible.role: Accessible.CheckBox
    Accessible.checkable: true
    Accessible.checked: value
    Accessible.onToggleAction: root.toggled(!value)
    Accessible.onPressAction: root.toggled(!value)

    trailing: Component {
        ToggleSwitch {
            checked: root.value
            activeColor: Theme.colors.success
            Accessible.ignored: true
            onToggled: root.toggled(checked)
        }
    }
}
