/*
 * Turns calls on a server's HTTP API into coroutines that give back decoded JSON or throw. JSON
 * calls pass through send(), which renews the access token if needed, builds the request, waits in
 * exchange(), repeats once after an expired token and decodes the body. Downloads, uploads,
 * handoff claims and the event stream build their own requests, because their time limits or
 * bodies differ. They share the token store, a flag that lets one refresh run at a time, and a
 * flag that reports a lost session once until new tokens are saved.
 */
#include "data/api/api_client.h"

#include "core/clock.h"
#include "core/platform_info.h"
#include "data/api/token_store.h"

#include <QCryptographicHash>
#include <QHttpMultiPart>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRandomGenerator>
#include <QtConcurrent/QtConcurrentRun>
#include <QTimer>

#include <qcoro/qcorofuture.h>
#include <qcoro/qcoronetworkreply.h>
#include <qcoro/qcorosignal.h>

#include <array>
#include <chrono>
#include <coroutine>
#include <optional>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace corvanel {

namespace {

// Applies to the headers or to the whole answer, depending on the Limit given to exchange(), and
// goes through Clock::scaled() first.
constexpr auto answerLimit = 20s;
// Counted in UTF-16 units of the decoded text, not in bytes received. A text of exactly 65536
// units is still parsed on the calling thread.
constexpr qsizetype backgroundDecodeAbove = 65536;

bool isSuccess(int status)
{
    return status >= 200 && status <= 299;
}

// Sets `ok` on each path, since a null result alone can't tell a JSON null from a failure. The
// size check on the wrapped list refuses what only the added brackets made valid: "1,2" becomes
// [1,2] with two elements, and an empty body becomes [] with none.
QJsonValue parseJson(const QByteArray &utf8, bool *ok)
{
    QJsonParseError error;
    const auto document = QJsonDocument::fromJson(utf8, &error);
    if (error.error == QJsonParseError::NoError) {
        *ok = true;
        return document.isObject() ? QJsonValue(document.object()) : QJsonValue(document.array());
    }
    // QJsonDocument only takes an object or a list at the top; a bare value (true, 3, "x", null)
    // is still valid JSON, so read it as the one element of a list.
    const auto wrapped = QJsonDocument::fromJson('[' + utf8 + ']', &error);
    *ok = error.error == QJsonParseError::NoError && wrapped.array().size() == 1;
    return *ok ? wrapped.array().first() : QJsonValue();
}

// The parse result of a whole text, with its failure kept apart from a JSON null.
struct Parsed
{
    bool ok = false;
    QJsonValue value;
};

Parsed parseText(const QString &text)
{
    // An answer without a body, such as a 204, counts as a successful null. parseJson() would
    // refuse the empty text.
    if (text.isEmpty())
        return {true, QJsonValue()};
    Parsed parsed;
    parsed.value = parseJson(text.toUtf8(), &parsed.ok);
    return parsed;
}

// A body that is not a list goes out as an object, so a null or a bare value is sent as {}.
QByteArray jsonBytes(const QJsonValue &body)
{
    const auto document = body.isArray() ? QJsonDocument(body.toArray()) : QJsonDocument(body.toObject());
    return document.toJson(QJsonDocument::Compact);
}

// The `error` object of an error answer, if the body has one.
std::optional<QJsonObject> errorObjectIn(const QByteArray &body)
{
    // The flag is not looked at: a body that doesn't parse gives a null value, whose toObject() is
    // empty, so it ends as "no error object" like any other body without one.
    bool ok = false;
    const auto error = parseJson(body, &ok).toObject().value(u"error"_s);
    return error.isObject() ? std::optional<QJsonObject>(error.toObject()) : std::nullopt;
}

QString textOr(const QJsonObject &object, const QString &key, const QString &fallback)
{
    const auto value = object.value(key);
    return value.isString() ? value.toString() : fallback;
}

QString queryText(const QVariant &value)
{
    if (value.typeId() == QMetaType::Bool)
        return value.toBool() ? u"true"_s : u"false"_s;
    return value.toString();
}

// Resumes the awaiting coroutine once the reply has its status and headers, or has ended without.
class HeadersOrEnd
{
public:
    explicit HeadersOrEnd(QNetworkReply *reply) : m_reply(reply) {}
    bool await_ready() const
    {
        return m_reply->isFinished() ||
               m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid();
    }
    void await_suspend(std::coroutine_handle<> awaiting)
    {
        // Both connections are cut before resuming, because finished follows metaDataChanged on
        // the same reply and would resume the coroutine a second time. The resume comes last: this
        // awaiter lives in the coroutine's frame and may be gone once the coroutine runs on.
        const auto resume = [this, awaiting] {
            QObject::disconnect(m_headers);
            QObject::disconnect(m_end);
            awaiting.resume();
        };
        m_headers = QObject::connect(m_reply, &QNetworkReply::metaDataChanged, m_reply, resume);
        m_end = QObject::connect(m_reply, &QNetworkReply::finished, m_reply, resume);
    }
    void await_resume() const {}

private:
    QNetworkReply *m_reply;
    QMetaObject::Connection m_headers;
    QMetaObject::Connection m_end;
};

// The quoted file name of a multipart part: quotes and line breaks escaped as browsers do, so
// that a file name can never add headers of its own.
QByteArray quotedFileName(const QString &name)
{
    QByteArray utf8 = name.toUtf8();
    utf8.replace('"', "%22").replace('\r', "%0D").replace('\n', "%0A");
    return '"' + utf8 + '"';
}

} // namespace

