import QtQuick
import QtQuick.Controls
import Qt5Compat.GraphicalEffects
import Corvanel.Design

// A sheet that fits the window: a centred dialog when the window is wide (700 and more), else a
// bottom sheet, or a sheet of nearly the full height with `fullHeight`. The content is the child;
// its implicit height sizes the sheet. `done(value)` closes it and `finished` reports the value
// (undefined when closed by Escape or a click outside).
Popup {
    id: sheet
    property real maxWidth: 520
    property bool fullHeight: false
    readonly property int form: DesignRules.sheetFormOf(parent ? parent.width : 0, fullHeight)
    readonly property bool isDialog: form === DesignRules.Dialog
    property var result
    signal finished(var result)

    function done(value) {
        result = value
        close()
    }

    // 0 when in place, 1 when out of sight below the window (sheets only).
    property real slide: 0
    // How far a drag on a bottom sheet has pulled it down.
    property real pull: 0

    parent: Overlay.overlay
    modal: true
    dim: true
    padding: 0
    topPadding: isDialog ? 0 : 20
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside

    readonly property real windowWidth: parent ? parent.width : 0
    readonly property real windowHeight: parent ? parent.height : 0
    readonly property real maxHeight: isDialog ? windowHeight * (fullHeight ? 0.9 : 0.75)
                                    : form === DesignRules.FullHeightSheet ? windowHeight - 12
                                    : windowHeight - 48

    width: isDialog ? Math.min(maxWidth, windowWidth - 48) : windowWidth
    height: form === DesignRules.FullHeightSheet ? maxHeight
            : Math.min(maxHeight, implicitContentHeight + topPadding + bottomPadding)
    x: (windowWidth - width) / 2
    y: isDialog ? (windowHeight - height) / 2
                : windowHeight - height + slide * (height + 24) + pull
    transformOrigin: Popup.Center

    onOpened: pull = 0
    onClosed: {
        const value = result
        result = undefined
        pull = 0
        finished(value)
    }

    Overlay.modal: Rectangle { color: Qt.rgba(0, 0, 0, 71 / 255) }

    enter: Transition {
        NumberAnimation { property: "opacity"; from: sheet.isDialog ? 0 : 1; to: 1; duration: Motion.of(Motion.standard); easing: Motion.easeOut }
        NumberAnimation { property: "scale"; from: sheet.isDialog && !Motion.reduced ? 0.96 : 1; to: 1; duration: Motion.of(Motion.standard); easing: Motion.spring.easing }
        NumberAnimation { property: "slide"; from: sheet.isDialog ? 0 : 1; to: 0; duration: Motion.of(Motion.standard); easing: Motion.spring.easing }
    }
    exit: Transition {
        NumberAnimation { property: "opacity"; to: sheet.isDialog ? 0 : 1; duration: Motion.of(Motion.quick); easing: Motion.easeIn }
        NumberAnimation { property: "scale"; to: sheet.isDialog && !Motion.reduced ? 0.96 : 1; duration: Motion.of(Motion.quick); easing: Motion.easeIn }
        NumberAnimation { property: "slide"; to: sheet.isDialog ? 0 : 1; duration: Motion.of(Motion.standard); easing: Motion.easeIn }
    }

    // Built with the control rather than deferred: the code around it names parts inside by id.
    background: Item { // qmllint disable deferred-property-id
        RectangularGlow {
            visible: sheet.isDialog
            anchors.fill: parent
            anchors.topMargin: 10
            glowRadius: 24
            spread: 0.2
            cornerRadius: 20 + glowRadius
            color: Qt.rgba(0, 0, 0, 0.25)
        }
        // Sheets round only their top corners: the rounded plate runs on past the bottom edge.
        Item {
            anchors.fill: parent
            clip: !sheet.isDialog
            Rectangle {
                width: parent.width
                height: parent.height + (sheet.isDialog ? 0 : 24)
                radius: sheet.isDialog ? 20 : 24
                color: Theme.colors.elevated
                antialiasing: true
            }
        }
        Rectangle {
            visible: !sheet.isDialog
            width: 36
            height: 5
            radius: 2.5
            anchors.horizontalCenter: parent.horizontalCenter
            y: 8
            color: Theme.colors.inkTertiary
            Accessible.role: Accessible.Button
            Accessible.name: "Close"
            Accessible.onPressAction: sheet.close()
        }
        // Pulling the handle area down far enough (or fast enough) closes a sheet.
        Item {
            visible: !sheet.isDialog
            width: parent.width
            height: 28
            DragHandler {
                target: null
                xAxis.enabled: false
                onTranslationChanged: if (active) sheet.pull = Math.max(0, translation.y)
                onActiveChanged: {
                    if (active)
                        return
                    if (sheet.pull > sheet.height / 3 || centroid.velocity.y > 700)
                        sheet.close()
                    else
                        settle.start()
                }
            }
        }
        NumberAnimation { id: settle; target: sheet; property: "pull"; to: 0; duration: Motion.of(Motion.standard); easing: Motion.spring.easing }
    }
}
