#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QNetworkRequest>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QVariantMap>

#include <exception>
#include <functional>
#include <memory>
#include <stdexcept>

#include <qcoro/qcorotask.h>

class QIODevice;
class QNetworkAccessManager;
class QNetworkReply;

namespace corvanel {

class Clock;
class TokenStore;

// A failed server call. `status` is the HTTP status, or 0 when no answer arrived; `message` is fit
// to be shown to the user as it stands.
class ApiException : public std::exception
{
public:
    ApiException(int status, QString code, QString message);

    // An answer that arrived but could not be read (not JSON, or not the expected shape).
    static ApiException unreadable(int status);

    int status() const { return m_status; }
    const QString &code() const { return m_code; }
    const QString &message() const { return m_message; }
    // No answer, too many requests, or a server error: worth trying again later. Any other
    // status is a refusal.
    bool isTemporary() const { return m_status == 0 || m_status == 429 || m_status >= 500; }

    QString toString() const;
    const char *what() const noexcept override { return m_what.constData(); }

private:
    int m_status;
    QString m_code;
    QString m_message;
    QByteArray m_what;
};

// A request that got no answer at all (refused, lost, timed out), for the calls that hand this
// on to their caller instead of turning it into an ApiException.
class ConnectionFailure : public std::runtime_error
{
public:
    ConnectionFailure(bool timedOut, const QString &reason)
        : std::runtime_error(reason.toStdString()), m_timedOut(timedOut)
    {}
    bool timedOut() const { return m_timedOut; }

private:
    bool m_timedOut;
};

// The configured server address cannot be used to reach a server.
class InvalidServerAddress : public std::invalid_argument
{
public:
    using std::invalid_argument::invalid_argument;
};

struct DeleteLater
{
    void operator()(QObject *object) const;
};
using ReplyPtr = std::unique_ptr<QNetworkReply, DeleteLater>;

// Query parameters: a null value is left out, a list repeats the parameter once per element.
using ApiQuery = QVariantMap;

// What the server says about itself before sign-in.
struct ServerAuthStatus
{
    bool setupRequired = false;
    bool clerk = false;
};

// A browser sign-in in progress. The verifier never leaves this device until the claim.
struct SignInHandoff
{
    QString id;
    QString code;
    QString verifier;
    QString url;
};

// The program's only door to the server's JSON API: builds addresses, adds the identifying headers
// and the access token, keeps the token fresh, and turns every failure into an ApiException.
// Its coroutines take their arguments by value: a reference could outlive what it refers to once
// the coroutine has suspended.
class ApiClient : public QObject
{
    Q_OBJECT

public:
    ApiClient(TokenStore &tokens, QString baseUrl, Clock &clock, QObject *parent = nullptr);
    ~ApiClient() override;

    const QString &baseUrl() const { return m_baseUrl; }
    void setBaseUrl(const QString &url) { m_baseUrl = url; }
    TokenStore &tokens() const { return m_tokens; }
    // Called when the server has ended the session (401 "signed_out", or a refused refresh);
    // once per signed-in session, however many requests learn it at the same time.
    void setOnSignedOut(std::function<void()> callback) { m_onSignedOut = std::move(callback); }

    // The address of `path` below the server address, with the query. Throws InvalidServerAddress
    // when the server address is not an http(s) address.
    QUrl uri(const QString &path, const ApiQuery &query = {}) const;
    // An id written as one path segment: "/", "?", "#" and the like are percent-encoded.
    static QString segment(const QString &id);

    // The changing calls take an idempotency key: when given, it goes with the request as the
    // "Idempotency-Key" header, so that a server that keeps such keys answers a request sent again
    // with the answer it gave the first time instead of applying it twice.
    QCoro::Task<QJsonValue> get(QString path, ApiQuery query = {});
    QCoro::Task<QJsonValue> post(QString path, QJsonValue body = QJsonValue::Undefined,
                                 QString idempotencyKey = {});
    QCoro::Task<QJsonValue> patch(QString path, QJsonValue body, QString idempotencyKey = {});
    QCoro::Task<QJsonValue> deleteResource(QString path, ApiQuery query = {}, QString idempotencyKey = {});

