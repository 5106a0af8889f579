import QtQuick
import QtTest
import Corvanel.Design
import Corvanel.Auth

Item {
    id: root
    width: 800
    height: 900

    Component { id: page; AuthScreen { anchors.fill: parent } }

    TestCase {
        name: "AuthScreen"
        when: windowShown

        function findNamed(item, name) {
            for (let i = 0; i < item.children.length; ++i) {
                const child = item.children[i]
                if (child.visible && child.Accessible.name === name)
                    return child
                const found = findNamed(child, name)
                if (found)
                    return found
            }
            return null
        }

        function focused() {
            const item = root.Window.activeFocusItem
            return item ? item.Accessible.name : ""
        }

        function type(text) {
            for (const c of text)
                keyClick(c)
        }

        function init() {
            root.width = 800
        }

        // The page starts the form in its first field; after that the focus stays where the person is,
        // whatever the page does while signing in.
        function test_focusStaysInTheFieldAfterAnError_data() {
            return [
                {
                    tag: "new server: confirm field, passwords differ",
                    status: { setup_required: true, clerk: false },
                    login: null,
                    first: "Password",
                    fields: [["correcthorse", "Confirm password"], ["correcthorses", ""]],
                    message: "The passwords don't match.",
                },
                {
                    tag: "password refused by the server",
                    status: { setup_required: false, clerk: false },
                    login: { error: { code: "invalid_credentials", message: "Wrong email or password." } },
                    first: "Email",
                    fields: [["owner", "Password"], ["secret", ""]],
                    message: "Wrong email or password.",
                },
            ]
        }
        function test_focusStaysInTheFieldAfterAnError(data) {
            server.answer(200, data.status, "/api/auth/status")
            if (data.login)
                server.answer(401, data.login, "/api/auth/login")
            const screen = createTemporaryObject(page, root)
            tryVerify(() => focused() === data.first, 5000, "the form starts in its first field")
            let last = data.first
            for (const [text, next] of data.fields) {
                type(text)
                if (next !== "") {
                    keyClick(Qt.Key_Tab)
                    compare(focused(), next)
                    last = next
                }
            }
            keyClick(Qt.Key_Return)
            tryVerify(() => findNamed(screen, data.message) !== null, 5000, "the error is shown")
            wait(50)
            compare(focused(), last)
        }

        // The links wrap on a narrow column instead of running out of it, and stay centred.
        function test_legalLinksStayInTheColumn_data() {
            return [
                { tag: "narrow", width: 200 },
                { tag: "small", width: 280 },
                { tag: "wide", width: 800 },
            ]
        }
        function test_legalLinksStayInTheColumn(data) {
            root.width = data.width
            server.answer(200, { setup_required: false, clerk: false }, "/api/auth/status")
            const screen = createTemporaryObject(page, root)
            tryVerify(() => findNamed(screen, "Email") !== null, 5000, "the password step")
            const terms = findNamed(screen, "Terms")
            verify(terms !== null)
            const row = terms.parent.parent     // the link's button, then the row of links
            const column = row.parent
            compare(column.width, Math.min(400, data.width - 48))
            let links = 0
            for (let i = 0; i < row.children.length; ++i) {
                const link = row.children[i]
                if (link.width === 0)
                    continue    // the repeater
                ++links
                const at = link.mapToItem(column, 0, 0)
                verify(at.x >= 0 && at.x + link.width <= column.width,
                       "link " + i + " at " + at.x + ".." + (at.x + link.width) + " in " + column.width)
            }
            compare(links, 3)
            fuzzyCompare(row.x + row.width / 2, column.width / 2, 1)
        }
    }
}
