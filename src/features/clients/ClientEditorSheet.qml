import QtQuick
import QtQuick.Controls
import Corvanel.Design
import Corvanel.State
import Corvanel.Clients

// Creates or edits a client: name, colour, time zone, the daily posting times and, for staff, the
// notes. Nothing is sent until "Save"; a refused save keeps the sheet open with what was typed.
AdaptiveSheet {
    id: sheet
    maxWidth: 520
    fullHeight: true

    // Opens on the stored client of that id, or on a new client for an empty id.
    function show(clientId) {
        editor.start(clientId)
        nameField.text = editor.name
        notesField.text = editor.notes
        sheet.open()
    }
    onOpened: if (editor.isNew) nameField.forceActiveFocus()

    ClientEditorModel {
        id: editor
        onSaved: sheet.done(true)
    }
    ZonePicker {
        id: zonePicker
        onFinished: (zone) => { if (zone) editor.zone = zone }
    }
    PostingTimeSheet {
        id: timeSheet
        zoneName: editor.zoneShort
        onFinished: (picked) => { if (picked) editor.addTime(picked[0], picked[1]) }
    }

    contentItem: Item { // qmllint disable deferred-property-id
        implicitHeight: sheet.maxHeight - sheet.topPadding - sheet.bottomPadding
        clip: true
        SheetHeader {
            id: header
            width: parent.width
            title: editor.isNew ? "New Client" : "Edit Client"
            leading: TextAction { label: "Cancel"; onClicked: sheet.close() }
            trailing: TextAction {
                label: editor.saving ? "Saving…" : "Save"
                emphasized: true
                enabled: !editor.saving
                onClicked: editor.save()
            }
        }
        Flickable {
            anchors.top: header.bottom
            anchors.topMargin: 8
            anchors.bottom: parent.bottom
            width: parent.width
            contentHeight: fields.height
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ScrollBar {}

            Column {
                id: fields
                width: parent.width

                TextField {
                    id: nameField
                    x: 16
                    width: parent.width - 32
                    placeholderText: "Client name"
                    font: Theme.text.headline.font
                    Accessible.name: "Client name"
                    onTextChanged: editor.name = text
                }
                Item { width: 1; height: 20 }

                GroupedSection {
                    width: parent.width
                    header: "Colour"
                    Flow {
                        width: parent ? parent.width : 0
                        padding: 14
                        spacing: 12
                        Repeater {
                            model: editor.palette
                            delegate: Pressable {
                                id: swatch
                                required property string modelData
                                readonly property bool selected: editor.color.toUpperCase() === modelData
                                width: 30
                                height: 30
                                radius: 15
                                semanticLabel: "Colour " + modelData
                                Accessible.selected: selected
                                activeFocusOnTab: true
                                onTapped: editor.color = modelData
                                Keys.onSpacePressed: editor.color = modelData
                                Rectangle {
                                    anchors.fill: parent
                                    radius: 15
                                    color: swatch.modelData
                                    border.width: 2.5
                                    border.color: swatch.selected ? Theme.colors.ink : "transparent"
                                    Behavior on border.color { ColorAnimation { duration: Motion.of(200) } }
                                }
                            }
                        }
                    }
                }

                GroupedSection {
                    width: parent.width
                    header: "Time zone"
                    footer: "Posting times and the calendar use this zone."
                    GroupedTile {
                        width: parent ? parent.width : 0
                        title: ClientTexts.zoneLabel(editor.zone)
                        tappable: true
                        chevron: true
                        onClicked: {
                            zonePicker.currentZone = editor.zone
                            zonePicker.open()
                        }
                    }
                }

                GroupedSection {
                    width: parent.width
                    header: "Queue"
                    footer: "New posts can fill the next free time automatically."
                    Repeater {
                        model: editor.times
                        delegate: GroupedTile {
                            id: timeTile
                            required property string modelData
                            width: parent ? parent.width : 0
                            title: modelData
                            trailing: Component {
                                IconAction {
                                    icon: "minus_circle_fill"
                                    tooltip: "Remove " + timeTile.modelData
                                    color: Theme.colors.danger
                                    onClicked: editor.removeTime(timeTile.modelData)
                                }
                            }
                        }
                    }
                    GroupedTile {
                        width: parent ? parent.width : 0
                        title: "Add posting time"
                        tappable: true
                        onClicked: timeSheet.open()
                    }
                }

                GroupedSection {
                    visible: editor.showsNotes
                    width: parent.width
                    header: "Notes"
                    TextArea {
                        id: notesField
                        width: parent ? parent.width : 0
                        // Three lines at least, eight at most; longer notes scroll with the sheet.
                        height: Math.min(Math.max(implicitHeight, 3 * font.pixelSize * 1.4 + topPadding + bottomPadding),
                                         8 * font.pixelSize * 1.4 + topPadding + bottomPadding)
                        wrapMode: TextEdit.Wrap
                        placeholderText: "Tone of voice, hashtags, things to avoid…"
                        background: null
                        Accessible.name: "Notes"
                        onTextChanged: editor.notes = text
                    }
                }
            }
        }
    }
}
