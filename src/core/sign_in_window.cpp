/*
 * Hands a web address to the desktop's URL opener once it has passed the scheme and host check.
 */
#include "core/sign_in_window.h"

#include <QDesktopServices>

using namespace Qt::StringLiterals;

namespace corvanel {

bool SignInWindow::isOpenable(const QUrl &url)
{
    const QString scheme = url.scheme();
    return url.isValid() && (scheme == u"https" || scheme == u"http") && !url.host().isEmpty();
}

bool SignInWindow::open(const QString &url)
{
    // Strict parsing leaves malformed text invalid instead of repairing it.
    const QUrl address(url, QUrl::StrictMode);
    if (!isOpenable(address))
        return false;
    return QDesktopServices::openUrl(address);
}

} // namespace corvanel
