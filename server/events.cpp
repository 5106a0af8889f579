/*
 * Keeps the sockets of listening devices in one list and writes server-sent event frames to them.
 * A request to the stream route is answered on its own socket and joins the list; the publish
 * calls then share one send step, which picks streams by a test on the caller stored with each.
 * Sockets that have closed are pruned before the list is written to.
 */
#include "server/events.h"

#include "server/router.h"

#include <QJsonDocument>

using namespace Qt::StringLiterals;

namespace corvanel::server {

EventHub::EventHub(QObject *parent) : QObject(parent)
{
    m_keepAlive.setInterval(15000);
    connect(&m_keepAlive, &QTimer::timeout, this, &EventHub::keepAlive);
    m_keepAlive.start();
}

void EventHub::registerRoutes(Router &router)
{
    router.add(QHttpServerRequest::Method::Get, u"/api/events"_s, Access::SignedIn,
               [this](Request &r) { return open(r); });
}

Reply EventHub::open(Request &request)
{
    QTcpSocket *socket = request.socket;
    // The answer has no length: it lasts as long as the connection, which is closed when it ends.
    socket->write("HTTP/1.1 200 OK\r\n"
                  "Content-Type: text/event-stream; charset=utf-8\r\n"
                  "Cache-Control: no-cache\r\n"
                  "Connection: close\r\n"
                  "\r\n"
                  ": connected\n\n");
    // The caller is stored by value, so a stream keeps the rights it had when it opened.
    m_streams.append(Stream{socket, request.who().sessionId, request.who()});
    return Reply::keptOpen();
}

void EventHub::publish(const QString &type, const QJsonObject &data, const QString &clientId)
{
    send(type, data, [&clientId](const Caller &caller) { return clientId.isEmpty() || caller.canSee(clientId); });
}

void EventHub::publishToStaff(const QString &type, const QJsonObject &data)
{
    send(type, data, [](const Caller &caller) { return caller.isStaff(); });
}

void EventHub::send(const QString &type, const QJsonObject &data, const std::function<bool(const Caller &)> &hears)
{
    // Must come first: the loop below uses the sockets without a null check, and a QPointer turns
    // null once its socket is deleted.
    dropClosed();
    // Compact JSON holds no raw line breaks, so the data fits on one "data:" line; the blank line
    // ends the event.
    const QByteArray frame =
        "event: " + type.toUtf8() + "\ndata: " + QJsonDocument(data).toJson(QJsonDocument::Compact) + "\n\n";
    for (const Stream &s : std::as_const(m_streams)) {
        if (hears(s.caller))
            s.socket->write(frame);
    }
}

void EventHub::closeSession(const QString &sessionId)
{
    for (const Stream &s : std::as_const(m_streams)) {
        if (s.sessionId == sessionId && s.socket)
            s.socket->disconnectFromHost();
    }
    // A socket told to disconnect has left the connected state, even while it still sends pending
    // data, so its stream goes now.
    dropClosed();
}

int EventHub::openStreams() const
{
    int n = 0;
    for (const Stream &s : m_streams)
        n += (s.socket && s.socket->state() == QAbstractSocket::ConnectedState) ? 1 : 0;
    return n;
}

void EventHub::keepAlive()
{
    dropClosed();
    for (const Stream &s : std::as_const(m_streams))
        s.socket->write(": keep-alive\n\n");
}

void EventHub::dropClosed()
{
    m_streams.removeIf(
        [](const Stream &s) { return !s.socket || s.socket->state() != QAbstractSocket::ConnectedState; });
}

} // namespace corvanel::server
