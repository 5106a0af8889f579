import QtQuick
import QtQuick.Controls
import Corvanel.Design

// One wheel of a date or time picker: follows the value its owner holds, and every turn reports the
// new index.
Tumbler {
    id: wheel
    property int held: 0
    signal turned(int index)

    height: 216
    visibleItemCount: 5
    currentIndex: held
    onCurrentIndexChanged: if (currentIndex !== held && currentIndex >= 0) turned(currentIndex)
    background: null

    delegate: StyledText {
        required property var modelData
        required property int index
        text: modelData
        textStyle: Theme.text.headline
        font.weight: Font.Normal
        horizontalAlignment: Text.AlignHCenter
        opacity: 1.0 - Math.min(Math.abs(Tumbler.displacement), 2.5) / 3
        scale: 1.0 - Math.min(Math.abs(Tumbler.displacement), 2.5) * 0.04
    }
}
