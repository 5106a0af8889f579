import QtQuick
import Corvanel.Design
import Corvanel.State
import Corvanel.Shell

// A section whose own screen is not part of the program yet: its title and what it will hold, and the
// way back to the page below it.
LargeTitlePage {
    id: page
    required property string path
    readonly property string backLabel: ShellRoutes.backLabelOf(path)

    title: ShellRoutes.titleOf(path)
    leading: TextAction {
        visible: page.backLabel !== ""
        height: parent.height
        label: page.backLabel
        onClicked: AppState.router.pop()
    }

    EmptyState {
        width: page.width
        height: Math.max(implicitHeight, page.height - page.barHeight - 120)
        icon: ShellRoutes.iconOf(page.path)
        title: page.title
        message: ShellRoutes.summaryOf(page.path)
    }
}
