import QtQuick
import Corvanel.Design

// The top bar of a sheet: a leading action (normally "Cancel"), the title with an optional
// subtitle in the middle, and a trailing action (normally the confirming one).
Item {
    id: root
    property string title
    property string subtitle
    property alias leading: leadingSlot.data
    property alias trailing: trailingSlot.data

    implicitWidth: 320
    implicitHeight: 44 + 16

    Item {
        id: leadingSlot
        x: 8
        y: 8
        height: 44
        width: childrenRect.width
    }
    Column {
        anchors.centerIn: parent
        width: Math.max(0, root.width - 2 * Math.max(leadingSlot.width, trailingSlot.width) - 32)
        StyledText {
            width: parent.width
            text: root.title
            textStyle: Theme.text.bodyStrong
            horizontalAlignment: Text.AlignHCenter
            elide: Text.ElideRight
            Accessible.role: Accessible.Heading
        }
        StyledText {
            visible: root.subtitle !== ""
            width: parent.width
            text: root.subtitle
            textStyle: Theme.text.caption
            horizontalAlignment: Text.AlignHCenter
            elide: Text.ElideRight
        }
    }
    Item {
        id: trailingSlot
        anchors.right: parent.right
        anchors.rightMargin: 8
        y: 8
        height: 44
        width: childrenRect.width
    }
}
