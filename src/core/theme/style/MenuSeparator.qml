import QtQuick
import QtQuick.Templates as T
import Corvanel.Design

T.MenuSeparator {
    implicitWidth: 180
    implicitHeight: 9
    padding: 4
    contentItem: Rectangle {
        implicitHeight: Theme.hairlineWidth
        color: Theme.colors.hairline
    }
}
