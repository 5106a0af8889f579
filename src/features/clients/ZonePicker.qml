import QtQuick
import QtQuick.Controls
import Corvanel.Design
import Corvanel.Clients

// The time-zone picker: open it with `currentZone` set; `finished` gives the chosen zone name, or
// nothing when the user cancelled or dismissed it.
AdaptiveSheet {
    id: sheet
    property string currentZone: "UTC"

    maxWidth: 440
    fullHeight: true

    onAboutToShow: {
        zones.search = ""
        search.text = ""
        // The list opens at the zone in use, which is also where the arrow keys start from.
        list.currentIndex = zones.indexOf(sheet.currentZone)
        list.positionViewAtIndex(Math.max(0, list.currentIndex), ListView.Center)
    }
    onOpened: search.forceActiveFocus()

    ZonePickerModel { id: zones }

    // The picker asks for the whole height it may have; the list takes what the header leaves.
    // Built with the control rather than deferred: the code around it names parts inside by id.
    contentItem: Item { // qmllint disable deferred-property-id
        implicitHeight: sheet.maxHeight - sheet.topPadding - sheet.bottomPadding
        clip: true
        Column {
            anchors.fill: parent
            SheetHeader {
                width: parent.width
                title: "Time Zone"
                leading: TextAction { label: "Cancel"; onClicked: sheet.done(undefined) }
            }
            TextField {
                id: search
                x: 16
                width: parent.width - 32
                placeholderText: "City or region"
                inputMethodHints: Qt.ImhNoPredictiveText
                Accessible.name: "City or region"
                onTextChanged: zones.search = text
                Keys.onDownPressed: list.forceActiveFocus()
            }
            Item { width: 1; height: 8 }
            ListView {
                id: list
                width: parent.width
                height: parent.height - y
                clip: true
                model: zones.zones
                keyNavigationEnabled: true
                boundsBehavior: Flickable.StopAtBounds
                ScrollBar.vertical: ScrollBar {}
                delegate: Pressable {
                    id: row
                    required property string modelData
                    required property int index
                    width: ListView.view.width
                    height: 44
                    radius: 0
                    hoverHighlight: true
                    semanticLabel: zones.label(modelData)
                    Accessible.selected: modelData === sheet.currentZone
                    onTapped: sheet.done(modelData)
                    Keys.onReturnPressed: sheet.done(modelData)

                    Rectangle {
                        anchors.fill: parent
                        visible: row.ListView.isCurrentItem && list.activeFocus
                        color: Theme.selection
                    }
                    StyledText {
                        anchors.left: parent.left
                        anchors.leftMargin: 20
                        anchors.right: check.left
                        anchors.rightMargin: 8
                        anchors.verticalCenter: parent.verticalCenter
                        text: zones.label(row.modelData)
                        elide: Text.ElideRight
                    }
                    Icon {
                        id: check
                        anchors.right: parent.right
                        anchors.rightMargin: 20
                        anchors.verticalCenter: parent.verticalCenter
                        name: "checkmark_alt"
                        color: Theme.colors.accent
                        visible: row.modelData === sheet.currentZone
                    }
                }
            }
        }
    }
}
