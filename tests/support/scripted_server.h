#pragma once

#include <QByteArray>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrlQuery>

#include <utility>

class QTcpServer;
class QTcpSocket;

namespace corvanel::test {

// An HTTP server on 127.0.0.1 that answers from a script, for what a well-behaved server never
// does: the same failure several times, a stall, an HTML error page, a huge body, a broken event
// stream, a redirect. Every request is recorded.
class ScriptedServer : public QObject
{
    Q_OBJECT

public:
    struct Request
    {
        QByteArray method;
        QString path;                          // as sent, still percent-encoded
        QUrlQuery query;                       // as sent, still percent-encoded
        QHash<QByteArray, QByteArray> headers; // names in lower case
        QByteArray body;

        QByteArray header(const QByteArray &name) const { return headers.value(name.toLower()); }
        QJsonObject json() const;
    };

    struct Answer
    {
        QByteArray raw = {};   // sent exactly as given
        QString path = {};     // only for a request of this path; empty for any request
        int delayMs = 0;       // before sending
        bool keepOpen = false; // leave the connection open after sending: a stream, or a stall
    };

    explicit ScriptedServer(QObject *parent = nullptr);
    ~ScriptedServer() override;

    QString url() const; // "http://127.0.0.1:<port>"

    // Answers are used in the order given, each by the first request it fits.
    void enqueue(Answer answer);
    void enqueue(int status, const QByteArray &body, const QString &path = {});
    void enqueueJson(int status, const QJsonValue &body, const QString &path = {});
    int unused() const { return int(m_script.size()); }

    // A complete HTTP/1.1 answer that closes the connection.
    static QByteArray response(int status, const QByteArray &body,
                               const QByteArray &contentType = "application/json",
                               const QList<std::pair<QByteArray, QByteArray>> &headers = {});
    // The head of an event stream: status 200 and no length, so the body runs until the server
    // closes the connection.
    static QByteArray streamHead();

    // Writes to, or closes, every connection that was left open.
    void pushToOpen(const QByteArray &bytes);
    void closeOpen();

    const QList<Request> &requests() const { return m_requests; }
    QList<Request> requestsFor(const QString &path) const;

Q_SIGNALS:
    void requestReceived();

private:
    void accept();
    void read(QTcpSocket *socket);
    void answer(QTcpSocket *socket, const Request &request);

    QTcpServer *m_server;
    QList<Answer> m_script;
    QList<Request> m_requests;
    QHash<QTcpSocket *, QByteArray> m_buffers;
    QList<QPointer<QTcpSocket>> m_open;
};

} // namespace corvanel::test
