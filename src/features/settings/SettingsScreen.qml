import QtQuick
import Corvanel.Design
import Corvanel.State
import Corvanel.Settings

// The settings page: for a client login who is signed in; for staff the workspace and team, the
// workspace's pages, the server's defaults and the data tools; for everyone the theme, the sync state
// and signing out.
LargeTitlePage {
    id: page
    title: "Settings"

    SettingsModel {
        id: settings
    }
    ChoiceSheet {
        id: digestSheet
        title: "Send the daily digest at"
        choices: settings.digestChoices
        onChosen: (value) => settings.patch("digest_hour", value)
    }
    ChoiceSheet {
        id: retentionSheet
        title: "Archive entries older than…"
        choices: settings.retentionChoices
        onChosen: (value) => settings.patch("retention_days", value)
    }
    PasswordDialog {
        id: passwordDialog
        onSubmitted: (current, next) => settings.changePassword(current, next)
    }
    SaveDialog {
        download: settings.backupDownload
        title: "Back up database"
        onDone: (saved) => { if (saved) Feedback.showNotice("Backup saved") }
    }

    component Tile: GroupedTile {
        width: parent ? parent.width : 0
    }
    component TileIcon: Icon {
        size: 20
    }

    Item { width: page.width; height: 16 }

    GroupedSection {
        visible: settings.showsDryRun
        width: page.width
        Tile {
            title: "Dry run is on"
            subtitle: "The server logs what it would post but never contacts Instagram or X."
            leading: Component { TileIcon { name: "eyedropper_halffull"; color: Theme.colors.info } }
        }
    }

    GroupedSection {
        visible: settings.showsSignedInAs
        width: page.width
        header: "Signed in as"
        footer: "You can see and manage only your own posts and accounts."
        Tile {
            title: settings.userTitle
            subtitle: settings.userSubtitle
            leading: Component { TileIcon { name: "person_crop_circle" } }
        }
        Tile {
            title: "My client"
            tappable: true
            chevron: true
            leading: Component { TileIcon { name: "briefcase" } }
            onClicked: settings.openMyClient()
        }
        Tile {
            title: "Change password"
            tappable: true
            chevron: true
            leading: Component { TileIcon { name: "lock" } }
            onClicked: passwordDialog.open()
        }
    }

    Loader {
        active: settings.showsTeam
        visible: active
        width: page.width
        sourceComponent: Component { TeamSection {} }
    }

    GroupedSection {
        visible: settings.showsWorkspaceLinks
        width: page.width
        header: "Workspace"
        Tile {
            title: "Clients"
            tappable: true
            chevron: true
            leading: Component { TileIcon { name: "person_2" } }
            onClicked: AppState.router.push("/settings/clients")
        }
        Tile {
            title: "Costs & billing"
            tappable: true
            chevron: true
            leading: Component { TileIcon { name: "money_dollar_circle" } }
            onClicked: AppState.router.push("/settings/costs")
        }
        Tile {
            title: "Sessions & devices"
            tappable: true
            chevron: true
            leading: Component { TileIcon { name: "device_laptop" } }
            onClicked: AppState.router.push("/settings/sessions")
        }
    }

    GroupedSection {
        width: page.width
        header: "Appearance"
        Item {
            width: parent ? parent.width : 0
            height: 56
            Segmented {
                x: 16
                width: parent.width - 32
                anchors.verticalCenter: parent.verticalCenter
                segments: [{ value: "system", label: "System" }, { value: "light", label: "Light" },
                           { value: "dark", label: "Dark" }]
                value: AppState.settings.themeMode
                onActivated: (value) => AppState.settings.chooseTheme(value)
            }
        }
    }

    GroupedSection {
        visible: settings.showsDefaults
        width: page.width
        header: "Defaults"
        footer: "Your time zone is used for the activity log, presence and the daily digest. Each client keeps its own time zone for posting."
        Item {
            visible: !settings.hasDefaults
            width: parent ? parent.width : 0
            height: 48
            Skeleton {
                x: 16
                anchors.verticalCenter: parent.verticalCenter
                width: 180
                height: 14
                radius: 6
            }
        }
        Tile {
            visible: settings.hasDefaults
            title: "My time zone"
            trailing: Component {
                StyledText { text: settings.zoneText; textStyle: Theme.text.footnote }
            }
        }
        Tile {
            visible: settings.hasDefaults
            title: "Daily digest"
            tappable: true
            chevron: true
            trailing: Component {
                StyledText { text: settings.digestText; textStyle: Theme.text.footnote }
            }
            onClicked: digestSheet.open()
        }
        ToggleTile {
            visible: settings.hasDefaults
            width: parent ? parent.width : 0
            title: "City-level location in presence"
            subtitle: "Off by default. Never more precise than a city."
            value: settings.locationTracking
            onToggled: (value) => settings.patch("location_tracking", value)
        }
    }

    GroupedSection {
        visible: settings.showsData
        width: page.width
        header: "Data"
        Tile {
            visible: settings.showsBackupAndVerify
            title: "Back up database"
            tappable: true
            leading: Component { TileIcon { name: "arrow_down_doc"; color: Theme.colors.accent } }
            onClicked: settings.backup()
        }
        Tile {
            visible: settings.showsBackupAndVerify
            title: "Verify activity log integrity"
            tappable: true
            leading: Component { TileIcon { name: "checkmark_shield"; color: Theme.colors.accent } }
            onClicked: settings.verify()
        }
        Tile {
            visible: settings.hasDefaults
            title: "Keep activity log"
            tappable: true
            chevron: true
            trailing: Component {
                StyledText { text: settings.retentionText; textStyle: Theme.text.footnote }
            }
            onClicked: retentionSheet.open()
        }
    }

    GroupedSection {
        width: page.width
        header: "Sync"
        Tile {
            title: settings.online ? "Connected" : "Offline"
            subtitle: AppState.settings.serverUrl
            leading: Component {
                TileIcon {
                    name: settings.online ? "cloud" : "cloud_bolt"
                    color: settings.online ? Theme.colors.success : Theme.colors.info
                }
            }
        }
        Tile {
            title: settings.pendingText
        }
        Tile {
            title: "Sync now"
            tappable: true
            onClicked: settings.syncNow()
        }
    }

    GroupedSection {
        width: page.width
        footer: settings.versionLine
        Tile {
            title: "Sign out"
            tappable: true
            destructive: true
            onClicked: Feedback.confirmDestructive("Sign out", settings.signOutMessage, "Sign out of Corvanel?",
                                                   (confirmed) => { if (confirmed) settings.signOut() })
        }
    }
}
