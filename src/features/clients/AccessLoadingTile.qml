import QtQuick
import Corvanel.Design

// The one placeholder row of a link or login list while it loads.
Item {
    implicitHeight: 44
    Skeleton {
        x: 16
        anchors.verticalCenter: parent.verticalCenter
        width: 160
        height: 14
        radius: 6
    }
}
