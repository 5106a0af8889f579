import QtQuick
import QtQuick.Controls
import Corvanel.Design
import Corvanel.State
import Corvanel.Shell

// One branch of the shell: a page stack that follows the router's stack for the branch, so going
// back, deep links and "tap the tab again" all come from the one place that decides navigation.
PageStack {
    id: view
    required property int branch
    required property Component pageForPath
    property var shown: []
    // A section builds its pages the first time it is shown, not while the window starts.
    property bool started: false

    function follow() {
        if (!started)
            return
        const wanted = AppState.router.stack(branch)
        const keep = ShellRoutes.sharedDepth(shown, wanted)
        if (keep === shown.length && keep === wanted.length)
            return
        const animate = view.visible && shown.length > 0 ? StackView.PushTransition : StackView.Immediate
        const leaving = view.currentItem
        let moved = false
        if (keep < shown.length) {
            if (keep === 0) {
                view.clear(StackView.Immediate)
            } else {
                moved = keep === wanted.length
                view.pop(view.get(keep - 1), moved ? StackView.PopTransition : StackView.Immediate)
            }
        }
        for (let i = keep; i < wanted.length; ++i) {
            const last = i === wanted.length - 1
            view.push(pageForPath, { path: wanted[i] }, last ? animate : StackView.Immediate)
            moved = last && animate === StackView.PushTransition
        }
        shown = wanted
        if (moved)
            view.flyBetween(leaving, view.currentItem)
    }

    function start() {
        if (started || !visible)
            return
        started = true
        follow()
    }
    Component.onCompleted: start()
    onVisibleChanged: start()
    Connections {
        target: AppState.router
        function onChanged() { view.follow() }
    }
}
