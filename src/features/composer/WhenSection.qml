import QtQuick
import Corvanel.Design
import Corvanel.Composer

// When the post goes out: the queue, a picked time, now, or kept as a draft; the line below says
// what that means, and in "Pick time" it opens the time sheet.
Column {
    id: root
    required property Composer composer

    spacing: 8

    StyledText {
        text: "When"
        textStyle: Theme.text.bodyStrong
        Accessible.role: Accessible.Heading
    }
    Segmented {
        width: parent.width
        value: root.composer.when
        segments: [
            { value: Composer.Queue, label: "Queue" },
            { value: Composer.Pick, label: "Pick time" },
            { value: Composer.Now, label: "Now" },
            { value: Composer.Draft, label: "Draft" },
        ]
        onActivated: (value) => root.composer.setWhen(value)
        Accessible.name: "When"
    }
    Pressable {
        width: parent.width
        height: line.implicitHeight + 8
        tapEnabled: root.composer.whenPressable
        radius: 8
        semanticLabel: root.composer.whenText
        onTapped: root.composer.chooseTime()

        Row {
            anchors.verticalCenter: parent.verticalCenter
            spacing: 6
            Icon {
                anchors.verticalCenter: parent.verticalCenter
                name: "clock"
                size: 15
                color: Theme.colors.inkSecondary
            }
            StyledText {
                id: line
                anchors.verticalCenter: parent.verticalCenter
                text: root.composer.whenText
                textStyle: Theme.text.subhead
                color: root.composer.whenTextIsAccent ? Theme.colors.accent : Theme.colors.inkSecondary
                Accessible.ignored: true
            }
        }
    }
}
