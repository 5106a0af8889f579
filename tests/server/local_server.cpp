/*
 * Runs the server on a temporary directory and a free local port, and gives tests short calls to
 * it over HTTP: signing in, adding clients and logins, uploading, and reading the event stream.
 * The server has to be started before anything asks for an address, because the port is read from
 * it. startWithOwner also stores the owner's tokens, which upload sends. Waiting runs the event
 * loop, so replies and events keep arriving meanwhile.
 */
#include "local_server.h"

#include <QBuffer>
#include <QEventLoop>
#include <QHttpMultiPart>
#include <QImage>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace corvanel::test {

// Host, port and data directory are set here whatever the caller passed, and before the server is
// made from the options. Port 0 lets the system pick a free port, so several servers can run side
// by side. Nothing listens until start().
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

// Stops at the first step that fails and then leaves the owner's tokens as they were.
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

// The status is not checked: a reply without token fields gives empty tokens, which is how a
// refused sign-in shows.
ServerTokens LocalServer::signIn(const QString &email, const QString &password) const
{
    return tokensOf(call("POST", u"/api/auth/login"_s, QJsonObject{{u"email"_s, email}, {u"password"_s, password}}));
}

QString LocalServer::addClient(const QString &name, const QString &timezone) const
{
    return asOwner("POST", u"/api/clients"_s,
                   QJsonObject{{u"name"_s, name},
                               {u"color"_s, u"#007AFF"_s},
                               {u"timezone"_s, timezone},
                               {u"posting_times"_s, QJsonArray()}})
        .json()
        .value(u"id"_s)
        .toString();
}

// Goes the way an invited person does: the invite's address comes from the reply, the password is
// set through the page behind it, and then the new login signs in. A failed form only logs a
// warning; the tokens come from the sign-in that follows.
ServerTokens LocalServer::addClientLogin(const QString &clientId, const QString &email)
{
    const QString invite = asOwner("POST", u"/api/clients/%1/users"_s.arg(clientId),
                                   QJsonObject{{u"email"_s, email}, {u"name"_s, QString()}})
                               .json()
                               .value(u"invite_url"_s)
                               .toString();
    if (choosePassword(invite, clientPassword) != 200)
        qWarning("Client login not set up");
    return signIn(email, clientPassword);
}

int LocalServer::choosePassword(const QString &inviteUrl, const QString &password) const
{
    return submitPageForm(inviteUrl, {{u"password"_s, password}, {u"confirm"_s, password}}).status;
}

// Changes the server's database file directly, past its API, on a connection with its own name so
// that the default one is untouched. Values are bound by position, in the order of the list. False
// means that opening or executing failed.
bool LocalServer::writeDatabase(const QString &statement, const QVariantList &binds) const
{
    bool written = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"test-writer"_s);
        db.setDatabaseName(databasePath());
        if (db.open()) {
            QSqlQuery q(db);
            q.prepare(statement);
            for (const QVariant &v : binds)
                q.addBindValue(v);
            written = q.exec();
        }
    }
    // Must come after the block above has destroyed the query and the database handle; Qt warns
    // about a connection removed while still in use.
    QSqlDatabase::removeDatabase(u"test-writer"_s);
    return written;
}

QString LocalServer::databasePath() const
{
    return m_dir.filePath(u"corvanel-server.sqlite"_s);
}

QString LocalServer::url(const QString &path) const
{
    return u"http://127.0.0.1:%1"_s.arg(server->port()) + path;
}

// A null or undefined body sends no bytes at all, while an empty object sends "{}".
HttpResult LocalServer::call(const QByteArray &method, const QString &path, const QJsonValue &body,
                             const QString &token, const HttpHeaders &headers) const
{
    return callRaw(method, path, body.isUndefined() || body.isNull() ? QByteArray() : toJson(body), token,
                   headers);
}

HttpResult LocalServer::callRaw(const QByteArray &method, const QString &path, const QByteArray &body,
                                const QString &token, const HttpHeaders &headers) const
{
    return httpRequest(method, url(path), body, token, headers);
}

EventReader::EventReader(const QString &url, const QString &token)
{
    QNetworkRequest request{QUrl(url)};
    request.setRawHeader("Accept", "text/event-stream");
    request.setRawHeader("Authorization", "Bearer " + token.toUtf8());
    m_reply.reset(m_nam.get(request));
    QObject::connect(m_reply.get(), &QNetworkReply::readyRead, m_reply.get(), [this] { read(); });
    // The server answers a stream's headers once it has taken the stream on: until then, an event
    // of a change made next could go out before the stream is there to carry it.
    (void)QTest::qWaitFor([this] { return status() != 0 || m_reply->isFinished(); }, 5000);
}

