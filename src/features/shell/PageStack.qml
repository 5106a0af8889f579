import QtQuick
import QtQuick.Controls
import Corvanel.Design

// A stack of pages with the program's page transition: the page coming in moves in from a little to
// the right as it fades in, over the standard duration (at once with reduced motion). `heroes` is
// where the shared pictures of two pages fly while they change (see flyBetween).
StackView {
    id: view
    property HeroStage heroes: null

    // A change from page `from` to page `to` begins: their shared pictures fly.
    function flyBetween(from, to) {
        if (heroes && from && to)
            heroes.fly(from, to)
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