// m_what is built by toString(), which reads the other three members, so they must be declared
// before it: members are initialised in declaration order, not in the order of this list.
ApiException::ApiException(int status, QString code, QString message)
    : m_status(status), m_code(std::move(code)), m_message(std::move(message)), m_what(toString().toUtf8())
{}

ApiException ApiException::unreadable(int status)
{
    return ApiException(status, u"error"_s,
                        u"Something went wrong (%1). Try again in a moment."_s.arg(status));
}

QString ApiException::toString() const
{
    // Code and message go in with one arg() call, which fills both places in a single pass. With
    // chained calls, a "%3" inside a server's code would be taken for a place to fill.
    return u"ApiException(%1, %2): %3"_s.arg(m_status).arg(m_code, m_message);
}

// Deletion waits for the event loop, because coroutines here resume from inside the reply's own
// signals, and a reply must not be destroyed while it is still emitting one.
void DeleteLater::operator()(QObject *object) const
{
    if (object)
        object->deleteLater();
}

ApiClient::ApiClient(TokenStore &tokens, QString baseUrl, Clock &clock, QObject *parent)
    : QObject(parent), m_tokens(tokens), m_baseUrl(std::move(baseUrl)), m_clock(clock),
      m_network(new QNetworkAccessManager(this))
{
    // A redirect is never followed: it would carry the tokens to another address, and an http
    // address answered by a redirect to https means the user typed the wrong address.
    m_network->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
}

ApiClient::~ApiClient() = default;

QUrl ApiClient::uri(const QString &path, const ApiQuery &query) const
{
    QString base = m_baseUrl;
    if (base.endsWith(u'/'))
        base.chop(1);
    QUrl url(base, QUrl::StrictMode);
    if (!url.isValid() || (url.scheme() != u"https" && url.scheme() != u"http") || url.host().isEmpty())
        throw InvalidServerAddress("The server address is not an http(s) address");
    // Tolerant mode keeps the percent-encoding of path segments made with segment().
    url.setPath(url.path(QUrl::FullyEncoded) + path, QUrl::TolerantMode);

    QStringList items;
    for (auto it = query.cbegin(); it != query.cend(); ++it) {
        const QVariant &value = it.value();
        // Invalid and null values leave the key out altogether, so optional filters can be passed
        // without a check.
        if (!value.isValid() || value.isNull())
            continue;
        const QString key = QString::fromLatin1(QUrl::toPercentEncoding(it.key()));
        const bool isList =
            value.typeId() == QMetaType::QVariantList || value.typeId() == QMetaType::QStringList;
        // A list repeats its key once per element: tag = [a, b] gives "tag=a&tag=b", and an empty
        // list adds nothing.
        const QVariantList values = isList ? value.toList() : QVariantList{value};
        for (const QVariant &element : values)
            items.append(key + u'=' + QString::fromLatin1(QUrl::toPercentEncoding(queryText(element))));
    }
    if (!items.isEmpty())
        url.setQuery(items.join(u'&'), QUrl::TolerantMode);
    return url;
}

