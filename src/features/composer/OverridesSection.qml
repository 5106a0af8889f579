import QtQuick
import QtQuick.Layouts
import Corvanel.Design
import Corvanel.Composer

// Per-account options: each selected account's Instagram format and its own caption. Folded by
// default; shown when two or more accounts are selected or one is on Instagram.
Column {
    id: root
    required property Composer composer

    visible: composer.overridesVisible

    Pressable {
        width: parent.width
        height: 36
        radius: 8
        semanticLabel: "Per-account options"
        Accessible.role: Accessible.Button
        Accessible.checkable: true
        Accessible.checked: root.composer.showOverrides
        Accessible.description: root.composer.showOverrides ? "Expanded" : "Collapsed"
        onTapped: root.composer.showOverrides = !root.composer.showOverrides

        Row {
            anchors.verticalCenter: parent.verticalCenter
            spacing: 6
            StyledText {
                text: "Per-account options"
                textStyle: Theme.text.bodyStrong
                Accessible.ignored: true
            }
            Icon {
                anchors.verticalCenter: parent.verticalCenter
                name: "chevron_right"
                size: 14
                color: Theme.colors.inkSecondary
                rotation: root.composer.showOverrides ? 90 : 0
                Behavior on rotation { NumberAnimation { duration: Motion.of(Motion.standard); easing: Motion.spring.easing } }
            }
        }
    }

    // The blocks grow and shrink from the top.
    Item {
        id: body
        width: parent.width
        clip: true
        height: root.composer.showOverrides ? blocks.implicitHeight : 0
        visible: height > 0
        Behavior on height { NumberAnimation { duration: Motion.of(Motion.standard); easing: Motion.spring.easing } }

        Column {
            id: blocks
            width: parent.width

            Repeater {
                model: root.composer.accountOptions
                delegate: Column {
                    id: block
                    required property string key
                    required property string label
                    required property string handle
                    required property string avatarUrl
                    required property string platform
                    required property bool isInstagram
                    required property string igFormat
                    required property bool hasOverride
                    required property string overrideText
                    required property string overrideHint
                    width: blocks.width
                    topPadding: 12
                    spacing: 8

                    RowLayout {
                        width: parent.width
                        spacing: 8
                        AccountAvatar {
                            size: 22
                            handle: block.handle
                            platform: block.platform
                            avatarUrl: block.avatarUrl
                            Accessible.ignored: true
                        }
                        StyledText {
                            Layout.fillWidth: true
                            text: block.label
                            textStyle: Theme.text.subhead
                            color: Theme.colors.ink
                            elide: Text.ElideRight
                        }
                        Segmented {
                            visible: block.isInstagram
                            value: block.igFormat
                            segments: [
                                { value: "feed", label: "Feed" },
                                { value: "reel", label: "Reel" },
                                { value: "story", label: "Story" },
                            ]
                            onActivated: (value) => root.composer.setIgFormat(block.key, value)
                            Accessible.name: "Format for " + block.label
                        }
                    }

                    PillButton {
                        visible: !block.hasOverride
                        style: PillButton.Plain
                        icon: "text_cursor"
                        label: "Custom caption"
                        onClicked: root.composer.addOverride(block.key)
                    }
                    GrowingTextArea {
                        visible: block.hasOverride
                        width: parent.width
                        text: block.overrideText
                        placeholderText: block.overrideHint
                        minLines: 2
                        maxLines: 8
                        trailingInset: 32
                        accessibleName: block.overrideHint
                        onEdited: (text) => root.composer.setOverride(block.key, text)

                        SmallIconButton {
                            anchors.right: parent.right
                            anchors.top: parent.top
                            anchors.margins: 4
                            icon: "xmark_circle_fill"
                            tooltip: "Use the main caption"
                            onTapped: root.composer.removeOverride(block.key)
                        }
                    }
                }
            }
        }
    }
}
