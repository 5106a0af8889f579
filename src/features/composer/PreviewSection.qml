import QtQuick
import Corvanel.Design
import Corvanel.Composer
import Corvanel.Posts

// How the post will look: the first selected account of the chosen platform, with a switch when
// the accounts span two or more platforms.
Column {
    id: root
    required property Composer composer

    visible: composer.previewVisible
    spacing: 12

    Item {
        width: parent.width
        height: Math.max(title.implicitHeight, platforms.visible ? platforms.implicitHeight : 0)
        StyledText {
            id: title
            anchors.verticalCenter: parent.verticalCenter
            text: "Preview"
            textStyle: Theme.text.bodyStrong
            Accessible.role: Accessible.Heading
        }
        Segmented {
            id: platforms
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            visible: root.composer.previewPlatforms.length >= 2
            value: root.composer.previewPlatform
            segments: root.composer.previewPlatforms
            onActivated: (value) => root.composer.previewPlatform = value
            Accessible.name: "Preview platform"
        }
    }

    // The preview of the shown account; another account cross-fades in.
    Item {
        id: stage
        anchors.horizontalCenter: parent.horizontalCenter
        width: Math.min(400, root.width)
        height: shown.item ? (shown.item as Item).implicitHeight : 0
        readonly property string key: root.composer.previewAccountId
        onKeyChanged: if (!Motion.reduced) fade.restart()

        Loader {
            id: shown
            width: parent.width
            active: root.visible
            sourceComponent: root.composer.previewIsInstagram ? instagramCard : xCard
        }
        NumberAnimation {
            id: fade
            target: shown
            property: "opacity"
            from: 0
            to: 1
            duration: Motion.of(Motion.standard)
        }
    }

    Component {
        id: instagramCard
        InstagramPreview { view: root.composer.instagramPreview }
    }
    Component {
        id: xCard
        XPreview { view: root.composer.xPreview }
    }
}
