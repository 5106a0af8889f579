#pragma once

#include <QObject>
#include <QString>

namespace corvanel {

// How the window shell arranges itself for a window width.
enum class ShellLayout
{
    // Below narrowFrom: the branch fills the window, with a tab bar below.
    Narrow,
    // The sidebar beside the branch.
    Wide,
    // The sidebar, the branch and the detail pane.
    VeryWide,
};

inline constexpr double wideFrom = 700;
inline constexpr double veryWideFrom = 1100;
inline constexpr double wideDetailFrom = 1400;
inline constexpr double sidebarWidth = 248;

ShellLayout shellLayoutFor(double windowWidth);
// The width of the detail pane: none below veryWideFrom or without a selected post; 440 from
// wideDetailFrom, 380 below.
double detailPaneWidth(double windowWidth, bool postSelected);
// The offline pill: "Offline · showing saved data", or how many changes will sync.
QString offlinePillText(int pendingCount);
// What "New post" says instead of opening the composer; empty when the composer may open.
QString newPostRefusal(int activeClientCount);

// The same rules for the views.
class ShellRules : public QObject
{
    Q_OBJECT

public:
    enum class Layout
    {
        Narrow = int(ShellLayout::Narrow),
        Wide = int(ShellLayout::Wide),
        VeryWide = int(ShellLayout::VeryWide),
    };
    Q_ENUM(Layout)

    using QObject::QObject;

    Q_INVOKABLE corvanel::ShellRules::Layout layoutFor(double windowWidth) const;
    Q_INVOKABLE double detailPaneWidth(double windowWidth, bool postSelected) const;
    Q_INVOKABLE QString offlinePillText(int pendingCount) const;
    Q_INVOKABLE QString newPostRefusal(int activeClientCount) const;
};

} // namespace corvanel
