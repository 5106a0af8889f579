import QtQuick
import QtQuick.Controls
import Corvanel.Design

// A multi-line field that grows with its text from `minLines` to `maxLines` and scrolls beyond,
// on the filled background of text fields. `edited` reports the user's changes; `text` follows the
// owner's value without moving the cursor.
Item {
    id: root
    property string text
    property string placeholderText
    property int minLines: 2
    property int maxLines: 6
    property textStyle textStyle: Theme.text.body
    // The field's name for assistive technology.
    property string accessibleName
    // Room kept free at the right edge, for a trailing button.
    property real trailingInset: 0
    property alias field: area
    signal edited(string text)

    readonly property real lineHeight: area.font.pixelSize * 1.3
    readonly property real boxHeight: Math.max(minLines * lineHeight, Math.min(maxLines * lineHeight, area.contentHeight))
                                      + area.topPadding + area.bottomPadding

    implicitWidth: 240
    implicitHeight: boxHeight

    Rectangle {
        anchors.fill: parent
        radius: 12
        color: Theme.colors.fill
        border.width: area.activeFocus ? 1.5 : 0
        border.color: Theme.colors.ink
    }

    ScrollView {
        id: scroller
        anchors.fill: parent
        anchors.rightMargin: root.trailingInset
        ScrollBar.horizontal.policy: ScrollBar.AlwaysOff

        TextArea {
            id: area
            text: root.text
            placeholderText: root.placeholderText
            font.family: root.textStyle.family
            font.pixelSize: root.textStyle.size
            font.weight: root.textStyle.weight
            wrapMode: TextEdit.Wrap
            background: null
            Accessible.name: root.accessibleName
            onTextChanged: if (text !== root.text) root.edited(text)
        }
    }
}
