#include "local_server.h"

#include <QJsonDocument>

using namespace Qt::StringLiterals;

namespace corvanel::test {

LocalServer::LocalServer(server::ServerOptions options) : m_options(std::move(options))
{
    m_options.host = u"127.0.0.1"_s;
    m_options.port = 0;
    m_options.dataDir = m_dir.path();
    server = std::make_unique<server::StandInServer>(m_options, clock);
}

bool LocalServer::start()
{
    QString error;
    if (!server->start(&error)) {
        qWarning("Server did not start: %s", qPrintable(error));
        return false;
    }
    return true;
}

bool LocalServer::startWithOwner()
{
    if (!start())
        return false;
    const auto tokens = setupOwner(url({}));
    if (!tokens)
        return false;
    owner = *tokens;
    return true;
}

QString LocalServer::url(const QString &path) const
{
    return u"http://127.0.0.1:%1"_s.arg(server->port()) + path;
}

HttpResult LocalServer::call(const QByteArray &method, const QString &path, const QJsonValue &body,
                             const QString &token) const
{
    return callRaw(method, path, body.isUndefined() || body.isNull() ? QByteArray() : toJson(body), token);
}

HttpResult LocalServer::callRaw(const QByteArray &method, const QString &path, const QByteArray &body,
                                const QString &token) const
{
    return httpRequest(method, url(path), body, token);
}

QByteArray toJson(const QJsonValue &value)
{
    return value.isArray() ? QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact)
                           : QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact);
}

QJsonArray jsonList(const HttpResult &result)
{
    return QJsonDocument::fromJson(result.body).array();
}

} // namespace corvanel::test
