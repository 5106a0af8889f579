#include "data/api/server_url.h"

#include <QHostAddress>
#include <QRegularExpression>
#include <QUrl>

using namespace Qt::StringLiterals;

namespace corvanel {

namespace {

QString withoutTrailingSlashes(QString text)
{
    static const QRegularExpression trailing(u"/+$"_s);
    return text.remove(trailing);
}

// Loopback and private IPv4 ranges count only for numeric addresses: a host name such as
// "10.example.com" is a public name and must not keep plain http.
bool isLocalHost(const QString &host)
{
    if (host == u"localhost" || host.endsWith(u".local") || host.endsWith(u".localhost"))
        return true;
    const QHostAddress address(host);
    if (address.protocol() != QAbstractSocket::IPv4Protocol)
        return false;
    static const QRegularExpression privateRanges(
        u"^(127\\.|10\\.|192\\.168\\.|172\\.(1[6-9]|2\\d|3[01])\\.)"_s);
    return privateRanges.match(host).hasMatch();
}

} // namespace

QString normalizeServerUrl(const QString &text)
{
    QString address = withoutTrailingSlashes(text.trimmed());
    if (address.isEmpty())
        return address;
    if (!address.contains(u"://"))
        address.prepend(u"https://"_s);
    QUrl url(address, QUrl::StrictMode);
    if (!url.isValid())
        return address;
    if (url.scheme() == u"http" && !isLocalHost(url.host())) {
        url.setScheme(u"https"_s);
        return withoutTrailingSlashes(url.toString());
    }
    return address;
}

} // namespace corvanel
