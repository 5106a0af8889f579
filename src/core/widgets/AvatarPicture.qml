import QtQuick

// An avatar's picture cut to a circle, or nothing while `url` is empty. The cut picture is named by
// address so that its mask (and the effects module behind it) is compiled only once a picture shows.
Loader {
    property string url

    active: url !== ""
    source: "RoundImage.qml"
    onLoaded: item.source = Qt.binding(() => url)
}
