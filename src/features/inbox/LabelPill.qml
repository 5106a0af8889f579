import QtQuick
import Corvanel.Design
import Corvanel.Inbox

// A thread's label as a small pill; nothing for "none".
Rectangle {
    id: root
    property string label
    readonly property var colors: InboxUi.labelColors(label, Theme.dark)

    visible: label !== "none" && label !== ""
    implicitWidth: visible ? text.implicitWidth + 16 : 0
    implicitHeight: visible ? text.implicitHeight + 4 : 0
    radius: height / 2
    color: colors.background

    StyledText {
        id: text
        anchors.centerIn: parent
        text: root.label === "spam" ? "Spam, hidden" : InboxUi.labelName(root.label)
        textStyle: Theme.text.caption
        font.weight: Font.DemiBold
        color: root.colors.foreground
    }
}
