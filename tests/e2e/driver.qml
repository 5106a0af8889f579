import QtQuick
import Corvanel.Design
import Corvanel.State

// Steers the program's window as a person would, finding controls by their accessible names. Loaded
// only for end-to-end runs and screenshots (CORVANEL_E2E_DRIVER). Arguments after the program's:
//   --e2e-server URL   the stand-in server to sign in to
//   --e2e-shots DIR    take screenshots into DIR instead of the end-to-end checks
//   --e2e-tag NAME     a suffix of the screenshot names (the theme)
//   --e2e-photo URL    the file address of a picture to attach to the posts written in the composer
//   --e2e-pictures URLS  file addresses, joined by commas, of pictures for the bulk scheduler's shots
//   --e2e-run calendar the calendar's run instead of the main one (with --e2e-shots: only the
//                      calendar's screenshots after the sign-in's)
//   --e2e-run calendar-frames  the calendar paged for bench/calendar_frames.sh
//   --e2e-run client-login  a client's own login signs in (--e2e-email, --e2e-password) and checks
//                      that only its client (--e2e-client, the name) shows
//   --e2e-email EMAIL  with --e2e-shots: sign in as that client login (--e2e-password) and take the
//                      settings page as it sees it
// It reports on the console: "E2E step: …", "E2E request: …" (for the harness), "E2E done" or
// "E2E failed: …", and ends the program with 0 or 1.
QtObject {
    id: driver
    property var window
    readonly property var args: Qt.application.arguments
    function arg(name) {
        const i = args.indexOf(name)
        return i >= 0 && i + 1 < args.length ? args[i + 1] : ""
    }
    readonly property string server: arg("--e2e-server")
    readonly property string shots: arg("--e2e-shots")
    readonly property string tag: arg("--e2e-tag")
    readonly property string password: "e2e-owner-password-2025"

    property var steps: []
    property int current: -1
    property int waited: 0

    function log(text) { console.info("E2E " + text) }
    function fail(why) {
        log("failed: " + why)
        Qt.exit(1)
    }

    // Every visible item whose accessible name is `name`, in the window and its popups.
    function findAll(item, name, found) {
        if (!item || !item.visible)
            return found
        if (item.Accessible.name === name)
            found.push(item)
        for (let i = 0; i < item.children.length; ++i)
            findAll(item.children[i], name, found)
        return found
    }
    // The window's root item: the content, and the overlay that holds the open sheets.
    function rootItem() {
        let r = window.contentItem
        while (r.parent)
            r = r.parent
        return r
    }
    function find(name) {
        const found = findAll(rootItem(), name, [])
        return found.length > 0 ? found[0] : null
    }
    function findPrefix(item, prefix) {
        if (!item || !item.visible)
            return null
        if (item.Accessible.name && item.Accessible.name.startsWith(prefix))
            return item
        for (let i = 0; i < item.children.length; ++i) {
            const f = findPrefix(item.children[i], prefix)
            if (f)
                return f
        }
        return null
    }
    // Every visible item whose accessible name starts with `prefix`, in tree order.
    function findAllPrefix(item, prefix, found) {
        if (!item || !item.visible)
            return found
        if (item.Accessible.name && item.Accessible.name.startsWith(prefix))
            found.push(item)
        for (let i = 0; i < item.children.length; ++i)
            findAllPrefix(item.children[i], prefix, found)
        return found
    }
    // A segment of the posts screen's segmented control, by its label.
    function segment(label) {
        const found = findAll(rootItem(), label, []).filter(i => i.Accessible.role === Accessible.PageTab)
        if (found.length === 0)
            throw new Error("no segment \"" + label + "\" on screen")
        return found[0]
    }
    function chooseSegment(label) { segment(label).Accessible.pressAction() }
    function segmentChosen(label) { return find(label) !== null && segment(label).Accessible.checked }
    // The post rows on screen whose accessible label starts with the status label ("Scheduled post"…).
    function postRows(status) { return findAllPrefix(rootItem(), status + " post", []) }
    // The PostRow around an item of it (the row's view has the post's id and marks).
    function postRowOf(item) {
        let r = item
        while (r && !(r.view !== undefined && r.swipeAction !== undefined))
            r = r.parent
        if (!r)
            throw new Error("not inside a post row")
        return r
    }
    // Moves the list of the post rows on screen on by most of its height, back to its top past its end:
    // a list makes rows only near what it shows, so a post further down is found by scrolling.
    function scrollPosts() {
        let list = postRows("Scheduled")[0] || null
        while (list && typeof list.positionViewAtIndex !== "function")
            list = list.parent
        if (list)
            list.contentY = list.atYEnd ? list.originY : list.contentY + list.height * 0.8
    }
    function rowWithId(status, id) {
        const found = postRows(status).filter(i => postRowOf(i).view.id === id)
        return found.length > 0 ? postRowOf(found[0]) : null
    }
    // The visible item named `objectName` inside `item`.
    function findObject(item, objectName) {
        if (!item || !item.visible)
            return null
        if (item.objectName === objectName)
            return item
        for (let i = 0; i < item.children.length; ++i) {
            const f = findObject(item.children[i], objectName)
            if (f)
                return f
        }
        return null
    }
    function need(name) {
        const item = find(name)
        if (!item)
            throw new Error("nothing named \"" + name + "\" on screen")
        return item
    }
    // Presses what carries the name the way a click would: a Pressable's tap, a control's click, or
    // the accessible press action (segments).
    function press(item) {
        if (typeof item.tapped === "function")
            item.tapped()
        else if (typeof item.clicked === "function")
            item.clicked()
        else
            item.Accessible.pressAction()
    }
    function tap(name) { press(need(name)) }
    // The last button of several with the name: the one in the sheet on top.
    function tapLast(name) {
        const found = findAll(rootItem(), name, []).filter(
            item => typeof item.tapped === "function" || typeof item.clicked === "function")
        if (found.length === 0)
            throw new Error("no button named \"" + name + "\" on screen")
        press(found[found.length - 1])
    }
    function type(name, text) {
        const field = need(name)
        field.forceActiveFocus()
        field.text = text
    }
    function enter(name) { need(name).accepted() }
    function alert() {
        // The message line under the sign-in form.
        function walk(item) {
            if (!item || !item.visible)
                return ""
            if (item.Accessible.role === Accessible.AlertMessage && item.Accessible.name)
                return item.Accessible.name
            for (let i = 0; i < item.children.length; ++i) {
                const t = walk(item.children[i])
                if (t)
                    return t
            }
            return ""
        }
        return walk(rootItem())
    }
    // The client switcher, as Ctrl+K opens it: through the shell that holds it.
    function openSwitcher(item) {
        if (!item)
            return false
        if (typeof item.showClientSwitcher === "function") {
            item.showClientSwitcher()
            return true
        }
        for (let i = 0; i < item.children.length; ++i) {
            if (openSwitcher(item.children[i]))
                return true
        }
        return false
    }
    function shoot(name) {
        const path = shots + "/" + name + (tag ? "-" + tag : "") + ".png"
        pause = true
        rootItem().grabToImage(function(result) {
            result.saveToFile(path)
            driver.log("step: shot " + path)
            driver.pause = false
        })
    }
    property bool pause: false

    // A step: `run` once, then wait until `until` holds (at most `timeout` ms).
    function step(name, run, until, timeout) { steps = steps.concat([{ name: name, run: run, until: until, timeout: timeout || 15000 }]) }

    function signInSteps() {
        step("first start shows the default address", null,
             () => find("Server address") !== null && (shots !== "" || need("Server address").text === arg("--e2e-default")))
        step("the default address is checked", null,
             () => find("Server address") === null || alert() !== "", 20000)
        step("choose the test server", () => {
            if (find("Server address") === null)
                tap("Use a different server")
        }, () => find("Server address") !== null)
        step("check the test server", () => {
            type("Server address", server)
            enter("Server address")
        }, () => find("Password") !== null)
    }

    function ownerSetupSteps(beforeSubmit) {
        step("owner set-up form", null, () => find("Confirm password") !== null && find("Email") === null)
        step("pick a time zone", () => tap("My time zone: UTC. Change"),
             () => find("City or region") !== null)
        step("search the zones", () => type("City or region", "new york"), () => find("America/New York") !== null)
        step("choose New York", () => tap("America/New York"),
             () => find("My time zone: America/New York. Change") !== null)
        step("fill the passwords", () => {
            type("Password", password)
            type("Confirm password", password)
        }, () => true)
        if (beforeSubmit)
            beforeSubmit()
        step("create the password", () => enter("Confirm password"),
             () => AppState.router.location === "/calendar", 20000)
    }

    function passwordSteps() {
        step("sign-in form", null, () => find("Email") !== null)
        step("sign in as the owner", () => {
            type("Password", password)
            enter("Password")
        }, () => AppState.router.location === "/calendar", 20000)
    }

    // The post moved to drafts while the server is away.
    property string changedId: ""

    // --- The composer ------------------------------------------------------------------------
    // The composer of the open sheet (the caption field's owner knows it).
    function composer() {
        let item = need("Caption")
        while (item && !(item.composer !== undefined && item.composer !== null))
            item = item.parent
        if (!item)
            throw new Error("no composer on screen")
        return item.composer
    }
    // The post written in each run of the composer: its caption, the slot the composer announced
    // ("Tomorrow, 07:45") and, once listed, its id.
    property var written: ({})
    // The composer's chip of an account (post rows behind the sheet carry the handle too).
    function chip(handle) {
        const found = findAll(rootItem(), handle, []).filter(i => i.Accessible.checkable && typeof i.clicked === "function")
        if (found.length !== 1)
            throw new Error("no chip \"" + handle + "\" on screen")
        return found[0]
    }
    // Opens "New post" and posts to both of Alpine Outfitters' accounts (the first active client).
    function newPostSteps(name, caption) {
        step(name + ": New post", () => tap("New post"), () => find("Caption") !== null)
        step(name + ": both accounts", () => {
            for (const handle of ["@alpineoutfitters", "@alpine_out"]) {
                if (!chip(handle).Accessible.checked)
                    press(chip(handle))
            }
        }, () => chip("@alpineoutfitters").Accessible.checked && chip("@alpine_out").Accessible.checked)
        step(name + ": caption", () => type("Caption", caption), () => composer().caption === caption)
        step(name + ": a photo", () => composer().addFiles([arg("--e2e-photo")]),
             () => find("Crop 4:5. Change crop") !== null, 30000)
    }
    // Adds the open post to the queue at the slot the composer shows, and sees it listed in Upcoming
    // with that slot: `pending` says whether it is still waiting to be sent.
    function queueSteps(name, caption, pending) {
        step(name + ": ready to queue", null, () => {
            const c = composer()
            return c.whenText.startsWith("Next free slot: ") && !c.footerFirstIsIssue && !c.media.uploading
        })
        step(name + ": Add to queue", () => {
            const c = composer()
            driver.written[name] = { caption: caption, slot: c.whenText.replace(/^Next free slot: /, "").replace(/ \(.*\)$/, "") }
            tap("Add to queue")
        }, () => find("Caption") === null)
        step(name + ": listed in Upcoming with its slot", () => chooseSegment("Upcoming"), () => {
            const post = driver.written[name]
            const rows = postRows("Scheduled").filter(i => i.Accessible.name.endsWith(", " + post.slot + ". " + caption))
            if (rows.length !== 1) {
                scrollPosts()
                return false
            }
            const row = postRowOf(rows[0])
            post.id = row.view.id
            return row.view.pending === pending
        }, 30000)
    }
    // The post reached the server as a scheduled post.
    function sentSteps(name) {
        step(name + ": sent", () => chooseSegment("Upcoming"), () => {
            const row = rowWithId("Scheduled", driver.written[name].id)
            if (row === null)
                scrollPosts()
            return row !== null && !row.view.pending
        }, 90000)
        step(name + ": the server has it", () => log("request: check-post " + driver.written[name].id + " scheduled"),
             () => driver.waited >= 500)
    }

    // --- The clients ------------------------------------------------------------------------------
    // A posting time picked on the wheels of the open posting-time sheet and added.
    function postingTimeSteps(hour, minute) {
        const time = String(hour).padStart(2, "0") + ":" + String(minute).padStart(2, "0")
        step("posting time " + time + ": open the wheels", () => tap("Add posting time"),
             () => find("Posting time") !== null)
        step("posting time " + time + ": add it", () => {
            need("Hour").currentIndex = hour
            need("Minute").currentIndex = minute
            tapLast("Add")
        }, () => find("Posting time") === null && find(time) !== null)
    }
    // A client made in the editor with a zone and two posting times becomes the selected client; a
    // dry-run X account is added on its page, and archived it moves under "Archived".
    function clientSteps() {
        step("the clients page", () => AppState.router.go("/settings/clients"), () => find("Add client") !== null)
        step("Ctrl+N opens the editor for a new client", () => log("request: key ctrl+n"),
             () => find("New Client") !== null, 20000)
        step("name the client", () => type("Client name", "E2E Studio"), () => true)
        step("choose its zone", () => tap("UTC"), () => find("City or region") !== null)
        step("search the zones", () => type("City or region", "tokyo"), () => find("Asia/Tokyo") !== null)
        step("choose Tokyo", () => tap("Asia/Tokyo"),
             () => find("City or region") === null && find("Asia/Tokyo") !== null)
        postingTimeSteps(18, 30)
        postingTimeSteps(9, 0)
        step("save the client", () => tapLast("Save"), () => find("New Client") === null, 30000)
        step("it is the selected client", null, () => AppState.selectedClient.name === "E2E Studio")
        step("it is listed", null, () => find("E2E Studio, 0 accounts · Tokyo") !== null)
        step("open its page", () => tap("E2E Studio, 0 accounts · Tokyo"),
             () => find("Queue: 09:00, 18:30") !== null)
        step("add a dry-run X account", () => tap("Add test X account (dry run)"),
             () => findPrefix(rootItem(), "@e2estudio_x1, X · access until ") !== null, 30000)
        step("archive the client", () => tap("Archive client"), () => find("Unarchive client") !== null, 30000)
        step("it is listed under Archived", () => tapLast("Clients"),
             () => AppState.router.location === "/settings/clients" && find("Archived") !== null
                   && find("E2E Studio") !== null && find("E2E Studio, 1 accounts · Tokyo") === null)
    }

    function endToEnd() {
        signInSteps()
        ownerSetupSteps(null)
        step("the calendar is shown", null, () => find("Calendar") !== null)
        step("Ctrl+2 shows the posts", () => log("request: key ctrl+2"),
             () => AppState.router.location === "/posts" && find("Posts") !== null, 20000)
        // The synced posts, each segment with its own status.
        const segments = [["Drafts", "Draft"], ["Published", "Published"], ["Failed", "Failed"], ["Upcoming", "Scheduled"]]
        for (const [label, status] of segments) {
            step("the " + label + " segment lists " + status + " posts", () => chooseSegment(label),
                 () => segmentChosen(label) && postRows(status).length > 0
                       && ["Draft", "Scheduled", "Published", "Failed"].every(s => s === status || postRows(s).length === 0),
                 30000)
        }
        // A post for two accounts with a photo, queued while the server is there.
        const online = "Queued online from the end-to-end run #e2e"
        newPostSteps("online", online)
        queueSteps("online", online, false)
        sentSteps("online")
        // Another one, closed before it is sent: it is kept as the unsent post.
        const offline = "Queued offline from the end-to-end run #e2e"
        newPostSteps("offline", offline)
        step("offline: the unsent post is saved", null, () => driver.waited >= 1500)
        step("offline: close it", () => tap("Cancel"),
             () => find("Caption") === null
                   && Feedback.noticeMessage === "Kept as an unsent post. It will be here when you open New Post again.")
        step("the server goes away", () => log("request: stop-server"), () => driver.waited >= 1000)
        step("the offline pill shows", () => log("request: switch away and back"),
             () => findPrefix(rootItem(), "Offline · ") !== null, 60000)
        step("the menu of a scheduled post", () => {
            const row = postRowOf(postRows("Scheduled")[0])
            driver.changedId = row.view.id
            row.menuRequested(row.mapToItem(null, row.width / 2, row.height / 2))
        }, () => find("Move to drafts") !== null)
        step("move it to drafts offline", () => need("Move to drafts").triggered(),
             () => rowWithId("Scheduled", driver.changedId) === null)
        step("it is a pending draft at once", () => chooseSegment("Drafts"), () => {
            const row = rowWithId("Draft", driver.changedId)
            return row !== null && row.view.pending && findObject(row, "pendingMark") !== null
        })
        // Offline, New post brings the unsent post back, photo and all, and it can be queued.
        step("offline: New post restores it", () => tap("New post"),
             () => find("Caption") !== null && composer().caption === offline
                   && find("Crop 4:5. Change crop") !== null && Feedback.noticeMessage === "Restored your unsent post")
        queueSteps("offline", offline, true)
        step("back to the drafts", () => chooseSegment("Drafts"), () => segmentChosen("Drafts"))
        step("the server comes back", () => log("request: start-server"),
             () => findPrefix(rootItem(), "Offline · ") === null, 90000)
        step("the change is sent", null, () => {
            const row = rowWithId("Draft", driver.changedId)
            return row !== null && !row.view.pending
        }, 90000)
        step("the server has it", () => log("request: check-post " + driver.changedId + " draft"),
             () => driver.waited >= 500)
        sentSteps("offline")
        activityLiveSteps()
        inboxSteps()
        clientSteps()
        bulkSteps()
        settingsSteps()
    }

    // --- The bulk scheduler -----------------------------------------------------------------------
    // The scheduler of the open bulk sheet (its caption field's owner knows it).
    function bulkScheduler() {
        let item = need("Caption for every post")
        while (item && !(item.scheduler !== undefined && item.scheduler !== null))
            item = item.parent
        if (!item)
            throw new Error("no bulk scheduler on screen")
        return item.scheduler
    }
    property string bulkClientId: ""
    // Three pictures for Alpine Outfitters in one go, from the posts list's action for the selected
    // client; the harness checks that the server has them on the client's next three free slots.
    function bulkSteps() {
        const caption = "Bulk-scheduled from the end-to-end run #e2e"
        step("bulk: the posts of Alpine Outfitters", () => {
            AppState.router.go("/posts")
            for (let i = 0; i < AppState.activeClients.count; ++i) {
                if (AppState.activeClients.get(i).name === "Alpine Outfitters")
                    driver.bulkClientId = AppState.activeClients.get(i).id
            }
            AppState.selectedClientId.selectId(driver.bulkClientId)
        }, () => driver.bulkClientId !== "" && find("Bulk schedule") !== null)
        step("bulk: open the sheet", () => tap("Bulk schedule"),
             () => find("Bulk Schedule") !== null && find("Pick files to fill Alpine Outfitters's queue") !== null)
        step("bulk: one caption", () => type("Caption for every post", caption),
             () => bulkScheduler().caption === caption)
        step("bulk: three pictures", () => {
            const photo = arg("--e2e-photo")
            bulkScheduler().addFiles([photo, photo, photo])
        }, () => {
            const files = bulkScheduler().files
            if (files.count !== 3 || find("No slot") !== null)
                return false
            for (let i = 0; i < 3; ++i) {
                if (files.get(i).uploadState !== "done")
                    return false
            }
            return find("Schedule 3") !== null
        }, 30000)
        step("bulk: schedule them", () => tapLast("Schedule 3"),
             () => find("Caption for every post") === null
                   && Feedback.noticeMessage === "Scheduled 3 posts for Alpine Outfitters", 30000)
        step("bulk: sent", null, () => AppState.pendingCount === 0, 90000)
        step("bulk: the server has them", () => log("request: check-bulk " + driver.bulkClientId + " " + caption),
             () => driver.waited >= 500)
    }

    // --- The calendar --------------------------------------------------------------------------
    // The grid of the calendar's settled page (the pager keeps its neighbours made too).
    function calendarGrid() {
        const pager = findObject(rootItem(), "pager")
        return pager ? pager.currentItem : null
    }
    // Selects the first active client once the clients are in; true once the calendar is on screen
    // with it.
    function chooseFirstClient() {
        if (AppState.selectedClientId.clientId === "" && AppState.activeClients.count > 0)
            AppState.selectedClientId.selectId(AppState.activeClients.get(0).id)
        return AppState.selectedClientId.clientId !== "" && calendarGrid() !== null
    }
    function isoDate(date) { return Qt.formatDate(date, "yyyy-MM-dd") }
    // The day cells of the shown page, each with its day as "yyyy-MM-dd".
    function calendarCells() {
        const grid = calendarGrid()
        const cells = []
        function walk(item) {
            for (let i = 0; i < item.children.length; ++i) {
                const child = item.children[i]
                if (child.cell !== undefined && child.picked !== undefined) {
                    const day = isoDate(child.cell.date)
                    if (parseInt(day.slice(8)) !== child.cell.dayNumber)
                        throw new Error("a cell's date reads as " + day + " on day " + child.cell.dayNumber)
                    cells.push({ item: child, day: day })
                } else {
                    walk(child)
                }
            }
        }
        if (grid)
            walk(grid)
        return cells
    }
    function cellFor(day) { return calendarCells().find(c => c.day === day) || null }
    // The posts a cell counts in its accessible label ("Wednesday, March 4, 2 posts").
    function postCount(cell) {
        const m = /, (\d+) posts?/.exec(cell.item.cell.accessibleLabel)
        return m ? parseInt(m[1]) : 0
    }
    function chipOn(day, postId) {
        const cell = cellFor(day)
        return cell ? cell.item.cell.chips.find(c => c.postId === postId) || null : null
    }
    // The chip item of a post in a cell.
    function chipItem(item, postId) {
        for (let i = 0; i < item.children.length; ++i) {
            const child = item.children[i]
            if (child.chip !== undefined && child.dragged !== undefined && child.chip.postId === postId)
                return child
            const found = chipItem(child, postId)
            if (found)
                return found
        }
        return null
    }
    // The day-list row of a post, whatever its status.
    function dayRow(postId) {
        for (const status of ["Scheduled", "Draft", "Failed"]) {
            const row = rowWithId(status, postId)
            if (row)
                return row
        }
        return null
    }
    // Asks the harness to drag the move's post with the mouse from the centre of one item to the centre
    // of another.
    function dragBetween(name, from, to) {
        move[name].dragging = true
        // Cells made anew since the last frame have their places once their grid has laid them out.
        for (let item = to; item; item = item.parent) {
            if (typeof item.forceLayout === "function")
                item.forceLayout()
        }
        const a = from.mapToItem(null, from.width / 2, from.height / 2)
        const b = to.mapToItem(null, to.width / 2, to.height / 2)
        timeMoves()
        log("request: drag " + Math.round(a.x) + " " + Math.round(a.y) + " " + Math.round(b.x) + " " + Math.round(b.y))
    }
    // A post of a future day of the shown page that can be moved, and another future day for it.
    property var move: ({})
    function pickMove(name, exceptId) {
        const today = isoDate(calendarGrid().calendar.today)
        const future = calendarCells().filter(c => c.day > today)
        for (const c of future) {
            const chip = c.item.cell.chips.find(k => k.movable && k.postId !== exceptId)
            if (!chip)
                continue
            const to = future.find(o => o.day !== c.day)
            if (!to)
                break
            move[name] = { id: chip.postId, time: chip.time, from: c.day, to: to.day }
            return true
        }
        return false
    }
    // The moments of a drag, on the program's clock: the mouse let go (the calendar stops holding the
    // page still) and the post first among its new day's posts (the calendar says its cells changed).
    property bool timingMoves: false
    property string lastCounts
    property int countsSince: 0
    function timeMoves() {
        if (timingMoves)
            return
        timingMoves = true
        let page = calendarGrid()
        while (page && page.postHeld === undefined)
            page = page.parent
        const calendar = calendarGrid().calendar
        page.postHeldChanged.connect(() => {
            for (const name in move) {
                if (!page.postHeld && move[name].dragging && !move[name].droppedAt)
                    move[name].droppedAt = Date.now()
            }
        })
        calendar.cellsChanged.connect(() => {
            const grid = calendarGrid()
            const cells = calendar.cellsFor(grid.period)
            for (const name in move) {
                const m = move[name]
                if (m.droppedAt && !m.shownAt
                    && cells.some(c => isoDate(c.date) === m.to && c.chips.some(k => k.postId === m.id)))
                    m.shownAt = Date.now()
            }
        })
    }
    function movedOn(name) { return !!move[name].shownAt && chipOn(move[name].to, move[name].id) !== null }
    function checkMoved(name) {
        const m = move[name]
        log("request: check-moved " + m.id + " " + calendarGrid().calendar.zone + " " + m.to + " " + m.time)
    }
    // Steps of one move: the pick, the drag by `gesture` ("row" or "chip"), the post on its new day at
    // once with "Undo" offered, and the row there, pending while `offline`.
    function calendarMoveSteps(name, gesture, offline, exceptId) {
        step(name + ": a movable post and a later day", null, () => pickMove(name, exceptId()))
        if (gesture === "row") {
            step(name + ": select its day", () => press(cellFor(move[name].from).item), () => dayRow(move[name].id) !== null)
            step(name + ": drag its row onto the later day", () => dragBetween(name, dayRow(move[name].id), cellFor(move[name].to).item),
                 () => movedOn(name))
        } else {
            step(name + ": drag its chip onto the later day",
                 () => dragBetween(name, chipItem(cellFor(move[name].from).item, move[name].id), cellFor(move[name].to).item),
                 () => movedOn(name))
        }
        step(name + ": gone from its old day, with Undo offered",
             () => log("step: on its new day " + (move[name].shownAt - move[name].droppedAt) + " ms after the drop"),
             () => chipOn(move[name].from, move[name].id) === null && Feedback.noticeMessage.startsWith("Moved to ")
                   && Feedback.noticeAction === "Undo")
        step(name + ": its row on the new day", () => press(cellFor(move[name].to).item), () => {
            const row = dayRow(move[name].id)
            return row !== null && (!offline || row.view.pending)
        })
    }
    // The demo client's posts on their days in its zone; a row dragged to a later day is rescheduled
    // on the server, and a chip dragged while the server is away reaches it once it is back.
    function calendarSteps() {
        signInSteps()
        ownerSetupSteps(null)
        step("the first client's calendar", null, () => chooseFirstClient() && calendarGrid().calendar.zone !== "", 30000)
        // Once the counts have held for two seconds, the first sync is in.
        step("its posts are on the month", null, () => {
            const counts = calendarCells().map(postCount).join(",")
            if (counts !== driver.lastCounts) {
                driver.lastCounts = counts
                driver.countsSince = driver.waited
            }
            return calendarCells().some(c => postCount(c) > 0) && driver.waited - driver.countsSince >= 2000
        }, 30000)
        step("the server has the same days", () => {
            const days = calendarCells().filter(c => c.item.cell.inMonth).map(c => c.day + "=" + postCount(c))
            log("request: check-days " + AppState.selectedClientId.clientId + " " + calendarGrid().calendar.zone + " " + days.join(","))
        }, () => driver.waited >= 500)
        // The week row, so that the day list sits right under the days it is dragged to.
        step("the week", () => chooseSegment("Week"), () => calendarCells().length === 7 && driver.waited >= 1500)
        step("a week with two future days", () => {
            if (!pickMove("probe", ""))
                tap("Next")
        }, () => driver.waited >= 800 && pickMove("probe", ""))
        calendarMoveSteps("online", "row", false, () => "")
        step("online: sent", null, () => !dayRow(move.online.id).view.pending, 30000)
        step("online: the server has it", () => checkMoved("online"), () => driver.waited >= 500)
        step("the server goes away", () => log("request: stop-server"), () => driver.waited >= 1000)
        step("the offline pill shows", () => log("request: switch away and back"),
             () => findPrefix(rootItem(), "Offline · ") !== null, 60000)
        calendarMoveSteps("offline", "chip", true, () => move.online.id)
        step("the server comes back", () => log("request: start-server"),
             () => findPrefix(rootItem(), "Offline · ") === null, 90000)
        step("offline: sent", null, () => {
            const row = dayRow(move.offline.id)
            return row !== null && !row.view.pending
        }, 90000)
        step("offline: the server has it", () => checkMoved("offline"), () => driver.waited >= 500)
    }

    // The calendar paged with "Next" a few times, 1.5 s apart, once its month shows the first client's
    // posts: the frame-time benchmark (bench/calendar_frames.sh) reads the frames after each
    // "E2E frames: next" line.
    function calendarFramesSteps() {
        signInSteps()
        ownerSetupSteps(null)
        step("the first client's calendar", null,
             () => chooseFirstClient() && calendarGrid().calendar.zone !== ""
                   && calendarCells().some(c => postCount(c) > 0) && driver.waited >= 3000, 30000)
        for (let k = 1; k <= 6; ++k)
            step("Next " + k, () => {
                log("frames: next " + k)
                tap("Next")
            }, () => driver.waited >= 1500)
        step("frames end", () => log("frames: end"), () => true)
    }

    // The calendar of the first client: the month wide with a chip in the middle of a drag, the month
    // narrow with an empty day, the week narrow and wide, and today with the now line.
    function calendarScreenshots() {
        step("the calendar at 1200", () => {
            window.width = 1200
            window.height = 1000
            AppState.router.go("/calendar")
        }, () => chooseFirstClient() && calendarCells().some(c => postCount(c) > 0) && driver.waited >= 2000, 30000)
        step("the month", () => chooseSegment("Month"), () => calendarCells().length === 42)
        settledShot("calendar-month-1200")
        step("a chip in the middle of a drag", () => {
            if (!pickMove("shot", ""))
                throw new Error("no movable post ahead this month")
            const chip = chipItem(cellFor(move.shot.from).item, move.shot.id)
            const over = cellFor(move.shot.to).item
            // As the chip's pick-up reports it: held, then moving over another day.
            heldPage(chip).postHeld = true
            chip.dragged(over.mapToItem(null, over.width / 2 + 20, over.height / 2 + 10), true)
        }, () => driver.waited >= 500)
        step("shoot the drag", () => shoot("calendar-drag"), () => !pause)
        step("let go outside the days", () => {
            const chip = chipItem(cellFor(move.shot.from).item, move.shot.id)
            chip.dragged(Qt.point(5, 5), false)
            heldPage(chip).postHeld = false
        }, () => driver.waited >= 300)
        step("the month at 600", () => { window.width = 600 }, () => true)
        settledShot("calendar-month-600")
        step("an empty day", () => {
            const today = isoDate(calendarGrid().calendar.today)
            const empty = calendarCells().find(c => c.item.cell.inMonth && c.day > today && postCount(c) === 0)
            if (!empty)
                throw new Error("no day ahead without posts this month")
            press(empty.item)
        }, () => find("Nothing on this day.") !== null)
        settledShot("calendar-empty-day-600")
        step("the week at 600", () => chooseSegment("Week"), () => calendarCells().length === 7)
        settledShot("calendar-week-600")
        step("today in the week at 1200", () => {
            window.width = 1200
            tapLast("Today")
        }, () => calendarCells().length === 7
                 && isoDate(calendarGrid().calendar.selected) === isoDate(calendarGrid().calendar.today))
        settledShot("calendar-today-week-1200")
        step("back to the month", () => chooseSegment("Month"), () => calendarCells().length === 42)
    }
    // The calendar page that holds an item (it keeps the page still while a post is held).
    function heldPage(item) {
        while (item && item.postHeld === undefined)
            item = item.parent
        return item
    }

    // The settings as the owner: the theme changed from the page, the workspace renamed (the signed-in
    // user's record follows), the database backed up through the save dialog (the harness checks the
    // file), and another device of the same user signed out from the sessions page (the harness opened
    // that session and checks that it has ended).
    function settingsSteps() {
        const renamed = "Renamed by the end-to-end run"
        step("settings: Ctrl+, opens the page", () => log("request: key ctrl+comma"),
             () => AppState.router.location === "/settings" && find("Appearance") !== null, 20000)
        step("settings: dark theme", () => chooseSegment("Dark"),
             () => AppState.settings.themeMode === "dark" && Theme.dark)
        step("settings: light theme", () => chooseSegment("Light"),
             () => AppState.settings.themeMode === "light" && !Theme.dark)
        step("settings: the team", null, () => find("Rename") !== null, 20000)
        step("settings: rename the workspace", () => tap("Rename"), () => find("Rename workspace") !== null)
        step("settings: the new name", () => {
            // The field, not the tile's "Workspace name" line under the current name.
            const field = findAll(rootItem(), "Workspace name", []).filter(i => i.placeholderText !== undefined)[0]
            field.forceActiveFocus()
            field.text = "  " + renamed + "  "
            tapLast("OK")
        }, () => Feedback.noticeMessage === "Renamed" && AppState.me.workspaceName === renamed
                 && find(renamed + ", Workspace name") !== null, 20000)
        step("settings: back up", () => tap("Back up database"),
             () => findObject(rootItem(), "fileNameTextField") !== null && dialogButton(rootItem()) !== null, 30000)
        step("settings: save the backup", () => dialogButton(rootItem()).clicked(),
             () => Feedback.noticeMessage === "Backup saved", 30000)
        step("settings: the backup is whole", () => log("request: check-backup"), () => driver.waited >= 500)
        step("settings: another device signs in", () => log("request: second-device"), () => driver.waited >= 1000)
        step("settings: the sessions", () => tap("Sessions & devices"),
             () => findPrefix(rootItem(), "Second laptop, ") !== null && findPrefix(rootItem(), "Linux app (this device)") !== null,
             20000)
        step("settings: sign the other device out", () => {
            const tile = findPrefix(rootItem(), "Second laptop, ")
            press(findAll(tile, "Sign out", [])[0])
        }, () => {
            const tile = findPrefix(rootItem(), "Second laptop, ")
            return tile !== null && findAll(tile, "Sign out", []).length === 0
        }, 20000)
        step("settings: that device is signed out", () => log("request: check-second-signed-out"),
             () => driver.waited >= 500)
    }

    // The open threads "All" counts, read from its pill ("All, 39 to do"); -1 before the counts.
    function openCount() {
        const pill = findPrefix(rootItem(), "All, ")
        return pill ? parseInt(pill.Accessible.name.slice(5)) : -1
    }
    function replyField() { return find("Write a reply") || find("Write a message") }
    function inboxRows() {
        return findAllPrefix(rootItem(), "Comment from ", []).concat(findAllPrefix(rootItem(), "Message from ", []))
    }
    property int inboxTry: 0
    property string inboxAuthor
    property int inboxOpen: -1
    readonly property string inboxReply: "Thanks, we will be in touch."

    // A conversation that can be answered is labelled, answered and marked handled: it leaves "To do",
    // the count drops, and the server holds all three changes.
    function inboxSteps() {
        step("the inbox", () => AppState.router.go("/inbox"),
             () => segmentChosen("To do") && inboxRows().length > 0 && openCount() > 0, 30000)
        // Down goes to the first row and Return opens it; when it cannot be answered, the next row.
        step("Down goes to the first row", () => {
            driver.inboxOpen = openCount()
            log("request: key Down")
        }, () => driver.waited >= 300)
        step("Return opens a conversation that can be answered", () => log("request: key Return"), () => {
            if (find("Mark handled") === null)
                return false
            if (find("Send") !== null) {
                const name = inboxRows()[driver.inboxTry].Accessible.name
                driver.inboxAuthor = name.slice(name.indexOf(" from ") + 6, name.indexOf(", "))
                return true
            }
            tapLast("Done")
            driver.inboxTry += 1
            press(inboxRows()[driver.inboxTry])
            return false
        }, 60000)
        // The keys of the sheet: 2 labels it a lead, R goes to the reply, Ctrl+Enter sends, E handles it.
        step("label it a lead with 2", () => log("request: key 2"),
             () => findAll(rootItem(), "Lead", []).some(item => item.Accessible.checked))
        step("R goes to the reply", () => log("request: key r"), () => replyField() !== null && replyField().activeFocus)
        step("the reply stops at its limit", () => { replyField().text = "a".repeat(2300) },
             () => replyField().text.length === (find("Write a message") !== null ? 1000 : 2200))
        step("answer it with Ctrl+Enter", () => {
            replyField().text = driver.inboxReply
            log("request: key ctrl+Return")
        }, () => Feedback.noticeMessage === "Sent" && replyField().text === "")
        step("Escape leaves the reply, not the sheet", () => log("request: key Escape"),
             () => !replyField().activeFocus && find("Mark handled") !== null && driver.waited >= 300)
        step("mark it handled with E", () => log("request: key e"),
             () => Feedback.noticeMessage === "Marked handled" && find("Move back to to do") !== null)
        // The handled one has left the list; J goes on to the one that followed it, still to do.
        step("J goes on to the next conversation", () => log("request: key j"),
             () => find("Mark handled") !== null && find("Move back to to do") === null)
        step("it leaves To do and the count drops", () => tapLast("Done"),
             () => openCount() === driver.inboxOpen - 1
                   && !inboxRows().some(row => row.Accessible.name.startsWith("Comment from " + driver.inboxAuthor + ",")
                                               || row.Accessible.name.startsWith("Message from " + driver.inboxAuthor + ",")))
        step("the server has it", () => log("request: check-inbox " + driver.inboxAuthor + " " + driver.inboxReply),
             () => driver.waited >= 500)
    }

    // The clients page, the first client's page and its editor, at 1200 wide.
    function clientsScreenshots() {
        step("clients: the page", () => {
            window.width = 1200
            AppState.selectedPostId.postId = ""
            AppState.router.go("/settings/clients")
        }, () => find("Add client") !== null && driver.waited >= 1000)
        step("clients: shoot the page", () => shoot("clients"), () => !pause)
        step("clients: a client's page", () => AppState.router.push("/settings/clients/" + AppState.clients.get(0).id),
             () => find("Connect X") !== null && driver.waited >= 1000)
        step("clients: shoot a client's page", () => shoot("client-detail"), () => !pause)
        step("clients: the editor", () => tap("Edit"), () => find("Edit Client") !== null && driver.waited >= 1000)
        step("clients: shoot the editor", () => shoot("client-editor"), () => !pause)
        step("clients: close the editor", () => tapLast("Cancel"), () => find("Edit Client") === null)
    }

    // The button of the file dialog that Qt draws where the platform has none.
    function dialogButton(item) {
        if (!item || !item.visible)
            return null
        if ((item.text === "Save" || item.text === "Open") && typeof item.clicked === "function")
            return item
        for (let i = 0; i < item.children.length; ++i) {
            const f = dialogButton(item.children[i])
            if (f)
                return f
        }
        return null
    }
    // A week's work log as PDF, saved through the save dialog under the name it suggests in the
    // documents folder; the harness reads the file.
    function exportSteps() {
        step("export: the sheet", () => tap("Export"), () => find("Work log") !== null && driver.waited >= 500)
        step("export: a PDF work log", () => chooseSegment("PDF"), () => segmentChosen("PDF"))
        step("export: the save dialog", () => tapLast("Export"),
             () => findObject(rootItem(), "fileNameTextField") !== null && dialogButton(rootItem()) !== null, 30000)
        step("export: save it", () => dialogButton(rootItem()).clicked(),
             () => findObject(rootItem(), "fileNameTextField") === null && find("Work log") === null, 30000)
        step("export: the file holds the log", () => log("request: check-pdf"), () => driver.waited >= 500)
    }

    // With the activity log open, a post written in the program arrives at the log's top as the
    // server records it, and its detail shows the caption it was given.
    function activityLiveSteps() {
        const caption = "Logged live from the end-to-end run"
        step("the activity log", () => AppState.router.go("/activity"), () => find("Today") !== null, 30000)
        newPostSteps("logged", caption)
        step("logged: ready to queue", null, () => {
            const c = composer()
            return c.whenText.startsWith("Next free slot: ") && !c.footerFirstIsIssue && !c.media.uploading
        })
        step("logged: Add to queue", () => tap("Add to queue"), () => find("Caption") === null)
        step("logged: the entry arrives at the top", null,
             () => findPrefix(rootItem(), "Wrote \u201c" + caption + "\u201d") !== null, 60000)
        step("logged: its detail", () => press(findPrefix(rootItem(), "Wrote \u201c" + caption + "\u201d")),
             () => find("Details") !== null && find("+ " + caption) !== null && find("\u2212 \u2014") !== null)
        step("logged: close the detail", () => tapLast("Done"), () => find("Details") === null)
        exportSteps()
    }

    // A client's page with the link sections, a new link's sheet, the logins section and the invite
    // dialog, on the client's page that clientsScreenshots left open.
    function accessScreenshots() {
        step("access: the link sections", () => scrollTo(need("Connect links")),
             () => find("New connect link") !== null && find("New approval link") !== null && driver.waited >= 800)
        step("access: shoot the link sections", () => shoot("client-links"), () => !pause)
        step("access: a new connect link", () => tap("New connect link"),
             () => find("Copy link") !== null && driver.waited >= 1000)
        step("access: shoot the one-time link", () => shoot("one-time-link"), () => !pause)
        step("access: close the link", () => tapLast("Done"), () => find("Copy link") === null)
        step("access: the invite dialog", () => {
            scrollTo(need("Logins"))
            tap("Invite a login")
        }, () => find("Email") !== null && driver.waited >= 800)
        step("access: fill it", () => {
            type("Name", "Mia Keller")
            type("Email", "mia-" + tag + "@alpine.example")
        }, () => driver.waited >= 300)
        step("access: shoot the invite dialog", () => shoot("invite-login"), () => !pause)
        step("access: invite", () => tapLast("Invite"), () => find("Login link") !== null && driver.waited >= 1000)
        step("access: shoot the login link", () => shoot("login-link"), () => !pause)
        step("access: close the login link", () => tapLast("Done"), () => find("Copy link") === null)
        step("access: the logins section", () => scrollTo(need("Logins")),
             () => find("Mia Keller, mia-" + tag + "@alpine.example · invite not used yet") !== null && driver.waited >= 800)
        step("access: shoot the logins", () => shoot("client-logins"), () => !pause)
    }

    // --- A client's own login (--e2e-run client-login) -----------------------------------------
    // The person signs in with their e-mail and password (--e2e-email, --e2e-password) and lands on
    // the calendar.
    function clientSignInSteps() {
        signInSteps()
        step("sign in as the client's person", () => {
            type("Email", arg("--e2e-email"))
            type("Password", arg("--e2e-password"))
            enter("Password")
        }, () => AppState.router.location === "/calendar" && AppState.me.isClient, 20000)
    }

    // Signs in with the person's e-mail and password (--e2e-email, --e2e-password) and sees only
    // their client (--e2e-client): its posts, its page without the staff's parts, no "Add client".
    function clientLoginEndToEnd() {
        const client = arg("--e2e-client")
        clientSignInSteps()
        step("only the own client is synced", null,
             () => AppState.clients.count === 1 && AppState.clients.get(0).name === client, 30000)
        step("the posts are the client's", () => AppState.router.go("/posts"), () => {
            const rows = [].concat(postRows("Draft"), postRows("Scheduled"), postRows("Published"), postRows("Failed"))
            return rows.length > 0 && rows.every(r => {
                const v = postRowOf(r).view
                return !v.showsClient || v.clientName === client
            })
        }, 30000)
        step("the clients page offers no Add client", () => AppState.router.go("/settings/clients"),
             () => find(client) !== null && find("Add client") === null && driver.waited >= 1000)
        step("the client's page", () => AppState.router.push("/settings/clients/" + AppState.clients.get(0).id),
             () => find("Connect X") !== null && find("New connect link") !== null && driver.waited >= 1500, 20000)
        step("no staff parts on it", null,
             () => find("Invite a login") === null && find("Logins") === null && find("Archive client") === null
                   && find("Add test X account (dry run)") === null && find("Notes") === null)
    }

    function screenshots() {
        const widths = [600, 900, 1200, 1500]
        signInSteps()
        step("server step", () => {
            if (find("Server address") === null)
                tap("Use a different server")
        }, () => find("Server address") !== null)
        step("shoot the server step", () => shoot("signin-server"), () => !pause)
        step("check the test server", () => {
            type("Server address", server)
            enter("Server address")
        }, () => find("Password") !== null)
        step("which form", null, () => true)
        step("set-up or sign-in", () => {
            const setup = find("Confirm password") !== null
            shoot(setup ? "signin-setup" : "signin-password")
            if (setup) {
                ownerSetupSteps(() => {
                    step("open the zone picker", () => tap("My time zone: America/New York. Change"),
                         () => find("City or region") !== null && driver.waited >= 800)
                    step("zone picker shot", () => shoot("signin-zone-picker"), () => !pause)
                    step("close the picker", () => tap("Cancel"), () => find("City or region") === null)
                })
            } else {
                passwordSteps()
            }
            for (const w of widths) {
                step("width " + w, () => { window.width = w; AppState.selectedPostId.postId = w >= 1500 ? "none" : "" }, () => true)
                step("settle " + w, null, () => driver.waited >= 1000, 5000)
                step("shoot " + w, () => shoot("shell-" + w), () => !pause)
            }
            step("open the client switcher", () => {
                window.width = 1200
                AppState.selectedPostId.postId = ""
                openSwitcher(rootItem())
            }, () => find("Manage") !== null && driver.waited >= 1000)
            step("shoot the client switcher", () => shoot("switcher"), () => !pause)
            step("close the client switcher", () => tapLast("All clients"), () => find("Manage") === null)
            if (arg("--e2e-run") === "calendar") {
                calendarScreenshots()
                return
            }
            composerShots()
            bulkScreenshots()
            postsScreenshots()
            inboxScreenshots()
            costsScreenshots()
            clientsScreenshots()
            accessScreenshots()
            activityScreenshots()
            calendarScreenshots()
            settingsScreenshots()
        }, () => !pause)
    }

    // Scrolls the nearest scrolling area around the item so that the item is at its top.
    function scrollTo(item) {
        let area = item.parent
        while (area && (area.contentY === undefined || area.contentHeight === undefined))
            area = area.parent
        if (!area)
            throw new Error("not inside a scrolling area")
        // A list's content may start above 0 (a list whose page is its header begins at originY).
        const y = item.mapToItem(area.contentItem, 0, 0).y
        // A list with a header starts above 0 (originY): the range is measured from there.
        area.contentY = Math.max(area.originY, Math.min(area.originY + area.contentHeight - area.height, y - 16))
    }

    // A shot once what is on screen has settled.
    function settledShot(name) {
        step("settle for " + name, null, () => driver.waited >= 800, 5000)
        step("shoot " + name, () => shoot(name), () => !pause)
    }

    function composerShots() {
        step("open the composer", () => AppState.navigator.newPost(), () => find("Caption") !== null)
        settledShot("composer-empty")
        step("both accounts selected", () => {
            for (const handle of ["@alpineoutfitters", "@alpine_out"]) {
                if (!chip(handle).Accessible.checked)
                    press(chip(handle))
            }
        }, () => chip("@alpineoutfitters").Accessible.checked && chip("@alpine_out").Accessible.checked)
        step("write a caption", () => type("Caption", "Trail of the week: Aescher to Seealpsee. Start early, pack water and check alpineoutfitters.ch/trails #hiking"),
             () => true)
        step("open the library", () => tap("Choose from library"), () => findPrefix(rootItem(), "alpineoutfitters-") !== null)
        step("pick two items", () => {
            press(findPrefix(rootItem(), "alpineoutfitters-2"))
            press(findPrefix(rootItem(), "alpineoutfitters-1"))
        }, () => find("2 selected") !== null)
        settledShot("composer-library")
        step("add them", () => tapLast("Add"), () => find("Crop 4:5. Change crop") !== null)
        settledShot("composer-new-1200")
        step("narrow window", () => { window.width = 600 }, () => true)
        settledShot("composer-new-600")
        step("wide again", () => { window.width = 1200 }, () => true)
        step("unfold the options", () => tap("Per-account options"), () => find("Custom caption") !== null)
        step("custom caption", () => tap("Custom caption"), () => find("Use the main caption") !== null)
        step("see the options", () => scrollTo(need("Per-account options")), () => true)
        settledShot("composer-options")
        step("fold the options", () => tap("Per-account options"), () => driver.waited >= 500)
        step("make a thread", () => tap("Make it a thread on X"), () => find("Thread part 2 (X only)") !== null)
        step("write part 2", () => type("Thread part 2 (X only)", "Trailhead parking fills by 8. The 11:10 bus from Wasserauen is the calm option."),
             () => find("Add another part") !== null)
        settledShot("composer-thread")
        step("see the preview", () => scrollTo(need("Preview platform")), () => true)
        settledShot("composer-preview")
        step("see the X preview", () => chooseSegment("X"), () => driver.waited >= 500)
        settledShot("composer-preview-x")
        step("write too much", () => type("Caption", "Trail of the week: Aescher to Seealpsee. ".repeat(8)),
             () => findPrefix(rootItem(), "X: ") !== null)
        settledShot("composer-issues")
        step("pick a time", () => tap("Pick time"), () => find("Schedule") !== null)
        settledShot("composer-date-sheet")
        step("cancel the time", () => tapLast("Cancel"), () => find("Choose a date and time") !== null)
        step("close the composer", () => tap("Cancel"), () => find("Caption") === null)
    }

    // The bulk scheduler for the first active client with its pictures uploaded and their slots, at
    // 1200 and 600 wide.
    function bulkScreenshots() {
        const pictures = arg("--e2e-pictures")
        if (pictures === "")
            return
        step("bulk: a client selected", () => {
            window.width = 1200
            AppState.router.go("/posts")
            AppState.selectedClientId.selectId(AppState.activeClients.get(0).id)
        }, () => find("Bulk schedule") !== null)
        step("bulk: open the sheet", () => tap("Bulk schedule"), () => find("Bulk Schedule") !== null)
        settledShot("bulk-empty")
        step("bulk: a caption", () => type("Caption for every post", "New in store this week. Come and try them on #newin"),
             () => true)
        step("bulk: the pictures", () => bulkScheduler().addFiles(pictures.split(",")),
             () => find("Schedule " + pictures.split(",").length) !== null && find("No slot") === null, 30000)
        settledShot("bulk-files-1200")
        step("bulk: narrow window", () => { window.width = 600 }, () => true)
        settledShot("bulk-files-600")
        step("bulk: close it", () => { window.width = 1200; tap("Cancel") }, () => find("Bulk Schedule") === null)
        step("bulk: all clients again", () => AppState.selectedClientId.selectId(""), () => find("Bulk schedule") === null)
    }
    function postsScreenshots() {
        step("the posts at 1200", () => {
            window.width = 1200
            AppState.selectedPostId.clear()
            AppState.router.go("/posts")
        }, () => find("Upcoming") !== null)
        const segments = [["Upcoming", "Scheduled"], ["Drafts", "Draft"], ["Published", "Published"], ["Failed", "Failed"]]
        for (const [label, status] of segments) {
            step("segment " + label, () => chooseSegment(label),
                 () => segmentChosen(label) && postRows(status).length > 0 && driver.waited >= 800, 20000)
            step("shoot " + label, () => shoot("posts-" + label.toLowerCase()), () => !pause)
        }
        step("swipe a row open", () => {
            chooseSegment("Upcoming")
        }, () => postRows("Scheduled").length > 1)
        step("reveal its buttons", () => {
            const swipe = findSwipe(postRows("Scheduled")[1])
            swipe.controller.settleTo(-2 * swipe.controller.buttonWidth)
        }, () => driver.waited >= 800)
        step("shoot the swiped row", () => shoot("posts-swiped"), () => !pause)
        step("close it", () => findSwipe(postRows("Scheduled")[1]).close(), () => driver.waited >= 500)
        step("the side pane at 1500", () => {
            window.width = 1500
            postRows("Scheduled")[0].tapped()
        }, () => AppState.selectedPostId.postId !== "" && find("Schedule") !== null && driver.waited >= 1000)
        step("shoot the side pane", () => shoot("post-pane-1500"), () => !pause)
        step("the page at 900", () => {
            AppState.selectedPostId.clear()
            window.width = 900
        }, () => driver.waited >= 500)
        step("open the post", () => postRows("Scheduled")[0].tapped(),
             () => AppState.router.overlayStack.length === 1 && find("Back") !== null && driver.waited >= 1000)
        step("shoot the page", () => shoot("post-page-900"), () => !pause)
        step("back", () => tap("Back"), () => AppState.router.overlayStack.length === 0)
    }
    function activityScreenshots() {
        step("the activity log", () => {
            window.width = 1200
            AppState.router.go("/activity")
        }, () => find("Today") !== null && driver.waited >= 1500, 20000)
        step("shoot the log", () => shoot("activity"), () => !pause)
        step("open a change", () => press(findPrefix(rootItem(), "Published \u201c")),
             () => find("Details") !== null && driver.waited >= 800)
        step("shoot the detail", () => shoot("activity-detail"), () => !pause)
        step("close the detail", () => tapLast("Done"), () => find("Details") === null && driver.waited >= 500)
        step("open the filter", () => tap("Filter"), () => find("Sign-ins") !== null && driver.waited >= 800)
        step("shoot the filter", () => shoot("activity-filter"), () => !pause)
        step("posts by anyone", () => tapLast("Posts"), () => driver.waited >= 300)
        step("close the filter", () => tapLast("Done"), () => find("Sign-ins") === null && driver.waited >= 1500)
        step("shoot the filtered log", () => shoot("activity-filtered"), () => !pause)
        step("clear the chip", () => tapLast("Posts"), () => driver.waited >= 1000)
        step("open the export", () => tap("Export"), () => find("Work log") !== null && driver.waited >= 800)
        step("shoot the export", () => shoot("activity-export"), () => !pause)
        step("close the export", () => tapLast("Cancel"), () => find("Work log") === null)
        step("search for nothing", () => {
            const field = need("Search activity")
            field.text = "no entry says this"
            field.textEdited()
        }, () => find("No activity yet") !== null && driver.waited >= 1000, 10000)
        step("shoot the empty log", () => shoot("activity-empty"), () => !pause)
        step("clear the search", () => {
            const field = need("Search activity")
            field.text = ""
            field.textEdited()
        }, () => find("No activity yet") === null && findPrefix(rootItem(), "Online now") !== null, 10000)
        step("open presence", () => press(findPrefix(rootItem(), "Online now")),
             () => find("Last 7 days") !== null && driver.waited >= 1500, 20000)
        step("shoot presence", () => shoot("presence"), () => !pause)
    }
    // The settings page as the owner, wide (top and end) and narrow, the digest sheet, and the sessions.
    function settingsScreenshots() {
        step("settings: the page at 1200", () => {
            window.width = 1200
            AppState.router.go("/settings")
        }, () => find("Rename") !== null && find("Daily digest") !== null && driver.waited >= 1500, 20000)
        step("settings: shoot the top", () => shoot("settings-1200"), () => !pause)
        step("settings: the end", () => scrollTo(need("Sync now")), () => true)
        settledShot("settings-1200-end")
        step("settings: narrow", () => {
            window.width = 600
            scrollTo(need("Appearance"))
        }, () => true)
        settledShot("settings-600")
        step("settings: the digest sheet", () => tap("Daily digest"), () => find("Send the daily digest at") !== null)
        settledShot("settings-digest-600")
        step("settings: close the sheet", () => tapLast("Cancel"), () => find("Send the daily digest at") === null)
        step("settings: the sessions", () => AppState.router.push("/settings/sessions"),
             () => find("Signed in") !== null && driver.waited >= 1000, 20000)
        settledShot("sessions-600")
        step("settings: the sessions wide", () => { window.width = 1200 }, () => true)
        settledShot("sessions-1200")
    }
    // The settings page of a client login, wide and narrow.
    function clientLoginScreenshots() {
        clientSignInSteps()
        step("settings: the client's page at 1200", () => {
            window.width = 1200
            AppState.router.go("/settings")
        }, () => find("Signed in as") !== null && driver.waited >= 1500, 20000)
        step("settings: shoot the client's page", () => shoot("settings-client-1200"), () => !pause)
        step("settings: the client's page narrow", () => { window.width = 600 }, () => true)
        settledShot("settings-client-600")
        step("settings: change password", () => tap("Change password"), () => find("Current password") !== null)
        settledShot("settings-client-password")
    }
    function inboxRow() {
        return findPrefix(rootItem(), "Comment from") || findPrefix(rootItem(), "Message from")
    }
    function inboxScreenshots() {
        step("the inbox at 1200", () => {
            window.width = 1200
            AppState.router.go("/inbox")
        }, () => segmentChosen("To do") && inboxRow() !== null, 20000)
        settledShot("inbox-todo")
        step("open a conversation", () => press(inboxRow()), () => find("Mark handled") !== null && driver.waited >= 1000)
        settledShot("inbox-thread")
        step("close it", () => tapLast("Done"), () => find("Mark handled") === null)
        step("the handled ones", () => chooseSegment("Handled"), () => segmentChosen("Handled") && inboxRow() !== null)
        settledShot("inbox-handled")
        step("the inbox at 600", () => { window.width = 600; chooseSegment("To do") }, () => inboxRow() !== null)
        settledShot("inbox-600")
    }
    function costsScreenshots() {
        step("the costs at 1200", () => {
            window.width = 1200
            AppState.router.go("/settings/costs")
        }, () => find("X API spend this month (estimated)") !== null && find("Spend per client") !== null, 20000)
        settledShot("costs")
        step("three months back", () => { tap("Previous month"); tap("Previous month"); tap("Previous month") },
             () => find("No spend this month") !== null, 20000)
        settledShot("costs-empty")
        step("back to now at 600", () => {
            window.width = 600
            tap("Next month"); tap("Next month"); tap("Next month")
        }, () => find("Spend per client") !== null)
        settledShot("costs-600")
    }
    function findSwipe(item) {
        let r = item
        while (r && r.controller === undefined)
            r = r.parent
        return r
    }

    property Timer ticker: Timer {
        interval: 250
        repeat: true
        running: true
        onTriggered: {
            try {
                if (driver.pause)
                    return
                if (driver.current >= 0) {
                    const s = driver.steps[driver.current]
                    if (s.until && !s.until()) {
                        driver.waited += interval
                        if (driver.waited > s.timeout)
                            driver.fail(s.name + ": not reached in " + s.timeout + " ms; last notice: "
                                        + Feedback.noticeMessage)
                        return
                    }
                }
                driver.current += 1
                driver.waited = 0
                if (driver.current >= driver.steps.length) {
                    running = false
                    driver.log("done")
                    Qt.exit(0)
                    return
                }
                const next = driver.steps[driver.current]
                driver.log("step: " + next.name)
                if (next.run)
                    next.run()
            } catch (e) {
                driver.fail(e.message)
            }
        }
    }

    Component.onCompleted: {
        window.width = 1200
        window.height = 800
        if (shots !== "" && arg("--e2e-email") !== "")
            clientLoginScreenshots()
        else if (shots !== "")
            screenshots()
        else if (arg("--e2e-run") === "calendar")
            calendarSteps()
        else if (arg("--e2e-run") === "calendar-frames")
            calendarFramesSteps()
        else if (arg("--e2e-run") === "client-login")
            clientLoginEndToEnd()
        else
            endToEnd()
    }
}
