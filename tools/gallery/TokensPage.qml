import QtQuick
import Corvanel.Design

GalleryPage {
    title: "Tokens"

    Specimen {
        caption: "COLOURS"
        Grid {
            columns: 4
            spacing: 12
            Repeater {
                model: ["canvas", "background", "surface", "elevated", "ink", "inkSecondary", "inkTertiary", "hairline",
                        "fill", "accent", "onAccent", "success", "info", "danger", "neutral", "bar"]
                delegate: Row {
                    required property string modelData
                    spacing: 10
                    width: 220
                    Rectangle {
                        width: 44
                        height: 44
                        radius: 10
                        color: Theme.colors[modelData]
                        border.width: 0.5
                        border.color: Theme.colors.hairline
                    }
                    Column {
                        anchors.verticalCenter: parent.verticalCenter
                        StyledText { text: modelData; textStyle: Theme.text.bodyStrong }
                        StyledText {
                            text: Theme.colors[modelData].toString().toUpperCase()
                            textStyle: Theme.text.mono
                        }
                    }
                }
            }
        }
    }

    Specimen {
        caption: "TYPE"
        Column {
            spacing: 8
            Repeater {
                model: ["display", "largeTitle", "title1", "title2", "headline", "bodyStrong", "body", "subhead",
                        "footnote", "caption", "mono"]
                delegate: Row {
                    required property string modelData
                    spacing: 16
                    StyledText {
                        width: 96
                        text: modelData
                        textStyle: Theme.text.mono
                        color: Theme.colors.inkTertiary
                        anchors.baseline: sample.baseline
                    }
                    StyledText {
                        id: sample
                        text: modelData === "mono" ? "09:05  $12.30  4 Mar 2026" : "Plan the week's posts"
                        textStyle: Theme.text[modelData]
                    }
                }
            }
        }
    }

    Specimen {
        caption: "SPRINGS  (spring 0.86 / 0.32 s, bouncy 0.68 / 0.36 s)"
        Row {
            spacing: 24
            Repeater {
                model: [{ name: "spring", curve: Motion.spring }, { name: "bouncy", curve: Motion.bouncy }]
                delegate: Column {
                    required property var modelData
                    spacing: 6
                    Canvas {
                        id: plot
                        width: 240
                        height: 140
                        property color line: Theme.colors.accent
                        property color grid: Theme.colors.hairline
                        onLineChanged: requestPaint()
                        onPaint: {
                            const ctx = getContext("2d")
                            ctx.reset()
                            ctx.strokeStyle = grid
                            ctx.lineWidth = 1
                            const top = 20, bottom = height - 10
                            const y = (v) => bottom - (bottom - top) * v
                            ctx.beginPath(); ctx.moveTo(0, y(1)); ctx.lineTo(width, y(1)); ctx.stroke()
                            ctx.beginPath(); ctx.moveTo(0, y(0)); ctx.lineTo(width, y(0)); ctx.stroke()
                            ctx.strokeStyle = line
                            ctx.lineWidth = 2
                            ctx.beginPath()
                            for (let i = 0; i <= 120; ++i) {
                                const t = i / 120
                                const v = modelData.curve.transform(t)
                                if (i === 0) ctx.moveTo(0, y(v)); else ctx.lineTo(t * width, y(v))
                            }
                            ctx.stroke()
                        }
                    }
                    StyledText { text: modelData.name; textStyle: Theme.text.footnote }
                }
            }
        }
    }

    Specimen {
        caption: "ICONS"
        Flow {
            width: 520
            spacing: 14
            Repeater {
                model: ["paperplane_fill", "clock", "trash", "chevron_right", "square_grid_2x2", "calendar", "tray",
                        "person_2", "gear", "pencil", "plus", "ellipsis", "film", "photo", "play_fill",
                        "bubble_left", "checkmark_alt_circle_fill", "exclamationmark_circle_fill", "arrow_up_circle_fill",
                        "pencil_circle_fill", "clock_fill", "wifi_slash", "doc_on_doc", "link"]
                delegate: Icon { required property string modelData; name: modelData; size: 22 }
            }
        }
    }
}
