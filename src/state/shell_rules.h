#pragma once

#include <QObject>
#include <QString>

namespace corvanel {

// How the window shell arranges itself for a window width.
enum class ShellLayout
{
    // Below the wide breakpoint: the branch fills the window, with a tab bar below.
    Narrow,
    // The sidebar beside the branch.
    Wide,
    // The sidebar, the branch and the detail pane.
    VeryWide,
};

inline constexpr double sidebarWidth = 248;

ShellLayout shellLayoutFor(double windowWidth);
// The width of the detail pane: none below the very wide breakpoint or without a selected post; 440 from
// the wider-detail breakpoint, 380 below.
double detailPaneWidth(double windowWidth, bool postSelected);
// The offline pill: "Offline · showing saved data", or how many changes will sync.
QString offlinePillText(int pendingCount);
// What "New post" says instead of opening the composer; empty when the composer may open.
QString newPostRefusal(int activeClientCount);

class AppState;
class LocalNotifier;
struct LiveEvent;
struct Notice;

// The window shell's state while it is on screen: the layout for the window's width, the detail pane,
// the offline pill, and the notices it shows for the repository's notices and live notifications
// (which also go to the desktop). Made by the shell and gone with it.
class ShellState : public QObject
{
    Q_OBJECT
    // Set by the view.
    Q_PROPERTY(double windowWidth READ windowWidth WRITE setWindowWidth NOTIFY layoutChanged)
    Q_PROPERTY(Layout layout READ layout NOTIFY layoutChanged)
    Q_PROPERTY(double sidebarWidth READ sidebarWidth CONSTANT)
    Q_PROPERTY(double detailPaneWidth READ detailPaneWidth NOTIFY layoutChanged)
    Q_PROPERTY(bool offline READ offline NOTIFY offlineChanged)
    Q_PROPERTY(QString offlineText READ offlineText NOTIFY offlineChanged)

public:
    enum class Layout
    {
        Narrow = int(ShellLayout::Narrow),
        Wide = int(ShellLayout::Wide),
        VeryWide = int(ShellLayout::VeryWide),
    };
    Q_ENUM(Layout)

    // On the state main made and the program's desktop notifier.
    explicit ShellState(QObject *parent = nullptr);
    ShellState(AppState &state, LocalNotifier &notifier, QObject *parent = nullptr);

    double windowWidth() const { return m_windowWidth; }
    void setWindowWidth(double width);
    Layout layout() const { return Layout(int(shellLayoutFor(m_windowWidth))); }
    static double sidebarWidth() { return corvanel::sidebarWidth; }
    double detailPaneWidth() const;
    bool offline() const;
    QString offlineText() const;

    // "New post": true when the composer may open; otherwise the notice says why.
    Q_INVOKABLE bool newPost();
    // A client in the sidebar (none for "All clients"): it becomes the selection and the detail closes.
    Q_INVOKABLE void selectClient(const QString &clientId);

Q_SIGNALS:
    void layoutChanged();
    void offlineChanged();
    // A notice to show now.
    void notice(const QString &message, bool error);

private:
    void onNotification(const LiveEvent &event);
    void onPendingCount();

    AppState &m_state;
    LocalNotifier &m_notifier;
    double m_windowWidth = 0;
    bool m_permissionAsked = false;
};

} // namespace corvanel
