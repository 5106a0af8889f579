import QtQuick
import QtQuick.Controls
import Corvanel.Design

GalleryPage {
    id: page
    title: "Avatars and marks"
    readonly property string images: (ApplicationWindow.window as Gallery)?.imageBase ?? ""

    Specimen {
        caption: "CLIENT AVATARS  (all clients · initials · picture · 20 and 60 wide)"
        Row {
            spacing: 16
            ClientAvatar { allClients: true; size: 44 }
            ClientAvatar { size: 44; name: "Northwind Bakery"; initials: "NB"; dotColor: "#2E7D32" }
            ClientAvatar { size: 44; name: "Harbour Lights"; initials: "HL"; dotColor: "#1565C0"; avatarUrl: page.images + "/img/3.png" }
            ClientAvatar { size: 20; name: "Small"; initials: "SM"; dotColor: "#C62828"; anchors.verticalCenter: parent.verticalCenter }
            ClientAvatar { size: 60; name: "Large"; initials: "LA"; dotColor: "#6A1B9A"; avatarUrl: page.images + "/img/5.png" }
        }
    }

    Specimen {
        caption: "ACCOUNT AVATARS  (initial · picture · failed picture · empty handle)"
        Row {
            spacing: 16
            AccountAvatar { size: 44; handle: "northwind"; platform: "instagram" }
            AccountAvatar { size: 44; handle: "harbour"; platform: "x"; avatarUrl: page.images + "/img/1.png" }
            AccountAvatar { size: 44; handle: "gone"; platform: "instagram"; avatarUrl: page.images + "/missing.png" }
            AccountAvatar { size: 44; handle: ""; platform: "mastodon" }
        }
    }

    Specimen {
        caption: "PLATFORM GLYPHS AND CLIENT DOTS"
        Row {
            spacing: 18
            Repeater {
                model: [16, 24, 40]
                delegate: Row {
                    required property int modelData
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 10
                    PlatformGlyph { platform: "instagram"; size: modelData }
                    PlatformGlyph { platform: "x"; size: modelData }
                    PlatformGlyph { platform: "threads"; size: modelData }
                }
            }
            PlatformGlyph { platform: "instagram"; size: 24; color: Theme.colors.accent; anchors.verticalCenter: parent.verticalCenter }
            Row {
                spacing: 8
                anchors.verticalCenter: parent.verticalCenter
                Repeater {
                    model: ["#2E7D32", "#1565C0", "#C62828", "#6A1B9A", "#EF6C00"]
                    delegate: ClientDot { required property string modelData; color: modelData; size: 10 }
                }
            }
        }
    }

    Specimen {
        caption: "BRAND"
        Row {
            spacing: 24
            BrandIcon { size: 96 }
            BrandIcon { size: 48; anchors.verticalCenter: parent.verticalCenter }
            BrandIcon { size: 24; anchors.verticalCenter: parent.verticalCenter }
            BrandLockup { anchors.verticalCenter: parent.verticalCenter }
        }
    }

    Specimen {
        caption: "MEDIA THUMBNAILS  (image · video · video without thumbnail · failed · image without thumbnail · full)"
        Row {
            spacing: 14
            MediaThumb { size: 96; radius: 12; thumbUrl: page.images + "/img/2.png" }
            MediaThumb { size: 96; radius: 12; kind: "video"; thumbUrl: page.images + "/img/4.png" }
            MediaThumb { size: 96; radius: 12; kind: "video" }
            MediaThumb { size: 96; radius: 12; thumbUrl: page.images + "/missing.png" }
            MediaThumb { size: 96; radius: 12; fullUrl: page.images + "/img/6.png" }
            MediaThumb { width: 160; height: 96; radius: 12; full: true; fullUrl: page.images + "/img/7.png" }
        }
    }

    Specimen {
        caption: "NOW LINE  (machine's zone · Asia/Tokyo · America/New_York)"
        Column {
            spacing: 4
            NowLine { width: 520 }
            NowLine { width: 520; timezone: "Asia/Tokyo"; label: "Tokyo" }
            NowLine { width: 520; timezone: "America/New_York"; label: "New York" }
        }
    }
}
