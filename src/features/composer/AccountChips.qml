import QtQuick
import Corvanel.Design

// A client's accounts as chips (rows with key, handle, label, platform, avatarUrl, selected and
// enabled): selected ones are posted to. Accounts that need reconnecting are dimmed and ignore taps.
// `emptyText`, when given, says why there are none.
Item {
    id: root
    // The chip rows.
    required property var chips
    property string emptyText
    signal toggled(string key)

    implicitHeight: emptyText !== "" ? none.implicitHeight : flow.implicitHeight

    StyledText {
        id: none
        visible: root.emptyText !== ""
        width: parent.width
        text: root.emptyText
        textStyle: Theme.text.footnote
        wrapMode: Text.Wrap
    }

    Flow {
        id: flow
        visible: !none.visible
        width: parent.width
        spacing: 8

        Repeater {
            model: root.chips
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
                onClicked: root.toggled(key)
            }
        }
    }
}
