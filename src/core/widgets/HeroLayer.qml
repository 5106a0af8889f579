import QtQuick
import Corvanel.Design

// Draws the hero flights above the pages. Each flight shows the item it leaves fading out and the
// item it lands on fading in, both where the flight is now; the two items stay hidden in their places
// until it lands. Takes no input.
HeroStage {
    id: stage

    Repeater {
        model: stage.flights
        delegate: Item {
            required property var modelData
            visible: modelData.flying
            x: modelData.rect.x
            y: modelData.rect.y
            width: modelData.rect.width
            height: modelData.rect.height

            ShaderEffectSource {
                anchors.fill: parent
                sourceItem: modelData.source
                hideSource: modelData.flying
                smooth: true
                opacity: Math.max(0, 1 - modelData.progress)
            }
            ShaderEffectSource {
                anchors.fill: parent
                sourceItem: modelData.target
                hideSource: modelData.flying
                smooth: true
                opacity: Math.min(1, modelData.progress)
            }
        }
    }
}
