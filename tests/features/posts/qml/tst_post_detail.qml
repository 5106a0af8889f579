import QtQuick
import QtTest
import Corvanel.Design
import Corvanel.Posts

Item {
    id: top
    width: 900
    height: 900

    PostDetailContent {
        id: detail
        anchors.fill: parent
        onMoreActions: (at) => menu.openAt(at)
    }
    PostMenu {
        id: menu
        actions: detail.view ? detail.view.actions : []
    }
    SignalSpy {
        id: chosen
        target: menu
        signalName: "chosen"
    }

    TestCase {
        name: "PostDetailMenu"
        when: windowShown

        // "More actions" is there exactly when something is left over, and its menu lists every
        // action in order; choosing one reports its kind.
        function test_more_actions_menu_data() {
            return [
                { tag: "scheduled", status: "scheduled", more: true,
                  labels: ["Edit", "Post now", "Move to drafts", "Duplicate", "Delete"] },
                { tag: "published", status: "published", more: true, labels: ["Duplicate", "Delete"] },
                { tag: "publishing", status: "publishing", more: false, labels: ["Duplicate"] },
            ]
        }
        function test_more_actions_menu(data) {
            detail.view = fixture.detailView(data.status)
            compare(detail.view.showsMoreActions, data.more)
            compare(menu.count, data.labels.length)
            for (let i = 0; i < data.labels.length; ++i)
                compare(menu.itemAt(i).text, data.labels[i])
            if (!data.more)
                return
            detail.moreActions(Qt.point(100, 100))
            tryCompare(menu, "opened", true)
            chosen.clear()
            menu.itemAt(data.labels.length - 1).triggered()
            compare(chosen.count, 1)
            compare(chosen.signalArguments[0][0], detail.view.actions[data.labels.length - 1].kind)
            menu.close()
            tryCompare(menu, "opened", false)
        }
    }
}
