import QtQuick

// Picks a post up to drop it on another day, laid over what shows the post (a chip or a day-list
// row). A press on a movable post holds the pager and the page still (`held`), so that the drag moves
// the post instead of scrolling; a drag reports where the pointer is. Presses and drags it does not
// take go on to what lies under it.
Item {
    id: root

    // The post can be moved: the calendar's rule for its status and time.
    property bool movable: false
    // Pointers that may pick the post up.
    property int devices: PointerDevice.AllDevices
    // A drag starts only along the vertical axis: a sideways drag stays the row's swipe.
    property bool verticalOnly: false
    readonly property bool dragging: drag.active

    // Where the pointer is, in scene coordinates, and whether the drag goes on (false once it ends).
    signal dragged(point scenePosition, bool active)
    signal held(bool holding)

    PointHandler {
        enabled: root.movable
        acceptedDevices: root.devices
        onActiveChanged: root.held(active)
    }
    DragHandler {
        id: drag
        target: null
        enabled: root.movable
        acceptedDevices: root.devices
        xAxis.enabled: !root.verticalOnly
        // The pager and the page scroll on drags too; a post being moved keeps its drag.
        grabPermissions: PointerHandler.CanTakeOverFromAnything
        onActiveChanged: root.dragged(centroid.scenePosition, active)
        onCentroidChanged: if (active) root.dragged(centroid.scenePosition, true)
    }
}
