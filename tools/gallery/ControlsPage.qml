import QtQuick
import QtQuick.Layouts
import Corvanel.Design

GalleryPage {
    id: page
    title: "Controls"
    hoverTarget: hovered

    Specimen {
        caption: "PILL BUTTONS  (rest · hover · loading · disabled)"
        Column {
            spacing: 12
            Row {
                spacing: 10
                PillButton { label: "New post"; icon: "plus" }
                PillButton { id: hovered; label: "Hovered" }
                PillButton { label: "Saving"; loading: true }
                PillButton { label: "Publish"; enabled: false }
            }
            Row {
                spacing: 10
                PillButton { label: "Retry"; icon: "arrow_clockwise"; style: PillButton.Tinted }
                PillButton { label: "Tinted"; style: PillButton.Tinted }
                PillButton { label: "Loading"; style: PillButton.Tinted; loading: true }
                PillButton { label: "Disabled"; style: PillButton.Tinted; enabled: false }
            }
            Row {
                spacing: 10
                PillButton { label: "Open post"; icon: "arrow_up_right"; style: PillButton.Plain }
                PillButton { label: "Plain"; style: PillButton.Plain }
                PillButton { label: "Loading"; style: PillButton.Plain; loading: true }
                PillButton { label: "Disabled"; style: PillButton.Plain; enabled: false }
            }
            ColumnLayout {
                width: 360
                PillButton { label: "Add to queue"; icon: "paperplane_fill"; expand: true }
            }
        }
    }

    Specimen {
        caption: "TEXT AND ICON ACTIONS"
        Row {
            spacing: 6
            TextAction { label: "Cancel" }
            TextAction { label: "Save"; emphasized: true }
            TextAction { label: "Disabled"; enabled: false }
            Item { width: 20; height: 1 }
            IconAction { icon: "square_pencil"; tooltip: "New post"; anchors.verticalCenter: parent.verticalCenter }
            IconAction { icon: "trash"; tooltip: "Delete"; color: Theme.colors.danger; anchors.verticalCenter: parent.verticalCenter }
            IconAction { icon: "ellipsis_circle"; tooltip: "More"; enabled: false; anchors.verticalCenter: parent.verticalCenter }
        }
    }

    Specimen {
        caption: "CHIPS"
        Row {
            spacing: 8
            TamvoChip { label: "All" }
            TamvoChip { label: "Scheduled"; selected: true }
            TamvoChip {
                label: "@northwind"
                selected: true
                avatar: Component { AccountAvatar { size: 24; handle: "northwind"; platform: "instagram" } }
            }
            TamvoChip {
                label: "@harbour"
                avatar: Component { AccountAvatar { size: 24; handle: "harbour"; platform: "x" } }
            }
            TamvoChip { label: "Disabled"; enabled: false }
        }
    }

    Specimen {
        caption: "SEGMENTED"
        Column {
            spacing: 12
            Segmented {
                id: seg
                value: "scheduled"
                segments: [{ value: "scheduled", label: "Scheduled" }, { value: "drafts", label: "Drafts" },
                           { value: "published", label: "Published" }, { value: "failed", label: "Failed" }]
                onActivated: (v) => value = v
            }
            Segmented {
                value: "month"
                segments: [{ value: "month", label: "Month" }, { value: "week", label: "Week" }]
                onActivated: (v) => value = v
            }
        }
    }

    Specimen {
        caption: "SWIPE ACTIONS  (closed · trailing open · leading open)"
        Column {
            width: 420
            spacing: 10
            Repeater {
                model: [0, -152, 76]
                delegate: SwipeActions {
                    id: swipe
                    required property int modelData
                    width: 420
                    leading: [SwipeButton { label: "Retry"; icon: "arrow_clockwise"; color: Theme.colors.info }]
                    trailing: [
                        SwipeButton { label: "Duplicate"; icon: "doc_on_doc"; color: Theme.colors.neutral },
                        SwipeButton { label: "Delete"; icon: "trash"; color: Theme.colors.danger }
                    ]
                    Component.onCompleted: controller.settleTo(modelData)

                    Rectangle {
                        width: 420
                        implicitHeight: 64
                        height: 64
                        color: Theme.colors.surface
                        border.width: 0.5
                        border.color: Theme.colors.hairline
                        Row {
                            x: 14
                            anchors.verticalCenter: parent.verticalCenter
                            spacing: 12
                            MediaThumb { size: 40; radius: 8; kind: "video" }
                            Column {
                                anchors.verticalCenter: parent.verticalCenter
                                StyledText { text: "Spring menu launch"; textStyle: Theme.text.bodyStrong }
                                StyledText { text: "Tomorrow, 09:30"; textStyle: Theme.text.footnote }
                            }
                        }
                        StatusBadge { status: "scheduled"; anchors.right: parent.right; anchors.rightMargin: 14; anchors.verticalCenter: parent.verticalCenter }
                    }
                }
            }
        }
    }

    Specimen {
        caption: "TOGGLES AND PRESSABLES"
        GroupedSection {
            width: 420
            leftPadding: 0
            rightPadding: 0
            bottomPadding: 0
            ToggleTile { width: parent.width; title: "Daily digest"; subtitle: "A summary of yesterday at 08:00"; value: true; onToggled: (v) => value = v }
            ToggleTile { width: parent.width; title: "Reduce motion"; value: Motion.reduced; onToggled: (v) => Motion.reduced = v }
            GroupedTile { width: parent.width; title: "Hover highlight"; tappable: true; chevron: true }
        }
    }

    Specimen {
        caption: "FADE-SLIDE-IN  (staggered 28 ms, at most 8 steps)"
        Column {
            spacing: 6
            Repeater {
                model: 5
                delegate: FadeSlideIn {
                    id: entering
                    required property int modelData
                    index: modelData
                    width: 260
                    height: 28
                    Rectangle {
                        width: 260
                        height: 28
                        radius: 8
                        color: Theme.colors.surface
                        StyledText { x: 10; anchors.verticalCenter: parent.verticalCenter; text: "Item " + (entering.modelData + 1); textStyle: Theme.text.subhead }
                    }
                }
            }
        }
    }
}
