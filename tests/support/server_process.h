#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>
#include <optional>
#include <utility>

namespace corvanel::test {

// Runs the built corvanel-server on 127.0.0.1 with a temporary data folder for one test. The first
// start picks a free port; later starts reuse that port and folder, so a test can take the server
// away and bring it back (offline, then online). The process is killed when this object goes.
// Set CORVANEL_SERVER_LOG=1 to see the server's request log on the test's standard error.
class ServerProcess
{
public:
    explicit ServerProcess(QStringList extraArgs = {});
    ~ServerProcess();
    ServerProcess(const ServerProcess &) = delete;
    ServerProcess &operator=(const ServerProcess &) = delete;

    // Starts the server and waits (up to 15 s) until it listens. False when it did not start.
    bool start();
    // Stops the server (terminate, then kill if it does not end within 5 s).
    void stop();
    bool isRunning() const;

    quint16 port() const { return m_port; }
    // "http://127.0.0.1:<port>", without a trailing slash.
    QString baseUrl() const;
    QString dataDir() const { return m_dataDir.path(); }
    // Why the last start failed (the server's own words where it gave any).
    QString lastError() const { return m_error; }

private:
    QStringList m_extraArgs;
    QTemporaryDir m_dataDir;
    std::unique_ptr<QProcess> m_process;
    quint16 m_port = 0;
    QString m_error;
};

// One finished HTTP exchange, made without an event loop of the caller's.
struct HttpResult
{
    int status = 0; // 0 when no answer came
    QByteArray body;
    QList<std::pair<QByteArray, QByteArray>> headers;

    QJsonObject json() const;
};

using HttpHeaders = QList<std::pair<QByteArray, QByteArray>>;

// Sends one request and waits (up to 20 s) for the whole answer. `body`, when not empty, is sent as
// application/json; `accessToken`, when not empty, as a bearer token; `headers` as they are.
HttpResult httpRequest(const QByteArray &method, const QString &url, const QByteArray &body = {},
                       const QString &accessToken = {}, const HttpHeaders &headers = {});

// The hidden form token of a server page, as a browser would send it back with the page's form.
QString formTokenOf(const HttpResult &page);
// Form fields encoded as a browser posts them (with formHeaders).
QByteArray formBody(const QList<std::pair<QString, QString>> &fields);
inline const HttpHeaders formHeaders{{"Content-Type", "application/x-www-form-urlencoded"}};
// Fills in and sends the form of the server page at `url` as a browser would: the page is opened
// first and its form token goes with the fields.
HttpResult submitPageForm(const QString &url, const QList<std::pair<QString, QString>> &fields);

// The token answer of a sign-in.
struct ServerTokens
{
    QString accessToken;
    QString refreshToken;
    QString sessionId;
    QDateTime accessExpiresAt;
};

inline const QString ownerPassword = QStringLiteral("owner-password-2025");

// Creates the workspace owner on a new server (POST /api/auth/setup) and returns its tokens; none
// when the server refused or did not answer.
std::optional<ServerTokens> setupOwner(const QString &baseUrl, const QString &password = ownerPassword,
                                       const QString &timezone = QStringLiteral("UTC"));

} // namespace corvanel::test