// Makes an id fit for one path segment: "a/b" becomes "a%2Fb" and can't add a level to the path.
QString ApiClient::segment(const QString &id)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(id));
}

QNetworkRequest ApiClient::request(const QUrl &url, bool withAccess) const
{
    const auto &platform = PlatformInfo::current();
    QNetworkRequest request(url);
    request.setRawHeader("Accept", "application/json");
    request.setRawHeader("X-Tamvo-Device", platform.device.toUtf8());
    request.setRawHeader("X-Tamvo-Platform", platform.platform.toUtf8());
    request.setRawHeader("X-Tamvo-Version", platform.version.toUtf8());
    // Without a stored access token the request goes out with no Authorization header. The refresh
    // and endSessionOf() pass false, so the stored token isn't attached to them.
    if (withAccess && m_tokens.accessToken())
        request.setRawHeader("Authorization", "Bearer " + m_tokens.accessToken()->toUtf8());
    return request;
}

// The body is used only for verbs other than GET and DELETE; for these two it is dropped.
QNetworkReply *ApiClient::start(const QNetworkRequest &request, const QByteArray &verb,
                                const QByteArray &body)
{
    if (verb == "GET")
        return m_network->get(request);
    if (verb == "DELETE")
        return m_network->deleteResource(request);
    return m_network->sendCustomRequest(request, verb, body);
}

// Waits for the whole reply and returns its status and body, whatever the status is. Throws
// ConnectionFailure when there was no complete answer. The reply is owned by this coroutine's
// frame, so it stays alive until the wait is over.
QCoro::Task<ApiClient::Answer> ApiClient::exchange(ReplyPtr reply, Limit limit)
{
    bool timedOut = false;
    QTimer timer;
    if (limit != Limit::None) {
        timer.setSingleShot(true);
        timer.setInterval(m_clock.scaled(answerLimit));
        QNetworkReply *raw = reply.get();
        // abort() ends the reply with an error, which wakes the wait below. The flag is set first,
        // so that the code after the wait can tell a timeout from a lost connection.
        connect(&timer, &QTimer::timeout, raw, [&timedOut, raw] {
            timedOut = true;
            raw->abort();
        });
        // Once the headers are in, the server has answered in time, and a long body may take as
        // long as it needs. With Limit::Whole the timer keeps running until the end.
        if (limit == Limit::Headers)
            connect(raw, &QNetworkReply::metaDataChanged, &timer, &QTimer::stop);
        timer.start();
    }
    co_await reply.get();
    timer.stop();

    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const auto error = reply->error();
    // An HTTP error status is an answer; a broken connection (even after the headers) is not.
    const bool noAnswer =
        !status.isValid() ||
        (error >= QNetworkReply::ConnectionRefusedError && error <= QNetworkReply::UnknownProxyError) ||
        error == QNetworkReply::ProtocolFailure;
    if (noAnswer)
        throw ConnectionFailure(timedOut, reply->errorString());
    Answer answer{status.toInt(), reply->readAll()};
    co_return answer;
}

QCoro::Task<QJsonValue> ApiClient::get(QString path, ApiQuery query)
{
    const auto answer = co_await send("GET", path, QJsonValue::Undefined, query, true);
    co_return answer.json;
}

QCoro::Task<QJsonValue> ApiClient::post(QString path, QJsonValue body, QString idempotencyKey)
{
    const auto answer = co_await send("POST", path, body, {}, true, idempotencyKey);
    co_return answer.json;
}

QCoro::Task<QJsonValue> ApiClient::patch(QString path, QJsonValue body, QString idempotencyKey)
{
    const auto answer = co_await send("PATCH", path, body, {}, true, idempotencyKey);
    co_return answer.json;
}

