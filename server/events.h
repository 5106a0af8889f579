#pragma once

#include "server/http.h"

#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>

#include <functional>

namespace corvanel::server {

class Router;

// The server-sent event stream at /api/events: one open connection per listening device. Every
// change of posts and accounts is published here; a comment line every 15 seconds keeps idle
// connections from being dropped by anything in between.
class EventHub : public QObject
{
    Q_OBJECT

public:
    explicit EventHub(QObject *parent = nullptr);

    void registerRoutes(Router &router);

    // Sends the event to every stream allowed to see it: a client login only hears of its own
    // client (`clientId`); an empty `clientId` reaches everyone.
    void publish(const QString &type, const QJsonObject &data, const QString &clientId = {});
    // Sends the event to the staff's streams only: news of the workspace itself (a sign-in) that no
    // client's login may read.
    void publishToStaff(const QString &type, const QJsonObject &data);
    // Ends the streams of a session that was signed out.
    void closeSession(const QString &sessionId);

    int openStreams() const;

private:
    void send(const QString &type, const QJsonObject &data, const std::function<bool(const Caller &)> &hears);

private:
    struct Stream
    {
        QPointer<QTcpSocket> socket;
        QString sessionId;
        Caller caller;
    };

    Reply open(Request &request);
    void keepAlive();
    void dropClosed();

    QList<Stream> m_streams;
    QTimer m_keepAlive;
};

} // namespace corvanel::server
