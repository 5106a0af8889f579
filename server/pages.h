#pragma once

#include <QString>
#include <QUrlQuery>

namespace corvanel::server {

// A small self-contained HTML page for the stand-in sign-in and authorisation pages. `title` and
// `heading` are escaped here; `body` is markup built by the caller from escaped parts.
QString htmlPage(const QString &title, const QString &heading, const QString &body);
QString escaped(const QString &text);

// The fields of an HTML form post (application/x-www-form-urlencoded).
QUrlQuery formFields(const QByteArray &body);

} // namespace corvanel::server