QCoro::Task<QJsonValue> ApiClient::deleteResource(QString path, ApiQuery query, QString idempotencyKey)
{
    const auto answer = co_await send("DELETE", path, QJsonValue::Undefined, query, true, idempotencyKey);
    co_return answer.json;
}

// The common path of the JSON calls. Arguments are taken by value, because the coroutine goes on
// after its caller's temporaries are gone. `retry` allows one repeat after a 401; the repeat
// passes false, so a second 401 becomes an exception instead of a loop.
QCoro::Task<ApiClient::Decoded> ApiClient::send(QByteArray verb, QString path, QJsonValue body,
                                                ApiQuery query, bool retry, QString idempotencyKey)
{
    co_await ensureFreshAccess();
    auto request = this->request(uri(path, query));
    if (!idempotencyKey.isEmpty())
        request.setRawHeader("Idempotency-Key", idempotencyKey.toUtf8());
    QByteArray bytes;
    // An undefined body means none at all, as for GET and DELETE. A null is still a body and is
    // sent as {}.
    if (!body.isUndefined()) {
        request.setRawHeader("Content-Type", "application/json");
        bytes = jsonBytes(body);
    }

    Answer answer;
    try {
        ReplyPtr reply(start(request, verb, bytes));
        answer = co_await exchange(std::move(reply), Limit::Headers);
    } catch (const ConnectionFailure &failure) {
        if (failure.timedOut())
            throw ApiException(0, u"timeout"_s,
                               u"The server took too long to answer. Check your connection."_s);
        throw ApiException(0, u"offline"_s, u"Can't reach the server right now."_s);
    }

    // An expired access token: refresh once and send again. Sign-in calls answer 401 for a wrong
    // password, which no refresh can mend.
    if (answer.status == 401 && retry && m_tokens.refreshToken() && !path.startsWith(u"/api/auth/")) {
        if (co_await refreshSession()) {
            // The repeat builds its request anew and so picks up the refreshed token. It carries
            // the same idempotency key, which marks both as one operation.
            auto again = co_await send(verb, path, body, query, false, idempotencyKey);
            co_return again;
        }
    }
    if (!isSuccess(answer.status))
        throw failureFor(answer);

    QJsonValue json;
    try {
        const QString text = QString::fromUtf8(answer.body);
        json = co_await decodeJson(text);
    } catch (const std::invalid_argument &) {
        throw ApiException::unreadable(answer.status);
    }
    Decoded decoded{answer.status, json};
    co_return decoded;
}

// Redirects come first, since their bodies are not the API's error format. May call the signed-out
// callback on the way, before the caller has thrown the returned exception.
ApiException ApiClient::failureFor(const Answer &answer)
{
    if (answer.status >= 300 && answer.status <= 399) {
        return ApiException(answer.status, u"redirect"_s,
                            u"The server address should start with https://. Tap \"Use a different "
                            u"server\" and check it."_s);
    }
    const auto error = errorObjectIn(answer.body);
    if (!error)
        return ApiException::unreadable(answer.status);
    noteSignedOut(answer.status, *error);
    return ApiException(answer.status, textOr(*error, u"code"_s, u"error"_s),
                        textOr(*error, u"message"_s, u"Something went wrong."_s));
}

void ApiClient::noteSignedOut(int status, const QJsonObject &error)
{
    // Only this code means the session is over; a 401 for another reason, such as a wrong
    // password, must not report it.
    if (status == 401 && error.value(u"code"_s).toString() == u"signed_out")
        reportSignedOut();
}

void ApiClient::reportSignedOut()
{
    if (m_signedOutReported)
        return;
    // Set before the callback runs, so a call that fails from inside it doesn't report again.
    // Saving new tokens clears the flag.
    m_signedOutReported = true;
    if (m_onSignedOut)
        m_onSignedOut();
}

QCoro::Task<> ApiClient::ensureFreshAccess()
{
    if (!m_tokens.refreshToken())
        co_return;
    const auto &expires = m_tokens.accessExpiresAt();
    // The 30 seconds keep a token from expiring on its way. At 12:00:00 one that expires at
    // 12:00:20 is renewed, one that expires at 12:00:40 is used. A missing expiry counts as
    // expired. The result of the refresh is ignored: the request goes out either way.
    if (!m_tokens.accessToken() || !expires || *expires < m_clock.now().addSecs(30))
        co_await refreshSession();
}

