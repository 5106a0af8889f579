#pragma once

#include <QString>
#include <QUrl>

namespace corvanel {

// Opens a web page for the user: a sign-in page or a platform's authorisation page. The desktop has no
// in-app browser view, so the page opens in the user's default browser.
class SignInWindow
{
public:
    // Only web addresses: anything else (a file, a custom handler) is refused without opening.
    static bool isOpenable(const QUrl &url);
    // Whether a page was opened.
    static bool open(const QString &url);
};

} // namespace corvanel
