/*
 * Turns the raw parts of a request into checked values and builds the replies sent back. Input
 * that breaks a rule leaves through fail, which throws HttpError, so a handler can use what a
 * reader returns without testing it again. The field readers that look up a key treat JSON null
 * like an absent key: the required ones refuse it and the optional ones return none. The reply
 * builders only fill a Reply and send nothing themselves.
 */
#include "server/http.h"

#include <QJsonDocument>
#include <QJsonParseError>
#include <QRegularExpression>
#include <QUrl>

using namespace Qt::StringLiterals;

namespace corvanel::server {

void fail(int status, const QString &code, const QString &message)
{
    throw HttpError{status, code, message};
}

std::optional<QString> Caller::listScope(const QString &asked) const
{
    // For staff an empty `asked` comes back as an empty string, which means no limit. That differs
    // from none, which means that nothing may be listed.
    if (isStaff())
        return asked;
    if (!asked.isEmpty() && asked != clientId)
        return std::nullopt;
    return clientId;
}

QString Request::baseUrl() const
{
    QString host = QString::fromLatin1(header("host"));
    // The Host header comes from the caller; only a plain host[:port] is used to build links.
    static const QRegularExpression plainHost(
        u"^[A-Za-z0-9.\\-]+(:[0-9]{1,5})?$|^\\[[0-9A-Fa-f:.]+\\](:[0-9]{1,5})?$"_s);
    // "example.com:8080" passes, while an absent header or "example.com/x" falls back to localhost
    // without a port.
    if (!plainHost.match(host).hasMatch())
        host = u"localhost"_s;
    return u"http://"_s + host;
}

QStringList Request::queryList(const QString &key) const
{
    QStringList out;
    // Values are decoded before they are split, so an encoded comma separates too: k=a%2Cb gives a
    // and b. Repeated values stay in the list.
    const auto values = query.allQueryItemValues(key, QUrl::FullyDecoded);
    for (const QString &v : values) {
        const auto parts = v.split(u',', Qt::SkipEmptyParts);
        for (const QString &p : parts)
            out.append(p.trimmed());
    }
    return out;
}

std::optional<QString> Request::queryValue(const QString &key) const
{
    // A key that is present without a value gives an empty string, not none; "limit=" is therefore
    // refused by queryLimit instead of getting the default.
    if (!query.hasQueryItem(key))
        return std::nullopt;
    return query.queryItemValue(key, QUrl::FullyDecoded);
}

int Request::queryLimit(int defaultValue, int maximum) const
{
    const auto text = queryValue(u"limit"_s);
    if (!text)
        return defaultValue;
    bool ok = false;
    const int limit = text->toInt(&ok);
    if (!ok || limit < 1)
        fail(400, u"invalid_query"_s, u"\"limit\" must be a number above 0."_s);
    // Too large a number is cut, not refused: 500 with a maximum of 200 gives 200. One that does
    // not fit an int has already failed in toInt.
    return std::min(limit, maximum);
}

Reply Reply::json(const QJsonValue &value, int status)
{
    Reply r;
    r.status = status;
    // A JSON document holds an array or an object. Anything else passed here, such as a plain
    // number, goes through toObject and comes out as {}.
    if (value.isArray())
        r.body = QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact);
    else
        r.body = QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact);
    return r;
}

Reply Reply::ok()
{
    return json(QJsonObject{{u"ok"_s, true}});
}

Reply Reply::error(int status, const QString &code, const QString &message)
{
    return json(QJsonObject{{u"error"_s, QJsonObject{{u"code"_s, code}, {u"message"_s, message}}}}, status);
}

Reply Reply::html(const QString &page, int status)
{
    Reply r;
    r.status = status;
    r.body = page.toUtf8();
    r.contentType = "text/html; charset=utf-8";
    // The pages are plain forms: no script, nothing from elsewhere, not framed by another site, and
    // their secret address never leaves in a Referer.
    r.headers.append({QByteArray("Content-Security-Policy"),
                      QByteArray("default-src 'none'; style-src 'unsafe-inline'; img-src 'self'; font-src 'self'; "
                                 "form-action 'self'; base-uri 'none'; frame-ancestors 'none'")});
    r.headers.append({QByteArray("Referrer-Policy"), QByteArray("no-referrer")});
    return r;
}