QCoro::Task<bool> ApiClient::refreshSession()
{
    // Calls that find a refresh under way wait for its result instead of sending the same refresh
    // token again.
    if (m_refreshing) {
        const bool refreshed = co_await qCoro(this, &ApiClient::sessionRefreshed);
        co_return refreshed;
    }
    m_refreshing = true;
    const bool refreshed = co_await doRefresh();
    // Cleared before the signal, so that a coroutine woken by it can start a new refresh rather
    // than wait for a signal that has already gone out.
    m_refreshing = false;
    Q_EMIT sessionRefreshed(refreshed);
    co_return refreshed;
}

QCoro::Task<bool> ApiClient::doRefresh()
{
    const auto refreshToken = m_tokens.refreshToken();
    if (!refreshToken)
        co_return false;
    try {
        auto request = this->request(uri(u"/api/auth/refresh"_s), false);
        request.setRawHeader("Content-Type", "application/json");
        const auto body = jsonBytes(QJsonObject{{u"refresh_token"_s, *refreshToken}});
        ReplyPtr reply(start(request, "POST", body));
        const auto answer = co_await exchange(std::move(reply), Limit::Whole);
        // Only a 401 ends the session. Other failures, such as a 503, keep the tokens, so a later
        // call can try again.
        if (answer.status == 401) {
            co_await m_tokens.clear();
            reportSignedOut();
            co_return false;
        }
        if (!isSuccess(answer.status))
            co_return false;
        const QString text = QString::fromUtf8(answer.body);
        const auto parsed = co_await decodeJson(text);
        const QJsonObject tokenAnswer = parsed.toObject();
        if (!co_await m_tokens.save(tokenAnswer))
            co_return false;
        m_signedOutReported = false;
        co_return true;
    } catch (const std::exception &) {
        // No answer in time, no connection or an unusable address: keep the tokens and let the
        // request go out as it is.
        co_return false;
    }
}

// Returns the raw bytes without a time limit. A lost connection reaches the caller as
// ConnectionFailure, not as the ApiException that send() makes of it.
QCoro::Task<QByteArray> ApiClient::download(QString path, ApiQuery query)
{
    co_await ensureFreshAccess();
    ReplyPtr reply(m_network->get(request(uri(path, query))));
    const auto answer = co_await exchange(std::move(reply), Limit::None);
    if (!isSuccess(answer.status))
        throw failureFor(answer);
    co_return answer.body;
}

// Slashes in the key stay as path separators: "a b/c.png" gives "/media/a%20b/c.png". Returns an
// empty text instead of throwing when the server address is unusable.
QString ApiClient::mediaUrl(const QString &key) const
{
    try {
        return uri(u"/media/"_s + QString::fromLatin1(QUrl::toPercentEncoding(key, "/")))
            .toString(QUrl::FullyEncoded);
    } catch (const InvalidServerAddress &) {
        return {};
    }
}

QCoro::Task<> ApiClient::signOut()
{
    try {
        co_await post(u"/api/auth/logout"_s);
    } catch (const std::exception &) {
        // Signing out on this device does not depend on the server hearing about it.
    }
    // Comes after the request, which needs the stored access token for its Authorization header.
    co_await m_tokens.clear();
}

// Parses a long text on a worker thread, so that it doesn't block the caller's thread. Throws
// std::invalid_argument for text that isn't JSON; send() turns that into an ApiException, and
// doRefresh() into a failed refresh.
QCoro::Task<QJsonValue> ApiClient::decodeJson(QString text)
{
    Parsed parsed;
    if (text.size() > backgroundDecodeAbove) {
        // Kept in a variable: a temporary in the awaited expression is destroyed twice by GCC 12.
        QFuture<Parsed> decoding = QtConcurrent::run([text] { return parseText(text); });
        parsed = co_await decoding;
    } else
        parsed = parseText(text);
    if (!parsed.ok)
        throw std::invalid_argument("The answer is not JSON");
    co_return parsed.value;
}

