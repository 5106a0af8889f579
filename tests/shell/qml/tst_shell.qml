import QtQuick
import QtTest
import Corvanel.Design
import Corvanel.State
import Corvanel.Shell
import Corvanel.Posts
import Corvanel.Clients

Item {
    id: root
    width: 1200
    height: 800

    AppShell { id: shell; anchors.fill: parent }
    Component { id: shellComponent; AppShell {} }

    SignalSpy {
        id: refreshes
        signalName: "refreshingChanged"
    }

    Component { id: pillComponent; OfflinePill {} }

    ZonePicker { id: zonePicker }
    SignalSpy {
        id: zonePicked
        target: zonePicker
        signalName: "finished"
    }

    TestCase {
        name: "AppShell"
        when: windowShown

        // The first visible item with this accessible name (and role, when one is given).
        function findNamed(item, name, role) {
            for (let i = 0; i < item.children.length; ++i) {
                const child = item.children[i]
                if (child.visible && child.Accessible.name === name && (role === undefined || child.Accessible.role === role))
                    return child
                const found = findNamed(child, name, role)
                if (found)
                    return found
            }
            return null
        }

        function init() {
            root.width = 1200
            AppState.router.go("/calendar")
            AppState.selectedPostId.clear()
        }

        function test_shortcutsReachTheSections_data() {
            return [
                { tag: "Ctrl+2", key: Qt.Key_2, modifiers: Qt.ControlModifier, branch: 1, location: "/posts" },
                { tag: "Meta+3", key: Qt.Key_3, modifiers: Qt.MetaModifier, branch: 2, location: "/inbox" },
                { tag: "Ctrl+5", key: Qt.Key_5, modifiers: Qt.ControlModifier, branch: 4, location: "/settings" },
                { tag: "Ctrl+1", key: Qt.Key_1, modifiers: Qt.ControlModifier, branch: 0, location: "/calendar" },
            ]
        }
        function test_shortcutsReachTheSections(data) {
            AppState.router.go("/activity")
            keyClick(data.key, data.modifiers)
            compare(AppState.router.currentBranch, data.branch)
            compare(AppState.router.location, data.location)
            verify(findNamed(shell, ShellRoutes.titleOf(data.location)) !== null)
        }

        // The calendar is the first page: the arrows move the selected day, Page Down steps the
        // period, T and Home come back to today.
        function test_calendarFollowsTheKeys() {
            verify(findNamed(shell, "Today", Accessible.Heading) !== null)
            const month = Qt.formatDate(new Date(), "MMMM yyyy")
            const title = findNamed(shell, month, Accessible.Heading)
            verify(title !== null)
            keyClick(Qt.Key_Right)
            verify(findNamed(shell, "Today", Accessible.Heading) === null)
            keyClick(Qt.Key_T)
            verify(findNamed(shell, "Today", Accessible.Heading) !== null)
            keyClick(Qt.Key_PageDown)
            tryVerify(() => title.text !== month)
            keyClick(Qt.Key_Home)
            tryCompare(title, "text", month)

            // A tap on today's cell (the one on screen, not a neighbouring page's) selects it again.
            keyClick(Qt.Key_Right)
            verify(findNamed(shell, "Today", Accessible.Heading) === null)
            const cell = onScreen(shell, Qt.formatDate(new Date(), "dddd, MMMM d"))
            verify(cell !== null)
            mouseClick(cell)
            verify(findNamed(shell, "Today", Accessible.Heading) !== null)
        }

        function pagerIn(item) {
            for (let i = 0; i < item.children.length; ++i) {
                const child = item.children[i]
                const found = child.objectName === "pager" ? child : pagerIn(child)
                if (found)
                    return found
            }
            return null
        }
        function pagesOf(pager) {
            return Array.from(pager.contentItem.children).filter(c => c.period !== undefined && c.visible)
        }
        function pageDownAndSettle(pager) {
            const target = pager.currentIndex + 1
            keyClick(Qt.Key_PageDown)
            compare(pager.currentIndex, target)
            tryVerify(() => pager.currentItem && pager.contentX === pager.currentItem.x)
            // The page entering the cache is placed once the view has been still for a moment.
            wait(400)
        }

        // Paging on does not make the pages anew: the page that leaves the cache on one side serves the
        // one entering on the other, with the days of its new period.
        function test_calendarPagesAreReused() {
            const pager = pagerIn(shell)
            verify(pager !== null)
            pageDownAndSettle(pager)
            const made = pagesOf(pager)
            verify(made.length >= 3)
            for (let k = 0; k < 3; ++k) {
                pageDownAndSettle(pager)
                for (const page of pagesOf(pager)) {
                    verify(made.indexOf(page) >= 0, "a page was made for period " + page.period)
                    compare(page.cells.map(c => c.accessibleLabel),
                            page.calendar.cellsFor(page.period).map(c => c.accessibleLabel))
                }
            }
            keyClick(Qt.Key_Home)
        }

        // The visible button with this accessible name whose centre lies inside the window.
        function onScreen(item, name) {
            for (let i = 0; i < item.children.length; ++i) {
                const child = item.children[i]
                if (!child.visible)
                    continue
                if (child.Accessible.name === name && child.Accessible.role === Accessible.Button) {
                    const centre = child.mapToItem(root, child.width / 2, child.height / 2)
                    if (centre.x >= 0 && centre.x < root.width && centre.y >= 0 && centre.y < root.height)
                        return child
                }
                const found = onScreen(child, name)
                if (found)
                    return found
            }
            return null
        }

        function test_tabTappedTwiceReturnsToTheFirstPage() {
            root.width = 600
            AppState.router.go("/settings/clients")
            compare(AppState.router.stack(4), ["/settings", "/settings/clients"])
            // The clients page's way back is named after the settings too.
            verify(findNamed(shell, "Settings", Accessible.Button) !== null)
            tryVerify(() => findNamed(shell, "Clients", Accessible.Heading) !== null)
            const tab = findNamed(shell, "Settings", Accessible.PageTab)
            verify(tab !== null)
            compare(tab.Accessible.role, Accessible.PageTab)
            mouseClick(tab)
            compare(AppState.router.stack(4), ["/settings"])
            // The clients page is gone (the settings page's own "Clients" link is not its title).
            tryVerify(() => findNamed(shell, "Clients", Accessible.Heading) === null)
            // The other branches keep their own pages.
            AppState.router.go("/settings/costs")
            mouseClick(findNamed(shell, "Posts"))
            compare(AppState.router.location, "/posts")
            mouseClick(findNamed(shell, "Settings"))
            compare(AppState.router.location, "/settings/costs")
        }

        // A post opens in the side pane on a very wide window and as a page above the shell otherwise;
        // closing either leaves the post (here one the cache does not have).
        function test_postOpensInPaneOrPage_data() {
            return [
                { tag: "pane at 1500", width: 1500, pane: true, close: "Close details" },
                { tag: "page at 900", width: 900, pane: false, close: "Back" },
            ]
        }
        function test_postOpensInPaneOrPage(data) {
            root.width = data.width
            AppState.navigator.openPost("no-such-post", root.width)
            compare(AppState.selectedPostId.postId, data.pane ? "no-such-post" : "")
            compare(AppState.router.overlayStack, data.pane ? [] : ["/post/no-such-post"])
            tryVerify(() => findNamed(shell, "This post is gone") !== null)
            mouseClick(findNamed(shell, data.close))
            compare(AppState.selectedPostId.postId, "")
            compare(AppState.router.overlayStack, [])
            tryVerify(() => findNamed(shell, "This post is gone") === null)
        }

        // The composer is made the first time it is asked for, and opens every time after.
        function test_composerOpensFromTheShell() {
            for (let i = 0; i < 2; ++i) {
                AppState.navigator.newPost()
                tryVerify(() => findNamed(root.Window.window.contentItem, "Caption") !== null)
                keyClick(Qt.Key_Escape)
                tryVerify(() => findNamed(root.Window.window.contentItem, "Caption") === null)
            }
        }

        // On the clients page Ctrl+N starts a new client; on any other page it starts a post. A client's
        // page of an id the cache does not know says so, and "Edit" is not offered there.
        function test_clientsPages() {
            const window = root.Window.window.contentItem
            AppState.router.go("/settings/clients")
            tryVerify(() => findNamed(shell, "No clients yet") !== null)
            verify(findNamed(shell, "Add client") !== null)
            keyClick(Qt.Key_N, Qt.ControlModifier)
            tryVerify(() => findNamed(window, "New Client") !== null)
            verify(findNamed(window, "Colour #007AFF") !== null)
            verify(findNamed(window, "Caption") === null)
            keyClick(Qt.Key_Escape)
            tryVerify(() => findNamed(window, "New Client") === null)

            AppState.router.push("/settings/clients/no-such-client")
            tryVerify(() => findNamed(shell, "Client not found") !== null)
            verify(findNamed(shell, "Edit") === null)
        }

        // Pull to refresh needs a drag; on the posts screen a key does the same.
        function test_postsRefreshByKey_data() {
            return [
                { tag: "F5", key: Qt.Key_F5, modifiers: Qt.NoModifier },
                { tag: "Ctrl+R", key: Qt.Key_R, modifiers: Qt.ControlModifier },
            ]
        }
        function test_postsRefreshByKey(data) {
            AppState.router.go("/posts")
            let posts = null
            tryVerify(() => (posts = findRefreshable(shell)) !== null)
            tryCompare(posts, "refreshing", false, 10000)
            refreshes.target = posts
            refreshes.clear()
            keyClick(data.key, data.modifiers)
            verify(refreshes.count > 0)
            tryCompare(posts, "refreshing", false, 10000)
        }
        function findRefreshable(item) {
            for (let i = 0; i < item.children.length; ++i) {
                const child = item.children[i]
                if (!child.visible)
                    continue
                if (child.refreshable === true)
                    return child
                const found = findRefreshable(child)
                if (found)
                    return found
            }
            return null
        }

        function test_layoutFollowsTheWidth_data() {
            return [
                { tag: "narrow", width: 600, sidebar: false, tabs: true, pane: 0 },
                { tag: "wide", width: 900, sidebar: true, tabs: false, pane: 0 },
                { tag: "very wide", width: 1200, sidebar: true, tabs: false, pane: 380 },
                { tag: "widest", width: 1500, sidebar: true, tabs: false, pane: 440 },
            ]
        }
        function test_layoutFollowsTheWidth(data) {
            root.width = data.width
            AppState.selectedPostId.postId = "p1"
            const newPost = findNamed(shell, "New post")
            compare(newPost !== null, data.sidebar)
            const close = findNamed(shell, "Close details")
            verify(close !== null)
            tryCompare(close.parent.parent, "width", data.pane)  // the detail pane
            const tabs = findNamed(shell, "Inbox")
            verify(tabs !== null)
            compare(tabs.Accessible.role === Accessible.PageTab, data.tabs)
            if (data.pane > 0) {
                mouseClick(close)
                compare(AppState.selectedPostId.postId, "")
            }
        }
    
        // The page stacks of the five sections, by section.
        function branchViews(item, found) {
            for (let i = 0; i < item.children.length; ++i) {
                const child = item.children[i]
                if (child.branch !== undefined && child.depth !== undefined)
                    found[child.branch] = child
                else
                    branchViews(child, found)
            }
            return found
        }

        // A window starts with the pages of the section it shows; the others are built when first
        // shown, and then follow the router like the rest.
        function test_sectionsBuildTheirPagesWhenFirstShown() {
            AppState.router.go("/calendar")
            AppState.router.go("/settings/clients")
            AppState.router.go("/calendar")
            const fresh = createTemporaryObject(shellComponent, root, { width: 1200, height: 800 })
            const views = branchViews(fresh, [])
            compare(views.length, 5)
            compare(views.map(v => v.depth), [1, 0, 0, 0, 0])
            // Settings shows the stack it kept while hidden.
            AppState.router.goBranch(4)
            compare(AppState.router.stack(4), ["/settings", "/settings/clients"])
            tryCompare(views[4], "depth", 2)
            AppState.router.go("/posts")
            compare(views[1].depth, 1)
            compare(views[4].depth, 2)
            AppState.router.go("/settings")  // leaves Settings at its first page for the other tests
        }

        // The offline pill is a live status: announced when it shows and whenever its text changes.
        function test_offlinePillIsAnnounced() {
            const pill = createTemporaryObject(pillComponent, root, { shown: true, text: "Offline · showing saved data" })
            compare(pill.Accessible.role, Accessible.AlertMessage)
            compare(pill.Accessible.name, "Offline · showing saved data")
            verify(!pill.Accessible.ignored)
            pill.text = "Offline · 3 changes will sync"
            compare(pill.Accessible.name, "Offline · 3 changes will sync")
            pill.shown = false
            verify(pill.Accessible.ignored)
        }

        // The time-zone picker opens at the zone in use, far down its list, ticked; the arrow keys
        // start from it, so Down then Return keeps it.
        function test_zonePickerOpensAtTheZoneInUse() {
            zonePicker.currentZone = "Pacific/Tahiti"
            zonePicker.open()
            tryCompare(zonePicker, "opened", true)
            const row = findNamed(zonePicker.contentItem, "Pacific/Tahiti")
            verify(row !== null, "the zone in use is in view")
            verify(row.Accessible.selected)
            zonePicked.clear()
            keyClick(Qt.Key_Down)
            keyClick(Qt.Key_Return)
            compare(zonePicked.count, 1)
            compare(zonePicked.signalArguments[0][0], "Pacific/Tahiti")
            tryCompare(zonePicker, "visible", false)
        }
    }
}
