import QtQuick
import QtQuick.Controls
import Corvanel.Design
import Corvanel.Posts

// The actions menu of a post, opened at a point of the window: every PostAction of the post, in
// order. Choosing one reports its kind; dismissing reports nothing.
Menu {
    id: menu

    // PostActions.
    property var actions: []
    signal chosen(int kind)

    // Opens from a 1 × 1 area at `scenePosition` inside the window's overlay.
    function openAt(scenePosition) {
        parent = Overlay.overlay
        x = scenePosition.x
        y = scenePosition.y
        open()
    }

    Instantiator {
        model: menu.actions
        delegate: MenuItem {
            required property var modelData
            implicitHeight: 40
            text: modelData.label
            icon.name: modelData.icon
            icon.width: 18
            icon.height: 18
            icon.color: modelData.destructive ? Theme.colors.danger : Theme.colors.ink
            Accessible.name: modelData.label
            onTriggered: menu.chosen(modelData.kind)
        }
        onObjectAdded: (index, object) => menu.insertItem(index, object)
        onObjectRemoved: (index, object) => menu.removeItem(object)
    }
}