QCoro::Task<> ApiClient::saveTokens(Decoded answer)
{
    const QJsonObject tokenAnswer = answer.json.toObject();
    if (!co_await m_tokens.save(tokenAnswer))
        throw ApiException::unreadable(answer.status);
    m_signedOutReported = false;
}

// Signs out the session of tokens that are not kept, with their own access token; nothing of them is
// stored. A failure leaves nothing to do: the tokens are forgotten either way.
QCoro::Task<> ApiClient::endSessionOf(QJsonObject tokenAnswer)
{
    const auto access = tokenAnswer.value(u"access_token"_s);
    if (!access.isString())
        co_return;
    try {
        auto request = this->request(uri(u"/api/auth/logout"_s), false);
        request.setRawHeader("Authorization", "Bearer " + access.toString().toUtf8());
        ReplyPtr reply(start(request, "POST", {}));
        co_await exchange(std::move(reply), Limit::Whole);
    } catch (const std::exception &) {
    }
}

QCoro::Task<ServerAuthStatus> ApiClient::authStatus()
{
    const auto answer = co_await get(u"/api/auth/status"_s);
    ServerAuthStatus status;
    // Only a JSON true counts; a missing field or the text "true" reads as false.
    status.setupRequired = answer[u"setup_required"_s] == QJsonValue(true);
    status.clerk = answer[u"clerk"_s] == QJsonValue(true);
    co_return status;
}

QCoro::Task<> ApiClient::signIn(QString email, QString password, bool setupRequired, QString timezone)
{
    QJsonObject body{{u"password"_s, password}};
    QString path;
    if (setupRequired) {
        path = u"/api/auth/setup"_s;
        body.insert(u"timezone"_s, timezone);
    } else {
        path = u"/api/auth/login"_s;
        if (const auto trimmed = email.trimmed(); !trimmed.isEmpty())
            body.insert(u"email"_s, trimmed);
    }
    // No repeat after a 401 here: it is the answer to the password, not a sign of an expired
    // token.
    const auto answer = co_await send("POST", path, body, {}, false);
    co_await saveTokens(answer);
}

// Sends only the hash of the verifier. The verifier itself stays in the returned handoff, and
// claimHandoff() must send it to show that the claim comes from whoever started it.
QCoro::Task<SignInHandoff> ApiClient::startHandoff()
{
    SignInHandoff handoff;
    handoff.verifier = makeHandoffVerifier();
    const QJsonObject body{{u"challenge"_s, handoffChallenge(handoff.verifier)},
                           {u"device"_s, PlatformInfo::current().device}};
    const auto answer = co_await send("POST", u"/api/auth/handoff"_s, body, {}, false);
    const auto id = answer.json[u"id"_s], code = answer.json[u"code"_s], url = answer.json[u"url"_s];
    if (!id.isString() || !code.isString() || !url.isString())
        throw ApiException::unreadable(answer.status);
    handoff.id = id.toString();
    handoff.code = code.toString();
    handoff.url = url.toString();
    co_return handoff;
}

// Returns true once tokens are saved. False means either that the server answered 202, so the
// caller can claim again, or that `wanted` said no. There is no time limit, so the server may hold
// the request open.
QCoro::Task<bool> ApiClient::claimHandoff(SignInHandoff handoff, std::function<bool()> wanted)
{
    auto request = this->request(uri(u"/api/auth/handoff/"_s + segment(handoff.id) + u"/claim"_s));
    request.setRawHeader("Content-Type", "application/json");
    const auto body = jsonBytes(QJsonObject{{u"verifier"_s, handoff.verifier}});
    ReplyPtr reply(start(request, "POST", body));
    const auto answer = co_await exchange(std::move(reply), Limit::None);
    if (answer.status == 202)
        co_return false;
    if (isSuccess(answer.status)) {
        bool ok = false;
        const Decoded decoded{answer.status, parseJson(answer.body, &ok)};
        // Asked only after the answer is in, since the user may have given up during the wait. The
        // new session is then ended on the server instead of replacing the stored tokens.
        if (wanted && !wanted()) {
            co_await endSessionOf(decoded.json.toObject());
            co_return false;
        }
        co_await saveTokens(decoded);
        co_return true;
    }
    // An empty body counts as an empty error: the claim is simply over.
    const auto error = errorObjectIn(answer.body).value_or(QJsonObject());
    throw ApiException(answer.status, textOr(error, u"code"_s, u"handoff"_s),
                       textOr(error, u"message"_s, u"Sign-in expired. Try again."_s));
}

