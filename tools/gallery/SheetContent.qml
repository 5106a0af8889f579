import QtQuick
import QtQuick.Controls
import Corvanel.Design

// What a sheet typically holds: a header with Cancel and Save, a field and grouped rows.
Column {
    id: root
    signal cancel()
    signal save()
    width: parent ? parent.width : 420

    SheetHeader {
        width: root.width
        title: "New client"
        subtitle: "Northwind Agency"
        leading: TextAction { label: "Cancel"; onClicked: root.cancel() }
        trailing: TextAction { label: "Save"; emphasized: true; onClicked: root.save() }
    }
    Column {
        width: root.width
        padding: 16
        spacing: 12
        TextField { width: parent.width - 32; placeholderText: "Client name" }
        TextField { width: parent.width - 32; text: "Europe/London"; focus: true }
    }
    GroupedSection {
        width: root.width
        header: "POSTING TIMES"
        GroupedTile { width: parent.width; title: "Weekdays"; subtitle: "09:00, 12:30, 18:00"; tappable: true; chevron: true }
        ToggleTile { width: parent.width; title: "Weekends"; value: false; onToggled: (v) => value = v }
    }
}
