#pragma once

#include "core/clock.h"
#include "server/options.h"
#include "server/server.h"
#include "support/server_process.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTemporaryDir>

#include <functional>
#include <memory>

namespace corvanel::test {

// The stand-in server inside the test process, on 127.0.0.1 port 0 with a temporary data folder and
// a clock the test moves by hand. Requests go over real HTTP like the program's own.
class LocalServer
{
public:
    explicit LocalServer(server::ServerOptions options = {});

    bool start();
    QString url(const QString &path) const;

    // One request; `body` may be an object or a list, or raw bytes through callRaw.
    HttpResult call(const QByteArray &method, const QString &path, const QJsonValue &body = {},
                    const QString &token = {}, const HttpHeaders &headers = {}) const;
    HttpResult callRaw(const QByteArray &method, const QString &path, const QByteArray &body,
                       const QString &token = {}, const HttpHeaders &headers = {}) const;

    // Uploads one file as the program does: a multipart form with the part "file".
    HttpResult upload(const QString &clientId, const QString &filename, const QByteArray &data,
                      const QByteArray &contentType) const;

    // The owner's tokens after startWithOwner().
    bool startWithOwner();
    HttpResult asOwner(const QByteArray &method, const QString &path, const QJsonValue &body = {}) const
    {
        return call(method, path, body, owner.accessToken);
    }

    // A new session: the owner with an empty e-mail, anyone else by e-mail. Empty tokens when refused.
    ServerTokens signIn(const QString &email = {}, const QString &password = ownerPassword) const;
    HttpResult as(const ServerTokens &who, const QByteArray &method, const QString &path,
                  const QJsonValue &body = {}) const
    {
        return call(method, path, body, who.accessToken);
    }
    // A client made by the owner, in the zone and without posting times; its id (empty when refused).
    QString addClient(const QString &name, const QString &timezone = QStringLiteral("UTC")) const;
    // A person at the client, kept to that one client, signed in: invited by the owner, with the password
    // `clientPassword` chosen on the invitation page.
    ServerTokens addClientLogin(const QString &clientId, const QString &email);
    // Chooses the password on an invitation page as a browser would (its form token included); the
    // status of the form's answer.
    int choosePassword(const QString &inviteUrl, const QString &password) const;
    static constexpr QLatin1StringView clientPassword{"client-password-2025"};
    // Runs one statement on the server's database file from outside the server, as someone with
    // access to the file could. False when it fails.
    bool writeDatabase(const QString &statement, const QVariantList &binds = {}) const;
    QString databasePath() const;

    ManualClock clock;
    ServerTokens owner;
    std::unique_ptr<server::StandInServer> server;

private:
    QTemporaryDir m_dir;
    server::ServerOptions m_options;
};

// Reads the server's event stream as the program would, collecting the events it sends.
class EventReader
{
public:
    // Returns once the server has answered the stream's headers (or refused it).
    EventReader(const QString &url, const QString &token);

    struct Event
    {
        QString type;
        QJsonObject data;
    };

    // Waits for an event of the type (and matching `match`, when given) that arrived or arrives.
    std::optional<QJsonObject> waitFor(const QString &type,
                                       const std::function<bool(const QJsonObject &)> &match = {},
                                       int timeoutMs = 5000);
    // Waits until the server ends the stream; true when it did.
    bool waitForEnd(int timeoutMs = 5000);
    int status() const;
    const QList<Event> &events() const { return m_events; }

private:
    void read();

    QNetworkAccessManager m_nam;
    std::unique_ptr<QNetworkReply> m_reply;
    QByteArray m_buffer;
    QList<Event> m_events;
};

// The tokens of a sign-in answer; empty ones when it was refused.
ServerTokens tokensOf(const HttpResult &result);
QByteArray toJson(const QJsonValue &value);
// A small picture in the given format ("PNG", "JPEG"), with transparency for PNG.
QByteArray testPicture(const char *format, int width = 64, int height = 48);
QJsonArray jsonList(const HttpResult &result);

} // namespace corvanel::test
