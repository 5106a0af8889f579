/*
 * Serves HTTP on a local port from a queue of prepared answers. Bytes gather in a buffer for each
 * connection until a whole request is there; it is then recorded, given the first answer that
 * fits, and announced by the signal. Connections that an answer leaves open are remembered, so
 * that a test can push more bytes to them or close them later. The work is done in socket and
 * timer callbacks, so the event loop must run for a request to be answered.
 */
#include "support/scripted_server.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace corvanel::test {

namespace {

// A status not listed still gets a word, so the status line stays complete.
QByteArray reason(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 201:
        return "Created";
    case 202:
        return "Accepted";
    case 204:
        return "No Content";
    case 301:
        return "Moved Permanently";
    case 302:
        return "Found";
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 409:
        return "Conflict";
    case 410:
        return "Gone";
    case 413:
        return "Payload Too Large";
    case 429:
        return "Too Many Requests";
    case 500:
        return "Internal Server Error";
    case 502:
        return "Bad Gateway";
    case 503:
        return "Service Unavailable";
    default:
        return "Status";
    }
}

} // namespace

QJsonObject ScriptedServer::Request::json() const
{
    // A body that isn't a JSON object gives an empty object, not an error.
    return QJsonDocument::fromJson(body).object();
}

ScriptedServer::ScriptedServer(QObject *parent) : QObject(parent), m_server(new QTcpServer(this))
{
    connect(m_server, &QTcpServer::newConnection, this, &ScriptedServer::accept);
    // Port 0 lets the system pick a free port, so several servers can run at once; url() reports
    // the one chosen.
    if (!m_server->listen(QHostAddress::LocalHost, 0))
        qFatal("The scripted server cannot listen: %s", qPrintable(m_server->errorString()));
}

ScriptedServer::~ScriptedServer()
{
    closeOpen();
}

QString ScriptedServer::url() const
{
    return u"http://127.0.0.1:%1"_s.arg(m_server->serverPort());
}

void ScriptedServer::enqueue(Answer answer)
{
    m_script.append(std::move(answer));
}

void ScriptedServer::enqueue(int status, const QByteArray &body, const QString &path)
{
    enqueue(Answer{response(status, body), path});
}

void ScriptedServer::enqueueJson(int status, const QJsonValue &body, const QString &path)
{
    // A value that is neither array nor object, such as a string, is sent as an empty object.
    const auto document = body.isArray() ? QJsonDocument(body.toArray()) : QJsonDocument(body.toObject());
    enqueue(status, document.toJson(QJsonDocument::Compact), path);
}

QByteArray ScriptedServer::response(int status, const QByteArray &body, const QByteArray &contentType,
                                    const QList<std::pair<QByteArray, QByteArray>> &headers)
{
    QByteArray raw = "HTTP/1.1 " + QByteArray::number(status) + ' ' + reason(status) + "\r\n";
    raw += "Content-Type: " + contentType + "\r\n";
    raw += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    raw += "Connection: close\r\n";
    for (const auto &[name, value] : headers)
        raw += name + ": " + value + "\r\n";
    return raw + "\r\n" + body;
}

QByteArray ScriptedServer::streamHead()
{
    return "HTTP/1.1 200 OK\r\nContent-Type: text/event-stream\r\nCache-Control: no-cache\r\n"
           "Connection: close\r\n\r\n";
}

void ScriptedServer::pushToOpen(const QByteArray &bytes)
{
    // The guarded pointers turn null once a socket is deleted, so connections the client has ended
    // are skipped.
    for (const auto &socket : std::as_const(m_open)) {
        if (socket)
            socket->write(bytes);
    }
}

void ScriptedServer::closeOpen()
{
    for (const auto &socket : std::as_const(m_open)) {
        if (socket)
            socket->disconnectFromHost();
    }
    m_open.clear();
}

QList<ScriptedServer::Request> ScriptedServer::requestsFor(const QString &path) const
{
    QList<Request> found;
    for (const auto &request : m_requests) {
        if (request.path == path)
            found.append(request);
    }
    return found;
}

