import QtQuick
import Corvanel.Design
import Corvanel.Composer

// The main caption's length against each selected platform's limit: blue near the limit, red and
// bold beyond it.
Flow {
    id: root
    required property Composer composer

    visible: composer.counters.count > 0
    spacing: 12

    Repeater {
        model: root.composer.counters
        delegate: Row {
            id: counter
            required property string key
            required property string text
            required property int tone
            required property bool over
            required property string accessibleLabel
            spacing: 4
            Accessible.role: Accessible.StaticText
            Accessible.name: accessibleLabel

            PlatformGlyph {
                anchors.verticalCenter: parent.verticalCenter
                size: 12
                width: 12
                height: 12
                platform: counter.key
                color: counter.over ? Theme.colors.danger : Theme.colors.ink
                Accessible.ignored: true
                Behavior on color { ColorAnimation { duration: Motion.of(Motion.quick) } }
            }
            StyledText {
                anchors.verticalCenter: parent.verticalCenter
                text: counter.text
                textStyle: Theme.text.footnote
                font.weight: counter.over ? Font.DemiBold : Font.Normal
                color: Theme.colors.forTone(counter.tone)
                Accessible.ignored: true
                Behavior on color { ColorAnimation { duration: Motion.of(Motion.quick) } }
            }
        }
    }
}