// Data arrives in pieces cut anywhere, so bytes stay in the buffer until a blank line closes an
// event. After "event: a\nda" nothing happens yet; once "ta: {}\n\n" follows, one event is stored.
void EventReader::read()
{
    m_buffer += m_reply->readAll();
    qsizetype end;
    while ((end = m_buffer.indexOf("\n\n")) >= 0) {
        const QList<QByteArray> lines = m_buffer.left(end).split('\n');
        m_buffer.remove(0, end + 2);
        Event e;
        QByteArray data;
        for (const QByteArray &line : lines) {
            if (line.startsWith("event:"))
                e.type = QString::fromUtf8(line.mid(6).trimmed());
            else if (line.startsWith("data:"))
                data += line.mid(5).trimmed();
        }
        // Blocks without an event name, such as comment lines that keep the stream open, are
        // dropped. Data that is no JSON object is stored as an empty one.
        if (!e.type.isEmpty()) {
            e.data = QJsonDocument::fromJson(data).object();
            m_events.append(e);
        }
    }
}

// Searches all events received so far, also those from before the call, and removes none. A second
// wait for the same type therefore finds the same event again unless match tells them apart. An
// empty match accepts the first of that type; a timeout gives nullopt.
std::optional<QJsonObject> EventReader::waitFor(const QString &type,
                                                const std::function<bool(const QJsonObject &)> &match,
                                                int timeoutMs)
{
    std::optional<QJsonObject> found;
    (void)QTest::qWaitFor(
        [&] {
            for (const Event &e : std::as_const(m_events)) {
                if (e.type == type && (!match || match(e.data))) {
                    found = e.data;
                    return true;
                }
            }
            return false;
        },
        timeoutMs);
    return found;
}

bool EventReader::waitForEnd(int timeoutMs)
{
    return QTest::qWaitFor([this] { return m_reply->isFinished(); }, timeoutMs);
}

// 0 until the response headers have arrived, which the constructor relies on to know that the
// stream is open.
int EventReader::status() const
{
    return m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
}

HttpResult LocalServer::upload(const QString &clientId, const QString &filename, const QByteArray &data,
                               const QByteArray &contentType) const
{
    QNetworkAccessManager nam;
    QNetworkRequest request{QUrl(url(u"/api/clients/"_s + clientId + u"/media"_s))};
    request.setRawHeader("Authorization", "Bearer " + owner.accessToken.toUtf8());
    auto *form = new QHttpMultiPart(QHttpMultiPart::FormDataType);
    QHttpPart part;
    part.setHeader(QNetworkRequest::ContentTypeHeader, contentType);
    part.setHeader(QNetworkRequest::ContentDispositionHeader,
                   QByteArray("form-data; name=\"file\"; filename=\"" + filename.toUtf8() + "\""));
    part.setBody(data);
    form->append(part);
    std::unique_ptr<QNetworkReply> reply(nam.post(request, form));
    // The form has to live until it has been sent, so the reply takes it over and deletes it with
    // itself.
    form->setParent(reply.get());
    QEventLoop loop;
    QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // Ends the wait after 60 seconds if no reply finishes; if no headers have come by then, the
    // status is 0.
    QTimer::singleShot(60000, &loop, &QEventLoop::quit);
    loop.exec();
    HttpResult result;
    result.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    result.body = reply->readAll();
    return result;
}

QByteArray testPicture(const char *format, int width, int height)
{
    QImage image(width, height, QImage::Format_ARGB32);
    // The alpha of 128 makes the picture half transparent, so formats with an alpha channel carry
    // real transparency.
    image.fill(qRgba(20, 120, 220, 128));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

ServerTokens tokensOf(const HttpResult &result)
{
    const QJsonObject o = result.json();
    return ServerTokens{o.value(u"access_token"_s).toString(), o.value(u"refresh_token"_s).toString(),
                        o.value(u"session_id"_s).toString(),
                        QDateTime::fromString(o.value(u"access_expires_at"_s).toString(), Qt::ISODateWithMs)};
}

// Meant for arrays and objects: a plain string or number has no object form and comes out as "{}".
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
