import QtQuick
import QtQuick.Controls
import Corvanel.Design

// A scrolling page of exhibits under a title.
Flickable {
    id: root
    property string title
    property Item hoverTarget: null
    default property alias content: body.data

    contentWidth: width
    contentHeight: column.height + 48
    clip: true
    ScrollBar.vertical: ScrollBar {}

    Column {
        id: column
        x: 40
        y: 32
        width: root.width - 80
        spacing: 28
        StyledText {
            text: root.title
            textStyle: Theme.text.title1
        }
        Flow {
            id: body
            width: parent.width
            spacing: 36
        }
    }
}