    // Whether the session was refreshed; callers arriving while a refresh runs share it.
    QCoro::Task<bool> refreshSession();
    // The raw bytes of a stored file or export. A failure to connect comes out as ConnectionFailure.
    QCoro::Task<QByteArray> download(QString path, ApiQuery query = {});
    // Where a stored medium is shown from; empty when the server address is unusable.
    QString mediaUrl(const QString &key) const;
    // Ends the session on the server (ignoring every failure) and forgets the tokens.
    QCoro::Task<> signOut();
    // Decodes a JSON answer: an object, a list or nothing (null) for the empty text; text that is
    // not JSON throws std::invalid_argument. Long texts are decoded on a worker thread so that a
    // large answer never stalls the window.
    static QCoro::Task<QJsonValue> decodeJson(QString text);

    // Sign-in.
    QCoro::Task<ServerAuthStatus> authStatus();
    // Creates the owner's password on a new server, or signs in; the tokens are saved.
    QCoro::Task<> signIn(QString email, QString password, bool setupRequired, QString timezone);
    QCoro::Task<SignInHandoff> startHandoff();
    // False while the browser sign-in is still open; true once its tokens are saved. `wanted`, when
    // given, is asked as the tokens arrive: if they are no longer wanted they are never stored, the
    // session they open is ended on the server at once, and the answer is false.
    QCoro::Task<bool> claimHandoff(SignInHandoff handoff, std::function<bool()> wanted = {});
    // The secret of a browser sign-in: 48 random bytes in base64url without padding.
    static QString makeHandoffVerifier();
    // What the server is told of the verifier: its SHA-256 in lowercase hexadecimal.
    static QString handoffChallenge(const QString &verifier);

    // The live event stream, open with its headers read; the body arrives as the server sends it.
    QCoro::Task<ReplyPtr> openEvents();
    // Uploads one file to a client's media store and returns the stored item's JSON. `onProgress`
    // gets the bytes handed to the connection so far and the whole request's length.
    QCoro::Task<QJsonObject> upload(QString clientId, std::unique_ptr<QIODevice> file, QString fileName,
                                    QString mediaType, std::function<void(qint64, qint64)> onProgress);

Q_SIGNALS:
    // The end of every session refresh, with its outcome.
    void sessionRefreshed(bool refreshed);

private:
    struct Answer
    {
        int status = 0;
        QByteArray body;
    };
    struct Decoded
    {
        int status = 0;
        QJsonValue json;
    };
    enum class Limit
    {
        None,    // wait as long as it takes
        Headers, // the status and headers must arrive in time; the body may take longer
        Whole,   // the whole exchange must end in time
    };

    QNetworkRequest request(const QUrl &url, bool withAccess = true) const;
    QNetworkReply *start(const QNetworkRequest &request, const QByteArray &verb, const QByteArray &body);
    QCoro::Task<Answer> exchange(ReplyPtr reply, Limit limit);
    QCoro::Task<Decoded> send(QByteArray verb, QString path, QJsonValue body, ApiQuery query, bool retry,
                              QString idempotencyKey = {});
    QCoro::Task<> ensureFreshAccess();
    QCoro::Task<bool> doRefresh();
    QCoro::Task<> saveTokens(Decoded answer);
    QCoro::Task<> endSessionOf(QJsonObject tokenAnswer);
    ApiException failureFor(const Answer &answer);
    void noteSignedOut(int status, const QJsonObject &error);
    void reportSignedOut();

    TokenStore &m_tokens;
    QString m_baseUrl;
    Clock &m_clock;
    QNetworkAccessManager *m_network;
    std::function<void()> m_onSignedOut;
    bool m_refreshing = false;
    bool m_signedOutReported = false;
};

} // namespace corvanel
