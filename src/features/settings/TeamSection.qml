import QtQuick
import Corvanel.Design
import Corvanel.Settings

// "Workspace & team": the workspace's name and members; an owner renames, invites and removes.
GroupedSection {
    id: section
    header: "Workspace & team"
    footer: team.loading || team.failed ? "" : team.footer

    TeamModel {
        id: team
    }
    AskDialog {
        id: renameDialog
        title: "Rename workspace"
        hint: "Workspace name"
        onAnswered: (text) => team.rename(text)
    }
    AskDialog {
        id: inviteDialog
        title: "Invite a teammate"
        hint: "Their email"
        email: true
        onAnswered: (text) => team.invite(text)
    }

    Item {
        visible: team.loading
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
    GroupedTile {
        visible: team.failed
        width: parent ? parent.width : 0
        title: "Can't load your team"
        subtitle: team.error
    }
    GroupedTile {
        visible: !team.loading && !team.failed
        width: parent ? parent.width : 0
        title: team.name
        subtitle: "Workspace name"
        leading: Component { Icon { name: "briefcase"; size: 20 } }
        trailing: team.isOwner ? renameAction : null
        Component {
            id: renameAction
            TextAction {
                label: "Rename"
                onClicked: renameDialog.ask(team.name)
            }
        }
    }
    Repeater {
        model: team.members
        delegate: GroupedTile {
            id: member
            required property var modelData
            width: parent ? parent.width : 0
            title: modelData.title
            subtitle: modelData.subtitle
            trailing: team.isOwner ? removeAction : null
            Component {
                id: removeAction
                TextAction {
                    label: "Remove"
                    onClicked: team.remove(member.modelData.id, member.modelData.email)
                }
            }
        }
    }
    GroupedTile {
        visible: team.isOwner
        width: parent ? parent.width : 0
        title: "Invite a teammate"
        tappable: true
        onClicked: inviteDialog.ask("")
    }
}
