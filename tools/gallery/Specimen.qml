import QtQuick
import Corvanel.Design

// One labelled exhibit on a gallery page.
Column {
    id: root
    property string caption
    default property alias content: holder.data
    spacing: 10

    StyledText {
        text: root.caption
        textStyle: Theme.text.mono
        color: Theme.colors.inkTertiary
    }
    Item {
        id: holder
        width: childrenRect.width
        height: childrenRect.height
    }
}
