#pragma once

#include "core/clock.h"
#include "server/options.h"
#include "server/server.h"
#include "support/server_process.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>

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
                    const QString &token = {}) const;
    HttpResult callRaw(const QByteArray &method, const QString &path, const QByteArray &body,
                       const QString &token = {}) const;

    // The owner's tokens after startWithOwner().
    bool startWithOwner();
    HttpResult asOwner(const QByteArray &method, const QString &path, const QJsonValue &body = {}) const
    {
        return call(method, path, body, owner.accessToken);
    }

    ManualClock clock;
    ServerTokens owner;
    std::unique_ptr<server::StandInServer> server;

private:
    QTemporaryDir m_dir;
    server::ServerOptions m_options;
};

QByteArray toJson(const QJsonValue &value);
QJsonArray jsonList(const HttpResult &result);

} // namespace corvanel::test
