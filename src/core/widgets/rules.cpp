/*
 * Holds the display decisions of the shared views as functions of their arguments alone, with no
 * state, so the same input gives the same answer whatever the order of calls.
 */
#include "core/widgets/rules.h"

#include <QtMath>

using namespace Qt::StringLiterals;

namespace corvanel {

SheetForm DesignRules::sheetForm(double windowWidth, bool fullHeight)
{
    if (isWide(windowWidth))
        return SheetForm::Dialog;
    return fullHeight ? SheetForm::FullHeightSheet : SheetForm::BottomSheet;
}

int DesignRules::skeletonBarWidth(int row)
{
    // qAbs keeps the remainder from going negative: row -1 gives 160, as row 1 does.
    return 120 + 40 * (qAbs(row) % 3);
}

QColor DesignRules::tileTitleColor(const TamvoColors &colors, bool destructive, bool tappable, bool trailing,
                              bool chevron)
{
    // Tested first, so a destructive row stays in the danger colour even when it cannot be tapped
    // or has a chevron.
    if (destructive)
        return colors.danger;
    if (!tappable)
        return colors.ink;
    if (!trailing && !chevron)
        return colors.accent;
    return colors.ink;
}

double DesignRules::clientDotSize(double size)
{
    return qBound(7.0, 0.3 * size, 12.0);
}

QString DesignRules::accountInitial(const QString &handle)
{
    if (handle.isEmpty())
        return u"?"_s;
    // One character as the reader sees it, so a surrogate pair is not cut in half.
    const int length = handle.at(0).isHighSurrogate() && handle.size() > 1 ? 2 : 1;
    return handle.left(length).toUpper();
}

QString DesignRules::platformLabel(const QString &platform)
{
    if (platform == u"instagram")
        return u"Instagram"_s;
    if (platform == u"x")
        return u"X"_s;
    return platform;
}

QUrl DesignRules::safeImageUrl(const QString &address)
{
    // Strict mode refuses a malformed address instead of repairing it, and the host test drops
    // relative paths, which name no server.
    const QUrl url(address, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty())
        return {};
    const QString scheme = url.scheme().toLower();
    return scheme == u"https" || scheme == u"http" ? url : QUrl();
}

QString DesignRules::mediaFile(bool full, const QString &thumbUrl, const QString &fullUrl, const QString &kind)
{
    if (full)
        return fullUrl;
    if (!thumbUrl.isEmpty())
        return thumbUrl;
    // Only an image can stand in for its own thumbnail; another kind without one gives an empty
    // string.
    return kind == u"image" ? fullUrl : QString();
}

QString DesignRules::percentLabel(double value)
{
    return QString::number(qRound(qBound(0.0, value, 1.0) * 100)) + u'%';
}

} // namespace corvanel
