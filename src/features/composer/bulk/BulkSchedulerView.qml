import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Corvanel.Design
import Corvanel.Composer

// The bulk scheduler's content for one opening: the accounts, the one caption, the picked files with
// their uploads and slots, and the footer that schedules them. Everything shown comes from its
// BulkScheduler.
Item {
    id: root
    required property string clientId
    readonly property alias scheduler: bulk
    // The sheet should close: after "Cancel", or once the run is over.
    signal closeRequested()

    BulkScheduler {
        id: bulk
        clientId: root.clientId
        onNotice: (message, error) => Feedback.showNotice(message, error)
        onFinished: (message) => {
            root.closeRequested()
            Feedback.showNotice(message, false)
        }
    }

    SheetHeader {
        id: header
        width: parent.width
        title: "Bulk Schedule"
        subtitle: bulk.clientName
        leading: TextAction {
            label: "Cancel"
            onClicked: root.closeRequested()
        }
    }

    Flickable {
        id: list
        anchors.top: header.bottom
        anchors.bottom: footer.top
        width: parent.width
        contentHeight: sections.implicitHeight + 32
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}

        Column {
            id: sections
            x: 16
            y: 8
            width: list.width - 32

            StyledText {
                text: "1. Accounts"
                textStyle: Theme.text.bodyStrong
            }
            Item { width: 1; height: 8 }
            AccountChips {
                width: parent.width
                chips: bulk.accountChips
                onToggled: (key) => bulk.toggleAccount(key)
            }

            Item { width: 1; height: 20 }
            StyledText {
                text: "2. Caption for every post"
                textStyle: Theme.text.bodyStrong
            }
            Item { width: 1; height: 8 }
            GrowingTextArea {
                width: parent.width
                text: bulk.caption
                placeholderText: "You can edit each post afterwards"
                minLines: 3
                maxLines: 8
                accessibleName: "Caption for every post"
                onEdited: (text) => bulk.caption = text
            }

            Item { width: 1; height: 20 }
            RowLayout {
                width: parent.width
                StyledText {
                    Layout.fillWidth: true
                    text: "3. Photos and videos"
                    textStyle: Theme.text.bodyStrong
                }
                PillButton {
                    label: "Choose files"
                    icon: "plus"
                    style: PillButton.Tinted
                    enabled: !bulk.scheduling
                    onClicked: fileDialog.open()
                }
            }
            Item { width: 1; height: 8 }
            StyledText {
                width: parent.width
                visible: text !== ""
                bottomPadding: 8
                text: bulk.noPostingTimesText
                textStyle: Theme.text.footnote
                color: Theme.colors.danger
                wrapMode: Text.Wrap
            }

            Repeater {
                model: bulk.files
                delegate: FadeSlideIn {
                    id: fileRow
                    required property int index
                    required property string fileName
                    required property string uploadState
                    required property real progress
                    required property string slotText
                    width: sections.width
                    index: index

                    RowLayout {
                        width: fileRow.width
                        height: 44
                        spacing: 12

                        Item {
                            implicitWidth: 28
                            implicitHeight: 28
                            Icon {
                                visible: fileRow.uploadState !== "uploading"
                                anchors.centerIn: parent
                                size: 26
                                name: fileRow.uploadState === "done" ? "checkmark_alt_circle_fill"
                                                                     : "exclamationmark_circle_fill"
                                color: fileRow.uploadState === "done" ? Theme.colors.success : Theme.colors.danger
                            }
                            ProgressRing {
                                visible: fileRow.uploadState === "uploading"
                                anchors.centerIn: parent
                                size: 22
                                value: fileRow.progress
                            }
                        }
                        StyledText {
                            Layout.fillWidth: true
                            text: fileRow.fileName
                            textStyle: Theme.text.body
                            elide: Text.ElideRight
                        }
                        StyledText {
                            text: fileRow.slotText
                            textStyle: Theme.text.footnote
                        }
                    }
                }
            }
        }
    }

    Rectangle {
        id: footer
        anchors.bottom: parent.bottom
        width: parent.width
        implicitHeight: footerRow.implicitHeight + 24
        color: Theme.colors.elevated

        Rectangle {
            width: parent.width
            height: Theme.hairlineWidth
            color: Theme.colors.hairline
        }

        RowLayout {
            id: footerRow
            x: 16
            width: parent.width - 32
            anchors.verticalCenter: parent.verticalCenter
            spacing: 12

            StyledText {
                Layout.fillWidth: true
                text: bulk.footerText
                textStyle: Theme.text.subhead
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
            }
            PillButton {
                label: bulk.buttonLabel
                enabled: bulk.canSchedule || bulk.scheduling
                loading: bulk.scheduling
                onClicked: bulk.schedule()
            }
        }
    }

    MediaFileDialog {
        id: fileDialog
        onChosen: (files) => bulk.addFiles(files)
    }
}
