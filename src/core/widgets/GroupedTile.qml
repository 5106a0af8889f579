import QtQuick
import QtQuick.Layouts
import Corvanel.Design

// A settings-style row: optional leading element, title and subtitle, optional trailing element
// and chevron. A row that answers taps (`tappable`) is a Pressable; its title colour tells whether
// the row itself is the action.
Item {
    id: root
    property string title
    property string subtitle
    property Component leading: null
    property Component trailing: null
    property bool tappable: false
    property bool chevron: false
    property bool destructive: false
    signal clicked()

    readonly property color titleColor: DesignRules.tileTitleColorOf(Theme.colors, destructive, tappable,
                                                                trailing !== null, chevron)

    implicitWidth: row.implicitWidth + 32
    implicitHeight: Math.max(40, row.implicitHeight + 20)
    Accessible.role: tappable ? Accessible.Button : Accessible.StaticText
    Accessible.name: subtitle !== "" ? title + ", " + subtitle : title
    Accessible.onPressAction: if (tappable) root.clicked()

    Pressable {
        anchors.fill: parent
        tapEnabled: root.tappable
        pressedScale: 0.99
        hoverHighlight: root.tappable
        radius: 0
        semanticLabel: root.title
        Accessible.ignored: true
        onTapped: root.clicked()
    }

    RowLayout {
        id: row
        anchors.fill: parent
        anchors.leftMargin: 16
        anchors.rightMargin: 16
        anchors.topMargin: 10
        anchors.bottomMargin: 10
        spacing: 0

        Loader {
            active: root.leading !== null
            visible: active
            sourceComponent: root.leading
            Layout.rightMargin: 12
            Layout.alignment: Qt.AlignVCenter
        }
        Column {
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignVCenter
            spacing: 2
            StyledText {
                width: parent.width
                text: root.title
                textStyle: Theme.text.body
                color: root.titleColor
                elide: Text.ElideRight
                Accessible.ignored: true
            }
            StyledText {
                visible: root.subtitle !== ""
                width: parent.width
                text: root.subtitle
                textStyle: Theme.text.footnote
                wrapMode: Text.Wrap
                Accessible.ignored: true
            }
        }
        Loader {
            active: root.trailing !== null
            visible: active
            sourceComponent: root.trailing
            Layout.leftMargin: 8
            Layout.alignment: Qt.AlignVCenter
        }
        Icon {
            visible: root.chevron
            name: "chevron_right"
            size: 16
            color: Theme.colors.inkTertiary
            Layout.leftMargin: 8
            Layout.alignment: Qt.AlignVCenter
        }
    }
}
