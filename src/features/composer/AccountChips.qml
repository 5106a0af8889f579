import QtQuick
import Corvanel.Design
import Corvanel.Composer

// The accounts of the client as chips: selected ones are posted to. Accounts that need reconnecting
// are dimmed and ignore taps. A client without accounts says how to connect one.
Item {
    id: root
    required property Composer composer

    visible: composer.hasClient
    implicitHeight: composer.noAccountsText !== "" ? none.implicitHeight : chips.implicitHeight

    StyledText {
        id: none
        visible: root.composer.noAccountsText !== ""
        width: parent.width
        text: root.composer.noAccountsText
        textStyle: Theme.text.footnote
        wrapMode: Text.Wrap
    }

    Flow {
        id: chips
        visible: !none.visible
        width: parent.width
        spacing: 8

        Repeater {
            model: root.composer.accountChips
            delegate: TamvoChip {
                id: chip
                required property string key
                required property string handle
                required property string platform
                required property string avatarUrl
                required label
                required selected
                required enabled
                avatar: Component {
                    AccountAvatar {
                        size: 26
                        handle: chip.handle
                        platform: chip.platform
                        avatarUrl: chip.avatarUrl
                        Accessible.ignored: true
                    }
                }
                onClicked: root.composer.toggleAccount(key)
            }
        }
    }
}
