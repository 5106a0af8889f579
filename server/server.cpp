/*
 * Wires the API modules to one store, clock and router, and turns each HTTP request into a reply.
 * start() opens the store, seeds it if asked, listens and only then starts the timed work. A
 * request is copied into a Request, matched to a route, checked for its caller unless the route is
 * public, and answered from a kept reply or by the route's handler. Refusals travel as HttpError
 * exceptions, so a step deep inside can stop a request and handleRequest still sends a proper
 * answer.
 */
#include "server/server.h"

#include "build_config.h"
#include "core/clock.h"
#include "server/activity.h"
#include "server/auth.h"
#include "server/client_users.h"
#include "server/clients.h"
#include "server/demo.h"
#include "server/events.h"
#include "server/idempotency.h"
#include "server/inbox.h"
#include "server/media.h"
#include "server/pages.h"
#include "server/posts.h"
#include "server/presence.h"
#include "server/reports.h"
#include "server/scheduler.h"
#include "server/share_links.h"
#include "server/store.h"
#include "server/tables.h"
#include "server/workspace.h"

#include <QElapsedTimer>
#include <QHttpServerResponder>
#include <QLoggingCategory>
#include <QMetaEnum>
#include <QTcpSocket>
#include <QUrl>

#include <exception>

using namespace Qt::StringLiterals;