void ScriptedServer::accept()
{
    // One signal can stand for several waiting connections, so they are taken until none is left.
    while (QTcpSocket *socket = m_server->nextPendingConnection()) {
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { read(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            // The buffers are keyed by socket address, which a later socket may be given again, so
            // the entry must go with its socket.
            m_buffers.remove(socket);
            socket->deleteLater();
        });
    }
}

void ScriptedServer::read(QTcpSocket *socket)
{
    QByteArray &buffer = m_buffers[socket];
    buffer += socket->readAll();
    // A read may bring part of a request or more than one. An incomplete one stays in the buffer
    // until more bytes arrive.
    for (;;) {
        const auto headEnd = buffer.indexOf("\r\n\r\n");
        if (headEnd < 0)
            return;
        const auto lines = buffer.left(headEnd).split('\n');
        Request request;
        const auto requestLine = lines.first().trimmed().split(' ');
        if (requestLine.size() < 2)
            return;
        request.method = requestLine.at(0);
        const auto target = requestLine.at(1);
        // For /posts?limit=5 the path is /posts and the query limit=5.
        const auto queryStart = target.indexOf('?');
        request.path = QString::fromLatin1(queryStart < 0 ? target : target.left(queryStart));
        if (queryStart >= 0)
            request.query.setQuery(QString::fromLatin1(target.mid(queryStart + 1)));
        for (qsizetype i = 1; i < lines.size(); ++i) {
            // Only the first colon separates, so a host value with a port keeps its own colon.
            const auto colon = lines.at(i).indexOf(':');
            if (colon > 0)
                request.headers.insert(lines.at(i).left(colon).trimmed().toLower(),
                                       lines.at(i).mid(colon + 1).trimmed());
        }
        // Without this header the body counts as empty, and the request is complete at the end of
        // its head.
        const auto length = request.headers.value("content-length", "0").toLongLong();
        // The 4 is the blank line after the head. With the head ending at 100 and a length of 20,
        // 124 bytes are needed.
        if (buffer.size() < headEnd + 4 + length)
            return;
        request.body = buffer.mid(headEnd + 4, length);
        buffer.remove(0, headEnd + 4 + length);
        // Recorded before the signal, so a listener already finds the request in requests().
        m_requests.append(request);
        answer(socket, request);
        Q_EMIT requestReceived();
    }
}

void ScriptedServer::answer(QTcpSocket *socket, const Request &request)
{
    auto fits = [&request](const Answer &a) {
        return a.path.isEmpty() || a.path == request.path;
    };
    // Takes the first answer that fits, not the first in the queue: one meant for another path
    // keeps its place and doesn't block those behind it.
    const auto it = std::find_if(m_script.begin(), m_script.end(), fits);
    Answer chosen;
    if (it == m_script.end()) {
        qWarning("ScriptedServer: no scripted answer for %s %s", request.method.constData(),
                 qPrintable(request.path));
        // An unexpected request gets a 500 at once, so the client under test doesn't wait for a
        // timeout.
        chosen.raw = response(500, R"({"error":{"code":"unscripted","message":"No scripted answer."}})");
    } else {
        chosen = *it;
        m_script.erase(it);
    }
    // With a delay the client may be gone before the timer fires; the guard then makes the send do
    // nothing.
    QPointer<QTcpSocket> guarded(socket);
    const auto send = [this, guarded, chosen] {
        if (!guarded)
            return;
        guarded->write(chosen.raw);
        // Closing still lets the bytes just written go out first.
        if (chosen.keepOpen)
            m_open.append(guarded);
        else
            guarded->disconnectFromHost();
    };
    // With this object as its context, the timer never fires after the server has been destroyed.
    if (chosen.delayMs > 0)
        QTimer::singleShot(chosen.delayMs, this, send);
    else
        send();
}

} // namespace corvanel::test
