import QtQuick
import QtQuick.Controls
import Corvanel.Design
import Corvanel.State
import Corvanel.Shell

// One branch of the shell: a page stack that follows the router's stack for the branch, so going
// back, deep links and "tap the tab again" all come from the one place that decides navigation.
StackView {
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
        if (keep < shown.length) {
            if (keep === 0)
                view.clear(StackView.Immediate)
            else
                view.pop(view.get(keep - 1), keep === wanted.length ? StackView.PopTransition : StackView.Immediate)
        }
        for (let i = keep; i < wanted.length; ++i)
            view.push(pageForPath, { path: wanted[i] }, i === wanted.length - 1 ? animate : StackView.Immediate)
        shown = wanted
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

    pushEnter: Transition {
        NumberAnimation { property: "x"; from: view.width * 0.3; to: 0; duration: Motion.of(Motion.standard); easing: Motion.spring.easing }
        NumberAnimation { property: "opacity"; from: 0; to: 1; duration: Motion.of(Motion.standard); easing: Motion.easeOut }
    }
    pushExit: Transition {
        NumberAnimation { property: "opacity"; from: 1; to: 0; duration: Motion.of(Motion.standard) }
    }
    popEnter: Transition {
        NumberAnimation { property: "opacity"; from: 0; to: 1; duration: Motion.of(Motion.standard) }
    }
    popExit: Transition {
        NumberAnimation { property: "x"; from: 0; to: view.width * 0.3; duration: Motion.of(Motion.standard); easing: Motion.easeIn }
        NumberAnimation { property: "opacity"; from: 1; to: 0; duration: Motion.of(Motion.standard) }
    }
}
