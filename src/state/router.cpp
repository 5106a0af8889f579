/*
 * Keeps one stack of paths per shell branch, an overlay stack for pages above the shell, and a
 * sign-in flag that hides both. `go` and `push` both pass through `show`, which applies the
 * sign-in redirect before it changes any state. Branch stacks must never be empty, since their
 * last entry is read without a check.
 */
#include "state/router.h"

using namespace Qt::StringLiterals;

namespace corvanel {

QString Router::redirect(const QString &path, bool signedIn)
{
    if (!signedIn && path != u"/signin")
        return u"/signin"_s;
    if (signedIn && path == u"/signin")
        return initialLocation;
    return path;
}

Router::Router(bool signedIn, QObject *parent) : QObject(parent), m_signedIn(signedIn)
{
    // The stacks must be filled before `show`, which reads their last entries.
    for (int i = 0; i < branchCount; ++i)
        m_stacks[size_t(i)] = {branchRoot(i)};
    show(initialLocation, true);
}

QString Router::location() const
{
    if (m_onSignIn)
        return u"/signin"_s;
    if (!m_overlay.isEmpty())
        return m_overlay.last();
    return m_stacks[size_t(m_branch)].last();
}

QStringList Router::stack(int branch) const
{
    if (branch < 0 || branch >= branchCount)
        return {};
    return m_stacks[size_t(branch)];
}

void Router::setSignedIn(bool signedIn)
{
    if (signedIn == m_signedIn)
        return;
    // Must be set before `applyRedirect`, because `show` decides by it. Direct listeners of
    // `signedInChanged` still see the old location.
    m_signedIn = signedIn;
    Q_EMIT signedInChanged();
    applyRedirect();
}

void Router::applyRedirect()
{
    if (m_signedIn) {
        if (m_onSignIn)
            go(initialLocation);
        return;
    }
    // The next user starts from the first pages, not from where the last one left off.
    for (int i = 0; i < branchCount; ++i)
        m_stacks[size_t(i)] = {branchRoot(i)};
    m_overlay.clear();
    m_branch = 0;
    go(u"/signin"_s);
}

bool Router::go(const QString &path)
{
    return show(path, true);
}

bool Router::push(const QString &path)
{
    return show(path, false);
}

bool Router::show(const QString &requested, bool replace)
{
    // Signed out, every path becomes "/signin", so even an unknown one succeeds; signed in, an
    // unknown path returns false and changes nothing.
    const QString path = redirect(requested, m_signedIn);
    const auto route = Route::match(path);
    if (!route)
        return false;

    if (route->page() == Route::Page::SignIn) {
        if (!m_onSignIn) {
            m_onSignIn = true;
            Q_EMIT changed();
        }
        return true;
    }
    m_onSignIn = false;

    if (route->branch() < 0) {
        // The branch stacks stay untouched, so closing the overlay returns to the page beneath.
        if (replace)
            m_overlay = {path};
        else if (m_overlay.isEmpty() || m_overlay.last() != path)
            m_overlay.append(path);
        Q_EMIT changed();
        return true;
    }

    QStringList &stack = m_stacks[size_t(route->branch())];
    if (replace) {
        // Rebuilds the parents as well: after going to "/settings/clients/abc", `pop` leads to
        // "/settings/clients".
        stack = chainOf(path);
        m_overlay.clear();
    } else if (stack.last() != path) {
        stack.append(path);
    }
    m_branch = route->branch();
    Q_EMIT changed();
    return true;
}

void Router::pop()
{
    if (m_onSignIn)
        return;
    // The overlay closes first, and a branch keeps its last entry.
    if (!m_overlay.isEmpty())
        m_overlay.removeLast();
    else if (m_stacks[size_t(m_branch)].size() > 1)
        m_stacks[size_t(m_branch)].removeLast();
    else
        return;
    Q_EMIT changed();
}

void Router::goBranch(int index)
{
    if (index < 0 || index >= branchCount || m_onSignIn)
        return;
    // Choosing the current branch again returns it to its first page; another branch reopens where
    // it was left.
    if (index == m_branch)
        m_stacks[size_t(index)] = {branchRoot(index)};
    m_branch = index;
    m_overlay.clear();
    Q_EMIT changed();
}

} // namespace corvanel
