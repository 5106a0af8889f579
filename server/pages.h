#pragma once

#include "server/http.h"

#include <QString>
#include <QUrlQuery>

namespace corvanel::server {

class Router;

// How wide a page's card is: narrow for a form, wide for a list of posts.
enum class PageWidth { Narrow, Wide };

// A self-contained HTML page in the program's look (brand mark, fonts, light and dark colours) for the
// stand-in sign-in, authorisation, link and invitation pages. `title` and `heading` are escaped here;
// `body` is markup built by the caller from escaped parts. Pages hold no scripts.
QString htmlPage(const QString &title, const QString &heading, const QString &body,
                 PageWidth width = PageWidth::Narrow);
QString escaped(const QString &text);

// A page that only explains something (why a link no longer works), with the status given.
Reply explanationPage(int status, const QString &heading, const QString &text);
// The answer to a form posted without the page's form token (403).
Reply staleFormPage();

// Every form of a server page carries a token in the hidden field "form_token" so that another site
// cannot post it: the token is tied to the page (`page`, its secret address) and to this server run.
QString formTokenField(const QString &page);
bool formTokenValid(const QUrlQuery &form, const QString &page);

// Serves the program's fonts to the pages at /page-fonts/{file}.
void registerPageFonts(Router &router);

// The fields of an HTML form post (application/x-www-form-urlencoded).
QUrlQuery formFields(const QByteArray &body);

} // namespace corvanel::server
