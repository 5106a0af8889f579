import QtQuick
import Qt5Compat.GraphicalEffects
import Corvanel.Design

// Rows on one rounded card, with an optional header above and footer below; hairlines between the
// rows. The rows are the children.
Column {
    id: root
    default property alias rows: rowsColumn.data
    property string header
    property string footer

    leftPadding: 16
    rightPadding: 16
    bottomPadding: 28
    spacing: 0

    StyledText {
        visible: root.header !== ""
        width: root.width - 32
        leftPadding: 16
        rightPadding: 16
        bottomPadding: 8
        text: root.header
        textStyle: Theme.text.mono
        color: Theme.colors.accent
        elide: Text.ElideRight
        Accessible.role: Accessible.Heading
    }

    Item {
        id: card
        width: root.width - 32
        height: rowsColumn.height

        Item {
            id: clipped
            anchors.fill: parent
            // Without shader effects (the software renderer) rows are not cut to the corners.
            layer.enabled: GraphicsInfo.api !== GraphicsInfo.Software
            layer.effect: OpacityMask {
                maskSource: Rectangle {
                    width: clipped.width
                    height: clipped.height
                    radius: 20
                    antialiasing: true
                }
            }

            Rectangle {
                anchors.fill: parent
                color: Theme.colors.surface
            }
            Column {
                id: rowsColumn
                width: parent.width
            }
            Repeater {
                model: Math.max(0, rowsColumn.visibleChildren.length - 1)
                delegate: InsetDivider {
                    required property int index
                    readonly property Item above: index < rowsColumn.visibleChildren.length ? rowsColumn.visibleChildren[index] : null
                    width: card.width
                    indent: 16
                    y: above ? above.y + above.height - Theme.hairlineWidth : 0
                }
            }
        }

        Rectangle {
            anchors.fill: parent
            radius: 20
            color: "transparent"
            border.width: Theme.hairlineWidth
            border.color: Theme.colors.hairline
            antialiasing: true
        }
    }

    StyledText {
        visible: root.footer !== ""
        width: root.width - 32
        leftPadding: 16
        rightPadding: 16
        topPadding: 8
        text: root.footer
        textStyle: Theme.text.footnote
        wrapMode: Text.Wrap
    }
}
