#pragma once

#include "state/route_table.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <array>

namespace corvanel {

// The window's navigation: one page stack per shell branch (kept while the user is in another
// branch), pages above the shell, and the sign-in redirect applied on every navigation and on every
// change of the sign-in state.
class Router : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString location READ location NOTIFY changed)
    Q_PROPERTY(int currentBranch READ currentBranch NOTIFY changed)
    Q_PROPERTY(bool signedIn READ signedIn WRITE setSignedIn NOTIFY signedInChanged)
    Q_PROPERTY(QStringList overlayStack READ overlayStack NOTIFY changed)

public:
    static constexpr int branchCount = 5;
    static inline const QString initialLocation = QStringLiteral("/calendar");

    explicit Router(bool signedIn, QObject *parent = nullptr);

    // Where a navigation to `path` ends up for a user who is or is not signed in.
    static QString redirect(const QString &path, bool signedIn);

    QString location() const;
    int currentBranch() const { return m_branch; }
    bool signedIn() const { return m_signedIn; }
    void setSignedIn(bool signedIn);

    // The page stack of a branch, first page first.
    Q_INVOKABLE QStringList stack(int branch) const;
    // Pages shown above the shell (full-page post detail), bottom first.
    QStringList overlayStack() const { return m_overlay; }

    // Shows `path`, replacing the target branch's stack with the path's chain of parents.
    Q_INVOKABLE bool go(const QString &path);
    // Shows `path` on top of what is shown.
    Q_INVOKABLE bool push(const QString &path);
    // Leaves the top page; does nothing on a branch's first page.
    Q_INVOKABLE void pop();
    // Switches to branch `index`; the current branch returns to its first page instead.
    Q_INVOKABLE void goBranch(int index);

Q_SIGNALS:
    void changed();
    void signedInChanged();

private:
    bool show(const QString &path, bool replace);
    void applyRedirect();

    bool m_signedIn;
    bool m_onSignIn = false;
    int m_branch = 0;
    std::array<QStringList, branchCount> m_stacks;
    QStringList m_overlay;
};

} // namespace corvanel
