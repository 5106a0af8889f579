#pragma once

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QHttpServerRequest>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrlQuery>

#include <optional>
#include <utility>

class QTcpSocket;

namespace corvanel::server {

// A refusal on its way to the caller. Handlers throw it; the server turns it into the error body
// {"error": {"code", "message"}} with `message` written for a person to read.
struct HttpError
{
    int status;
    QString code;
    QString message;
};

[[noreturn]] void fail(int status, const QString &code, const QString &message);

// Who is calling: resolved from the bearer token before a signed-in route runs.
struct Caller
{
    QString userId;
    QString sessionId;
    QString role;     // "owner", "member" or "client"
    QString clientId; // the one client a client login may see; empty for staff
    QString email;
    QString name;

    bool isStaff() const { return role != QLatin1String("client"); }
    // Whether this caller may see and change records of the given client.
    bool canSee(const QString &client) const { return isStaff() || client == clientId; }
    // The client a list asked for with `asked` (empty: every client) is limited to: a client login
    // always gets its own client. None when the caller asked for a client it may not see, which lists
    // answer as empty.
    std::optional<QString> listScope(const QString &asked) const;
};

struct Request
{
    QHttpServerRequest::Method method = QHttpServerRequest::Method::Unknown;
    QString path;         // as sent, still percent-encoded
    QStringList segments; // decoded, one per path segment
    QUrlQuery query;
    QByteArray body;
    QHash<QByteArray, QByteArray> headers; // lower-case names
    QHostAddress remote;
    QHash<QString, QString> params; // named parts of the matched route
    std::optional<Caller> caller;
    QTcpSocket *socket = nullptr; // for the few routes that keep the connection (event stream)

    QString param(const QString &name) const { return params.value(name); }
    QByteArray header(const QByteArray &lowerName) const { return headers.value(lowerName); }
    const Caller &who() const { return *caller; }
    // The address the caller used to reach this server, for absolute links in answers.
    QString baseUrl() const;
    // Every value of a query key, whether repeated (k=a&k=b) or joined with commas (k=a,b).
    QStringList queryList(const QString &key) const;
    std::optional<QString> queryValue(const QString &key) const;
    // The query's "limit": `defaultValue` when absent, cut to `maximum`; 400 when not a number above 0.
    int queryLimit(int defaultValue, int maximum) const;
};

struct Reply
{
    int status = 200;
    QByteArray body;
    QByteArray contentType = "application/json";
    QList<std::pair<QByteArray, QByteArray>> headers;
    // The handler answered on the socket itself and keeps it (event stream).
    bool detached = false;

    static Reply json(const QJsonValue &value, int status = 200);
    static Reply ok(); // {"ok": true} for calls whose answer is not used
    static Reply error(int status, const QString &code, const QString &message);
    static Reply html(const QString &page, int status = 200);
    static Reply keptOpen();
};

// Reads the request body as a JSON object, refusing anything else with 400.
QJsonObject jsonBody(const Request &request);

// Typed field readers for request bodies. Each refuses with 400 and names the field when the value
// is missing (for the required ones) or of the wrong type.
QString requireString(const QJsonObject &body, const QString &key);
std::optional<QString> optionalString(const QJsonObject &body, const QString &key);
qint64 requireInt(const QJsonObject &body, const QString &key);
std::optional<bool> optionalBool(const QJsonObject &body, const QString &key);
bool requireBool(const QJsonObject &body, const QString &key);
QJsonArray requireArray(const QJsonObject &body, const QString &key);
std::optional<QJsonArray> optionalArray(const QJsonObject &body, const QString &key);
QJsonObject requireObjectElement(const QJsonValue &value, const QString &what);
// Refuses with 400 "invalid_field": the field "key" must be `what` ("a whole number").
[[noreturn]] void invalidField(const QString &key, const QString &what);

// The largest JSON body accepted; anything bigger is refused before it is parsed.
inline constexpr qsizetype maxJsonBody = 1024 * 1024;

} // namespace corvanel::server