QString ApiClient::makeHandoffVerifier()
{
    // 48 is a multiple of 3, so the bytes give exactly 64 base64 characters with no padding.
    std::array<quint32, 12> words; // 48 bytes
    QRandomGenerator::system()->generate(words.begin(), words.end());
    const QByteArray bytes(reinterpret_cast<const char *>(words.data()), sizeof(words));
    return QString::fromLatin1(
        bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

QString ApiClient::handoffChallenge(const QString &verifier)
{
    // Hashes the verifier's text, not the 48 bytes behind it, and gives 64 hex digits.
    return QString::fromLatin1(
        QCryptographicHash::hash(verifier.toUtf8(), QCryptographicHash::Sha256).toHex());
}

// Returns while the stream is still open; the caller owns the reply and reads the events from it.
// Waiting for the end, as exchange() does, would hold them back until the stream closes.
QCoro::Task<ReplyPtr> ApiClient::openEvents()
{
    co_await ensureFreshAccess();
    auto request = this->request(uri(u"/api/events"_s));
    request.setRawHeader("Accept", "text/event-stream");
    ReplyPtr reply(m_network->get(request));
    co_await HeadersOrEnd(reply.get());

    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid()) {
        co_await reply.get();
        throw ConnectionFailure(false, reply->errorString());
    }
    if (isSuccess(status.toInt()))
        co_return reply;
    // The headers alone don't hold the error object, so the rest of the body is awaited before it
    // is read.
    co_await reply.get();
    noteSignedOut(status.toInt(), errorObjectIn(reply->readAll()).value_or(QJsonObject()));
    throw ApiException(status.toInt(), u"events"_s, u"Live updates unavailable."_s);
}

QCoro::Task<QJsonObject> ApiClient::upload(QString clientId, std::unique_ptr<QIODevice> file,
                                           QString fileName, QString mediaType,
                                           std::function<void(qint64, qint64)> onProgress)
{
    co_await ensureFreshAccess();
    const auto request = this->request(uri(u"/api/clients/"_s + segment(clientId) + u"/media"_s));

    auto *multiPart = new QHttpMultiPart(QHttpMultiPart::FormDataType);
    QHttpPart part;
    part.setHeader(QNetworkRequest::ContentDispositionHeader,
                   QByteArray("form-data; name=\"file\"; filename=" + quotedFileName(fileName)));
    part.setHeader(QNetworkRequest::ContentTypeHeader, mediaType.toUtf8());
    part.setBodyDevice(file.get());
    // The part only points to the device, which must outlive the sending. Ownership passes from
    // the file to the multipart and on to the reply, so deleting the reply frees all three.
    file.release()->setParent(multiPart);
    multiPart->append(part);

    ReplyPtr reply(m_network->post(request, multiPart));
    multiPart->setParent(reply.get());
    if (onProgress)
        connect(reply.get(), &QNetworkReply::uploadProgress, reply.get(), std::move(onProgress));

    Answer answer;
    try {
        answer = co_await exchange(std::move(reply), Limit::None);
    } catch (const ConnectionFailure &) {
        throw ApiException(0, u"offline"_s, u"Upload paused — can't reach your server. It will retry."_s);
    }
    // Only 201 counts as stored; any other status, even a 200, is treated as a failure.
    if (answer.status != 201)
        throw failureFor(answer);
    bool ok = false;
    const auto json = parseJson(answer.body, &ok);
    if (!json.isObject())
        throw ApiException::unreadable(answer.status);
    co_return json.toObject();
}

} // namespace corvanel