namespace corvanel::server {

Q_LOGGING_CATEGORY(lcRequests, "corvanel.server.requests", QtInfoMsg)

namespace {

Request toRequest(const QHttpServerRequest &raw, QTcpSocket *socket)
{
    Request r;
    r.method = raw.method();
    r.path = raw.url().path(QUrl::FullyEncoded);
    // The path is split while still percent-encoded and each part is decoded afterwards, so an
    // encoded slash stays inside its segment: "a%2Fb" gives one segment "a/b", not two.
    const auto parts = r.path.split(u'/', Qt::SkipEmptyParts);
    for (const QString &part : parts)
        r.segments.append(QUrl::fromPercentEncoding(part.toUtf8()));
    r.query = raw.query();
    r.body = raw.body();
    const auto headers = raw.headers();
    // HTTP header names ignore case, so they are keyed in lower case and have to be looked up that
    // way.
    for (const auto &h : headers)
        r.headers.insert(h.first.toLower(), h.second);
    r.remote = raw.remoteAddress();
    r.socket = socket;
    return r;
}

QByteArray methodName(QHttpServerRequest::Method m)
{
    // valueToKey returns null for a number the enum has no name for; the log then shows "?".
    const char *key = QMetaEnum::fromType<QHttpServerRequest::Method>().valueToKey(int(m));
    return key ? QByteArray(key).toUpper() : QByteArray("?");
}

} // namespace

StandInServer::StandInServer(ServerOptions options, Clock &clock, QObject *parent)
    : QAbstractHttpServer(parent), m_options(std::move(options)), m_clock(clock)
{
    using M = QHttpServerRequest::Method;
    // The order follows the references handed along: an object has to exist before another takes
    // it, such as the scheduler before the posts API. The store's open() is called later, in
    // start().
    m_store = std::make_unique<Store>(m_options.dataDir);
    m_tables = std::make_unique<Tables>(*m_store);
    m_events = std::make_unique<EventHub>();
    m_activity = std::make_unique<ActivityLog>(*m_store, m_clock, *m_events);
    m_scheduler = std::make_unique<Scheduler>(*m_tables, m_clock, *m_events, *m_activity);
    m_auth = std::make_unique<Auth>(*m_store, m_clock, m_options, *m_events, *m_activity);
    m_clients = std::make_unique<ClientsApi>(*m_store, *m_tables, m_clock, *m_events, *m_activity);
    m_posts = std::make_unique<PostsApi>(*m_store, *m_tables, m_clock, *m_events, *m_scheduler, *m_activity);
    m_media = std::make_unique<MediaApi>(*m_store, *m_tables, m_clock, *m_activity);
    m_presence = std::make_unique<PresenceApi>(*m_store, m_clock);
    m_reports = std::make_unique<ReportsApi>(*m_store, *m_tables, m_clock);
    m_keys = std::make_unique<IdempotencyKeys>(*m_store, m_clock);

    m_router.add(M::Get, u"/api/health"_s, Access::Public, [this](Request &r) { return health(r); });
    registerPageFonts(m_router);
    m_auth->registerRoutes(m_router);
    m_events->registerRoutes(m_router);
    m_activity->registerRoutes(m_router);
    m_clients->registerRoutes(m_router);
    m_posts->registerRoutes(m_router);
    m_media->registerRoutes(m_router);
    m_presence->registerRoutes(m_router);
    m_reports->registerRoutes(m_router);

    m_inbox = std::make_unique<InboxApi>(*m_store, *m_tables, m_clock, *m_events, *m_activity);
    m_inbox->registerRoutes(m_router);

    m_links =
        std::make_unique<ShareLinksApi>(*m_store, *m_tables, m_clock, *m_clients, *m_posts, *m_activity);
    m_links->registerRoutes(m_router);
    m_clientUsers = std::make_unique<ClientUsersApi>(*m_store, *m_tables, m_clock, *m_auth, *m_activity);
    m_clientUsers->registerRoutes(m_router);
    m_workspace = std::make_unique<WorkspaceApi>(*m_store, m_clock, *m_auth, *m_clientUsers, *m_activity);
    m_workspace->registerRoutes(m_router);

    // Which client each addressed record belongs to: a client login reaches only its own client's.
    // Lists choose their client from the query instead (Caller::listScope).
    auto ownerFrom = [this](const QString &sql) {
        // The SQL is captured by value because the router keeps this function long after the
        // constructor has returned. A record that isn't found gives an empty owner.
        return [this, sql](const Request &r) {
            return m_store->scalar(sql, {r.param(u"id"_s)}).toString();
        };
    };
    m_router.ownedBy(u"/api/clients/{id}"_s, [](const Request &r) { return r.param(u"id"_s); });
    m_router.ownedBy(u"/api/posts/{id}"_s, ownerFrom(u"SELECT client_id FROM posts WHERE id = ?"_s));
    m_router.ownedBy(u"/api/inbox/{id}"_s, ownerFrom(u"SELECT client_id FROM inbox_threads WHERE id = ?"_s));
    // Both kinds of link live in one table, so the same query finds the owner for either path.
    for (const QString &family : {u"connect-links"_s, u"approval-links"_s})
        m_router.ownedBy(u"/api/%1/{id}"_s.arg(family),
                         ownerFrom(u"SELECT client_id FROM share_links WHERE id = ?"_s));
}

// Defined here because the header only forward-declares the modules, and unique_ptr needs the
// complete type to delete one.
StandInServer::~StandInServer() = default;

bool StandInServer::start(QString *error)
{
    // Seeding and the scheduler need an open store. The scheduler and the retention timer come
    // after listening, so a start that fails at the port never sets them going.
    if (!m_store->open(error))
        return false;
    if (m_options.demo) {
        // There is no request to answer yet, so a refusal raised while seeding becomes the reason
        // start() gives for failing.
        try {
            seedDemo(*m_store, *m_tables, m_clock.now());
        } catch (const HttpError &e) {
            *error = u"Cannot seed the demo workspace: "_s + e.message;
            return false;
        }
    }
    // QHostAddress parses literal addresses and doesn't look up names, so "localhost" is
    // translated by hand, to 127.0.0.1.
    const QHostAddress address = m_options.host == u"localhost"_s ? QHostAddress(QHostAddress::LocalHost)
                                                                  : QHostAddress(m_options.host);
    // listen returns the port really bound. With port 0 in the options the system picks a free
    // one, and port() then tells which; a returned 0 means failure.
    m_port = listen(address, m_options.port);
    if (m_port == 0) {
        *error = u"Cannot listen on %1:%2 (is the port in use?)"_s.arg(m_options.host).arg(m_options.port);
        return false;
    }
    m_scheduler->start();
    // Retention is counted in days; an hourly look is close enough and costs nothing.
    m_activity->applyRetention();
    m_retention.setInterval(3600 * 1000);
    connect(&m_retention, &QTimer::timeout, this, [this] { m_activity->applyRetention(); });
    m_retention.start();
    return true;
}

Reply StandInServer::health(Request &)
{
    return Reply::json(QJsonObject{
        {u"ok"_s, true}, {u"dry_run"_s, true}, {u"version"_s, QString::fromUtf16(build::version)}});
}

Reply StandInServer::dispatch(Request &request, QString *logPath)
{
    const Router::Match match = m_router.match(request);
    if (!match.route) {
        // A known path with the wrong method is a 405; only an unknown path is a 404.
        if (match.pathKnown)
            return Reply::error(405, u"method_not_allowed"_s,
                                u"This address doesn't take that kind of request."_s);
        return Reply::error(404, u"not_found"_s, u"There's nothing at this address."_s);
    }
    // On such routes the requested path itself holds a secret, so the route's own text is logged
    // instead. This is set before the steps that can throw, because handleRequest logs failed
    // requests too.
    if (match.route->secretPath)
        *logPath = match.route->text;
    if (match.route->access != Access::Public) {
        // admit needs the caller filled in first. Both steps come before the replay, so a kept
        // reply is handed out only after access has been checked again.
        request.caller = m_auth->authenticate(request);
        m_router.admit(*match.route, request);
    }
    // When a reply was kept for this request the handler doesn't run again, so its changes aren't
    // made twice. A handler that throws never reaches remember, so its failure isn't kept and the
    // request can be tried again.
    if (auto kept = m_keys->replay(request))
        return *kept;
    Reply reply = match.route->handler(request);
    m_keys->remember(request, reply);
    return reply;
}

bool StandInServer::handleRequest(const QHttpServerRequest &raw, QTcpSocket *socket)
{
    QElapsedTimer timer;
    timer.start();
    Request request = toRequest(raw, socket);
    QString logPath = request.path;
    Reply reply;
    try {
        reply = dispatch(request, &logPath);
    } catch (const HttpError &e) {
        reply = Reply::error(e.status, e.code, e.message);
    } catch (const std::exception &e) {
        // The exception's own text goes to the server log only, since it may hold internal
        // details; the client gets a general message.
        qWarning("Request failed: %s", e.what());
        reply = Reply::error(500, u"server_error"_s,
                             u"Something went wrong on the server. Try again in a moment."_s);
    }
    // A detached reply is logged like the others, but no response is written for it here.
    if (!reply.detached)
        send(raw, socket, reply);
    // Paths only, never the query or the body: no token, password, verifier or link reaches the log.
    qCInfo(lcRequests, "%s %s %d %lld ms", methodName(request.method).constData(), qPrintable(logPath),
           reply.status, timer.elapsed());
    // True tells QAbstractHttpServer the request was dealt with, even when the answer was an
    // error; false would pass it on to missingHandler.
    return true;
}

void StandInServer::missingHandler(const QHttpServerRequest &request, QTcpSocket *socket)
{
    send(request, socket, Reply::error(404, u"not_found"_s, u"There's nothing at this address."_s));
}

void StandInServer::send(const QHttpServerRequest &request, QTcpSocket *socket, const Reply &reply)
{
    QHttpServerResponder responder = makeResponder(request, socket);
    responder.writeStatusLine(static_cast<QHttpServerResponder::StatusCode>(reply.status));
    responder.writeHeader("Content-Type", reply.contentType);
    responder.writeHeader("Content-Length", QByteArray::number(reply.body.size()));
    bool cacheControl = false;
    for (const auto &h : reply.headers) {
        responder.writeHeader(h.first, h.second);
        cacheControl = cacheControl || h.first.compare("Cache-Control", Qt::CaseInsensitive) == 0;
    }
    // A reply that sets its own Cache-Control keeps it. The rest get no-store, so browsers and
    // proxies don't save answers that may hold private data.
    if (!cacheControl)
        responder.writeHeader("Cache-Control", "no-store");
    responder.writeBody(reply.body);
}

} // namespace corvanel::server
