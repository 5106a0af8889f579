import QtQuick
import QtQuick.Controls
import Corvanel.Design
import Corvanel.State

// Which client a new post is for: the active clients; a tap closes the sheet with that client's id
// (`finished`), any other way of closing gives nothing.
AdaptiveSheet {
    id: sheet
    maxWidth: 440

    // Built with the control rather than deferred: the code around it names parts inside by id.
    contentItem: Column { // qmllint disable deferred-property-id
        SheetHeader {
            width: parent.width
            title: "Post for which client?"
        }
        ListView {
            width: parent.width
            height: Math.min(contentHeight, sheet.maxHeight - 80)
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            model: AppState.activeClients
            delegate: Pressable {
                id: entry
                required property string id
                required property string name
                required property string initials
                required property string color
                required property string avatarUrl
                width: ListView.view.width
                height: 52
                radius: 0
                hoverHighlight: true
                semanticLabel: name
                onTapped: sheet.done(entry.id)

                ClientAvatar {
                    x: 16
                    anchors.verticalCenter: parent.verticalCenter
                    size: 32
                    name: entry.name
                    initials: entry.initials
                    dotColor: entry.color !== "" ? entry.color : "transparent"
                    avatarUrl: entry.avatarUrl
                    Accessible.ignored: true
                }
                StyledText {
                    x: 60
                    width: parent.width - 76
                    anchors.verticalCenter: parent.verticalCenter
                    text: entry.name
                    textStyle: Theme.text.body
                    elide: Text.ElideRight
                    Accessible.ignored: true
                }
            }
        }
        Item { width: 1; height: 12 }
    }
}
