#include "state/shell_rules.h"

using namespace Qt::StringLiterals;

namespace corvanel {

ShellLayout shellLayoutFor(double windowWidth)
{
    if (windowWidth >= veryWideFrom)
        return ShellLayout::VeryWide;
    if (windowWidth >= wideFrom)
        return ShellLayout::Wide;
    return ShellLayout::Narrow;
}

double detailPaneWidth(double windowWidth, bool postSelected)
{
    if (!postSelected || shellLayoutFor(windowWidth) != ShellLayout::VeryWide)
        return 0;
    return windowWidth >= wideDetailFrom ? 440 : 380;
}

QString offlinePillText(int pendingCount)
{
    if (pendingCount < 1)
        return u"Offline · showing saved data"_s;
    return u"Offline · %1 change%2 will sync"_s.arg(pendingCount).arg(pendingCount == 1 ? u""_s : u"s"_s);
}

QString newPostRefusal(int activeClientCount)
{
    return activeClientCount > 0 ? QString() : u"Add a client first (Settings → Clients)."_s;
}

ShellRules::Layout ShellRules::layoutFor(double windowWidth) const
{
    return Layout(int(shellLayoutFor(windowWidth)));
}

double ShellRules::detailPaneWidth(double windowWidth, bool postSelected) const
{
    return corvanel::detailPaneWidth(windowWidth, postSelected);
}

QString ShellRules::offlinePillText(int pendingCount) const
{
    return corvanel::offlinePillText(pendingCount);
}

QString ShellRules::newPostRefusal(int activeClientCount) const
{
    return corvanel::newPostRefusal(activeClientCount);
}

} // namespace corvanel
