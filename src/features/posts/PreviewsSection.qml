import QtQuick
import QtQuick.Layouts
import Corvanel.Design
import Corvanel.Posts

// The previews of a saved post, one target at a time, from a PreviewsView. Choosing another target
// reports its index; the owner rebuilds the view.
ColumnLayout {
    id: root

    // A PreviewsView.
    property var view
    signal chosen(int index)

    visible: !!(view && view.visible)
    spacing: 12

    RowLayout {
        Layout.fillWidth: true
        Layout.leftMargin: 16
        Layout.rightMargin: 16
        StyledText {
            text: "PREVIEW"
            textStyle: Theme.text.footnote
            Layout.fillWidth: true
        }
        Segmented {
            visible: !!(root.view && root.view.showsChoices)
            Layout.maximumWidth: 320
            Layout.preferredWidth: Math.min(320, 110 * (root.view ? root.view.choices.length : 0))
            segments: root.view ? root.view.choices.map((label, index) => ({ value: index, label: label })) : []
            value: root.view ? root.view.index : 0
            onActivated: (value) => root.chosen(value)
        }
    }

    // The preview of the shown target; a new account cross-fades in.
    Item {
        id: stage
        Layout.alignment: Qt.AlignHCenter
        Layout.preferredWidth: Math.min(400, root.width - 32)
        Layout.preferredHeight: shown.implicitHeight
        readonly property string key: root.view ? root.view.accountId : ""
        onKeyChanged: if (!Motion.reduced) fade.restart()

        Loader {
            id: shown
            width: parent.width
            active: root.visible
            sourceComponent: root.view && root.view.instagram ? instagramCard : xCard
            opacity: 1
        }
        NumberAnimation {
            id: fade
            target: shown
            property: "opacity"
            from: 0
            to: 1
            duration: Motion.of(280)
        }
    }

    Component {
        id: instagramCard
        InstagramPreview { view: root.view.instagramPreview }
    }
    Component {
        id: xCard
        XPreview { view: root.view.xPreview }
    }
}
