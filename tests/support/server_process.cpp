/*
 * Runs the server binary as a child process and offers blocking HTTP helpers for talking to it.
 * start() learns the port from the line the child prints, and baseUrl() builds on that port, so it
 * is useful only after a successful start. The port and the data folder are kept through stop(),
 * so the next start() uses the same data and asks for the same address. submitPageForm and
 * setupOwner both send through httpRequest.
 */
#include "support/server_process.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QThread>
#include <QTimer>
#include <QUrlQuery>

#ifdef Q_OS_LINUX
#include <csignal>
#include <sys/prctl.h>
#endif

using namespace Qt::StringLiterals;

namespace corvanel::test {

ServerProcess::ServerProcess(QStringList extraArgs) : m_extraArgs(std::move(extraArgs)) {}

ServerProcess::~ServerProcess()
{
    if (m_process && m_process->state() != QProcess::NotRunning) {
        m_process->kill();
        m_process->waitForFinished(5000);
    }
}

QString ServerProcess::baseUrl() const
{
    return u"http://127.0.0.1:%1"_s.arg(m_port);
}

bool ServerProcess::isRunning() const
{
    return m_process && m_process->state() == QProcess::Running;
}

bool ServerProcess::start()
{
    // Calling start() on a running server changes nothing and counts as success.
    if (isRunning())
        return true;
    m_error.clear();
    if (!m_dataDir.isValid()) {
        m_error = u"no temporary folder"_s;
        return false;
    }
    static const QRegularExpression listening(u"^Listening on http://[^:]+:(\\d+)"_s);
    // A port given back a moment ago can still be held briefly; a restart tries a few times.
    for (int attempt = 0; attempt < 5; ++attempt) {
        m_process = std::make_unique<QProcess>();
#ifdef Q_OS_LINUX
        // A run that ends without unwinding (a failed benchmark exits, a crashed or killed test) takes
        // its server with it instead of leaving it listening.
        m_process->setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
#endif
        // Only the error output is shown or dropped. Standard output stays piped, because the
        // address line is read from it.
        if (qEnvironmentVariableIsSet("CORVANEL_SERVER_LOG"))
            m_process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        else
            m_process->setStandardErrorFile(QProcess::nullDevice());
        // After a successful start m_port holds the port the server printed, so a restart asks for
        // that one again.
        QStringList args{u"--host"_s, u"127.0.0.1"_s,  u"--port"_s, QString::number(m_port),
                         u"--data"_s, m_dataDir.path()};
        args += m_extraArgs;
        m_process->start(QStringLiteral(CORVANEL_SERVER_BINARY), args);
        if (!m_process->waitForStarted(10000)) {
            m_error = m_process->errorString();
            return false;
        }
        QElapsedTimer waited;
        waited.start();
        // Waits in short slices, so the loop ends soon after a line arrives, the child exits or 15
        // seconds have passed.
        while (!m_process->canReadLine() && m_process->state() == QProcess::Running &&
               waited.elapsed() < 15000)
            m_process->waitForReadyRead(250);
        const QString line = QString::fromUtf8(m_process->readLine()).trimmed();
        const auto match = listening.match(line);
        if (match.hasMatch()) {
            m_port = quint16(match.captured(1).toUInt());
            return true;
        }
        m_error = line.isEmpty() ? u"the server printed no address"_s : line;
        stop();
        // With no port from an earlier start there is none that could still be held, so trying
        // again would not help. Otherwise it pauses 200 ms between attempts.
        if (m_port == 0)
            return false;
        QThread::msleep(200);
    }
    return false;
}

void ServerProcess::stop()
{
    if (!m_process || m_process->state() == QProcess::NotRunning)
        return;
    // Asks the child to end first, and kills it only if it is still there after five seconds.
    m_process->terminate();
    if (!m_process->waitForFinished(5000)) {
        m_process->kill();
        m_process->waitForFinished(5000);
    }
}

QJsonObject HttpResult::json() const
{
    // An HTML page or an empty body gives an empty object, so check the status as well.
    return QJsonDocument::fromJson(body).object();
}

QString formTokenOf(const HttpResult &page)
{
    // The value must follow the name directly and be lower-case hex; a page without such a field
    // gives an empty string.
    static const QRegularExpression field(u"name=\"form_token\" value=\"([0-9a-f]+)\""_s);
    return field.match(QString::fromUtf8(page.body)).captured(1);
}

QByteArray formBody(const QList<std::pair<QString, QString>> &fields)
{
    QUrlQuery q;
    // Values are encoded beforehand because QUrlQuery leaves a plus sign alone, and a form decoder
    // reads that as a space: a+b has to travel as a%2Bb.
    for (const auto &[k, v] : fields)
        q.addQueryItem(k, QString::fromLatin1(QUrl::toPercentEncoding(v)));
    return q.toString(QUrl::FullyEncoded).toUtf8();
}

HttpResult submitPageForm(const QString &url, const QList<std::pair<QString, QString>> &fields)
{
    QList<std::pair<QString, QString>> sent = fields;
    // Fetches the page first to read its token, so each submission makes two requests.
    sent.append({u"form_token"_s, formTokenOf(httpRequest("GET", url))});
    return httpRequest("POST", url, formBody(sent), {}, formHeaders);
}

HttpResult httpRequest(const QByteArray &method, const QString &url, const QByteArray &body,
                       const QString &accessToken, const HttpHeaders &headers)
{
    QNetworkAccessManager nam;
    QNetworkRequest request{QUrl(url)};
    // Redirects are handed back, not followed, so a test can check the status and the Location
    // header.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    // JSON is the default for a body. The caller's headers are set last, so a Content-Type among
    // them replaces it.
    if (!body.isEmpty())
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("application/json"));
    if (!accessToken.isEmpty())
        request.setRawHeader("Authorization", "Bearer " + accessToken.toUtf8());
    for (const auto &[name, value] : headers)
        request.setRawHeader(name, value);
    std::unique_ptr<QNetworkReply> reply(nam.sendCustomRequest(request, method, body));
    // A local event loop makes the call blocking; it ends when the reply finishes or after 20
    // seconds.
    QEventLoop loop;
    QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(20000, &loop, &QEventLoop::quit);
    loop.exec();
    HttpResult result;
    // On a timeout the result goes back before its status, body and headers are filled in.
    if (!reply->isFinished()) {
        reply->abort();
        return result;
    }
    result.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    result.body = reply->readAll();
    const auto pairs = reply->rawHeaderPairs();
    for (const auto &p : pairs)
        result.headers.append({p.first, p.second});
    return result;
}

std::optional<ServerTokens> setupOwner(const QString &baseUrl, const QString &password,
                                       const QString &timezone)
{
    const QByteArray body = QJsonDocument(QJsonObject{{u"password"_s, password}, {u"timezone"_s, timezone}})
                                .toJson(QJsonDocument::Compact);
    const HttpResult r = httpRequest("POST", baseUrl + u"/api/auth/setup"_s, body);
    // Any status but 200 gives no tokens, and so does an answer lacking either of them. The
    // session id and expiry are not checked.
    if (r.status != 200)
        return std::nullopt;
    const QJsonObject o = r.json();
    ServerTokens t{o.value(u"access_token"_s).toString(), o.value(u"refresh_token"_s).toString(),
                   o.value(u"session_id"_s).toString(),
                   QDateTime::fromString(o.value(u"access_expires_at"_s).toString(), Qt::ISODateWithMs)};
    if (t.accessToken.isEmpty() || t.refreshToken.isEmpty())
        return std::nullopt;
    return t;
}

} // namespace corvanel::test
