import QtQuick
import Corvanel.Design
import Corvanel.State
import Corvanel.Clients

// A client's live share links of one kind: one tile per link with "Revoke", and the tile that makes a
// new one. A new link is handed to `linkReady`, the one time its full address is known.
GroupedSection {
    id: section
    required property clientView client
    // "connect-links" or "approval-links".
    required property string kind
    signal linkReady(string title, string validity, string message, string url)

    readonly property ShareLinksModel links: ShareLinksModel {
        client: section.client
        kind: section.kind
        onLinkReady: (title, validity, message, url) => section.linkReady(title, validity, message, url)
    }

    header: links.header
    footer: links.footer

    AccessLoadingTile {
        visible: section.links.loading
        width: parent ? parent.width : 0
    }
    GroupedTile {
        visible: section.links.error !== ""
        width: parent ? parent.width : 0
        title: "Can't load links"
        subtitle: section.links.error
    }
    Repeater {
        model: section.links
        delegate: GroupedTile {
            id: tile
            required property string linkId
            required title
            required subtitle
            width: parent ? parent.width : 0
            trailing: Component {
                TextAction {
                    label: "Revoke"
                    onClicked: section.links.revoke(tile.linkId)
                }
            }
        }
    }
    GroupedTile {
        width: parent ? parent.width : 0
        title: section.links.newTileLabel
        tappable: true
        onClicked: section.links.create()
    }
}