Reply Reply::keptOpen()
{
    Reply r;
    // The flag tells that the answer is already on the socket; the status and body of this Reply
    // keep their defaults and carry no meaning.
    r.detached = true;
    return r;
}

QJsonObject jsonBody(const Request &request)
{
    if (request.body.size() > maxJsonBody)
        fail(400, u"too_large"_s, u"The request is too large."_s);
    if (request.body.trimmed().isEmpty())
        fail(400, u"invalid_body"_s, u"The request needs a JSON object as its body."_s);
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(request.body, &error);
    // Valid JSON is not enough: a list such as [1] parses but is refused, because the field
    // readers need an object.
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        fail(400, u"invalid_body"_s, u"The request body is not a JSON object."_s);
    return doc.object();
}

void invalidField(const QString &key, const QString &what)
{
    // Both values go in with one arg call, so a key that itself contains "%2" is not filled in a
    // second time.
    fail(400, u"invalid_field"_s, u"The field \"%1\" must be %2."_s.arg(key, what));
}

namespace {

[[noreturn]] void missing(const QString &key)
{
    fail(400, u"missing_field"_s, u"The field \"%1\" is missing."_s.arg(key));
}

} // namespace

QString requireString(const QJsonObject &body, const QString &key)
{
    const QJsonValue v = body.value(key);
    if (v.isUndefined() || v.isNull())
        missing(key);
    if (!v.isString())
        invalidField(key, u"text"_s);
    return v.toString();
}

std::optional<QString> optionalString(const QJsonObject &body, const QString &key)
{
    const QJsonValue v = body.value(key);
    if (v.isUndefined() || v.isNull())
        return std::nullopt;
    if (!v.isString())
        invalidField(key, u"text"_s);
    return v.toString();
}

qint64 requireInt(const QJsonObject &body, const QString &key)
{
    const QJsonValue v = body.value(key);
    if (v.isUndefined() || v.isNull())
        missing(key);
    const double d = v.toDouble();
    if (!v.isDouble() || d != double(qint64(d)))
        invalidField(key, u"a whole number"_s);
    return qint64(d);
}

std::optional<bool> optionalBool(const QJsonObject &body, const QString &key)
{
    const QJsonValue v = body.value(key);
    if (v.isUndefined() || v.isNull())
        return std::nullopt;
    if (!v.isBool())
        invalidField(key, u"true or false"_s);
    return v.toBool();
}

bool requireBool(const QJsonObject &body, const QString &key)
{
    const auto v = optionalBool(body, key);
    // Tests whether there is a value, not whether it is true: false is a valid answer. A wrong
    // type was already refused by optionalBool.
    if (!v)
        missing(key);
    return *v;
}

QJsonArray requireArray(const QJsonObject &body, const QString &key)
{
    const QJsonValue v = body.value(key);
    if (v.isUndefined() || v.isNull())
        missing(key);
    if (!v.isArray())
        invalidField(key, u"a list"_s);
    return v.toArray();
}

std::optional<QJsonArray> optionalArray(const QJsonObject &body, const QString &key)
{
    const QJsonValue v = body.value(key);
    if (v.isUndefined() || v.isNull())
        return std::nullopt;
    if (!v.isArray())
        invalidField(key, u"a list"_s);
    return v.toArray();
}

QJsonObject requireObjectElement(const QJsonValue &value, const QString &what)
{
    // List entries have no key of their own, so the message names the list they came from.
    if (!value.isObject())
        fail(400, u"invalid_field"_s, u"Each entry of \"%1\" must be an object."_s.arg(what));
    return value.toObject();
}

} // namespace corvanel::server
