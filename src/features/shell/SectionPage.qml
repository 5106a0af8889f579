import QtQuick
import Corvanel.Design
import Corvanel.Shell

// A section whose own screen is not part of the program yet: its title and what it will hold.
LargeTitlePage {
    id: page
    property string path
    property Item leadingHeader: null

    title: ShellRoutes.titleOf(path)

    EmptyState {
        width: page.width
        height: Math.max(implicitHeight, page.height - page.barHeight - 120)
        icon: ShellRoutes.iconOf(page.path)
        title: page.title
        message: ShellRoutes.summaryOf(page.path)
    }
}
