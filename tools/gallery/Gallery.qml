import QtQuick
import QtQuick.Controls
import Corvanel.Design

// The design system's gallery: one page per family of pieces, each in its states.
ApplicationWindow {
    id: win
    width: 1280
    height: 900
    visible: true
    title: "Corvanel design gallery"
    color: Theme.colors.background

    property int page: 0
    // Where the gallery's own pictures are served.
    property string imageBase
    readonly property var pages: [
        { name: "tokens", title: "Tokens" },
        { name: "controls", title: "Controls" },
        { name: "feedback", title: "Feedback" },
        { name: "toolkit", title: "Toolkit parts" },
        { name: "page", title: "Large-title page" },
        { name: "page-scrolled", title: "Page, scrolled" },
        { name: "sheet-dialog", title: "Sheet, wide" },
        { name: "sheet-narrow", title: "Sheets, narrow" },
        { name: "confirm", title: "Confirmation" },
        { name: "marks", title: "Avatars and marks" }
    ]
    readonly property var pageNames: pages.map(p => p.name)
    // How tall a scrolling page's content is, so a screenshot can show all of it.
    readonly property real pageHeight: (loader.item as GalleryPage)?.contentHeight ?? 0
    // Where the screenshot tool rests the pointer, so hover states show.
    readonly property Item hoverTarget: (loader.item as GalleryPage)?.hoverTarget ?? null

    Rectangle {
        id: sidebar
        width: 208
        height: parent.height
        color: Theme.colors.canvas
        Rectangle { anchors.right: parent.right; width: 0.5; height: parent.height; color: Theme.colors.hairline }

        Column {
            anchors.fill: parent
            anchors.margins: 12
            spacing: 2
            BrandLockup { leftPadding: 6; bottomPadding: 16; topPadding: 8 }
            Repeater {
                model: win.pages
                delegate: Pressable {
                    required property var modelData
                    required property int index
                    width: parent.width
                    height: 34
                    hoverHighlight: true
                    radius: 8
                    semanticLabel: modelData.title
                    onTapped: win.page = index
                    Rectangle {
                        anchors.fill: parent
                        radius: 8
                        color: win.page === index ? Theme.colors.fill : "transparent"
                    }
                    StyledText {
                        x: 10
                        anchors.verticalCenter: parent.verticalCenter
                        text: modelData.title
                        textStyle: Theme.text.body
                        font.weight: win.page === index ? Font.DemiBold : Font.Normal
                    }
                }
            }
            Item { width: 1; height: 16 }
            Segmented {
                width: parent.width
                value: Theme.mode
                segments: [{ value: "system", label: "Auto" }, { value: "light", label: "Light" }, { value: "dark", label: "Dark" }]
                onActivated: (v) => Theme.mode = v
            }
        }
    }

    Loader {
        id: loader
        x: sidebar.width
        width: parent.width - sidebar.width
        height: parent.height
        source: win.pages[win.page].name.replace(/(^|-)([a-z])/g, (m, d, c) => c.toUpperCase()) + "Page.qml"
    }

    FeedbackHost {}
}
