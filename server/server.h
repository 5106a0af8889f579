#pragma once

#include "server/options.h"
#include "server/router.h"

#include <QAbstractHttpServer>
#include <QTimer>

#include <memory>

namespace corvanel {
class Clock;
}

namespace corvanel::server {

class ActivityLog;
class Auth;
class ClientsApi;
class ClientUsersApi;
class EventHub;
class IdempotencyKeys;
class InboxApi;
class MediaApi;
class PostsApi;
class PresenceApi;
class ReportsApi;
class Scheduler;
class ShareLinksApi;
class Store;
class Tables;
class WorkspaceApi;

// The stand-in Corvanel server: one process answering the program's JSON API, its event stream,
// stored media and the small pages that stand in for outside sign-in services. It always runs in
// dry-run mode and contacts no social platform.
class StandInServer : public QAbstractHttpServer
{
    Q_OBJECT

public:
    explicit StandInServer(ServerOptions options, Clock &clock, QObject *parent = nullptr);
    ~StandInServer() override;

    // Opens the data folder, seeds the demo when asked, and starts listening. False with a reason
    // when any step fails.
    bool start(QString *error);
    quint16 port() const { return m_port; }
    ActivityLog &activity() { return *m_activity; }

protected:
    bool handleRequest(const QHttpServerRequest &request, QTcpSocket *socket) override;
    void missingHandler(const QHttpServerRequest &request, QTcpSocket *socket) override;

private:
    Reply dispatch(Request &request, QString *logPath);
    void send(const QHttpServerRequest &request, QTcpSocket *socket, const Reply &reply);
    Reply health(Request &request);

    ServerOptions m_options;
    Clock &m_clock;
    Router m_router;
    std::unique_ptr<Store> m_store;
    std::unique_ptr<Tables> m_tables;
    std::unique_ptr<EventHub> m_events;
    std::unique_ptr<ActivityLog> m_activity;
    std::unique_ptr<Scheduler> m_scheduler;
    std::unique_ptr<Auth> m_auth;
    std::unique_ptr<ClientsApi> m_clients;
    std::unique_ptr<PostsApi> m_posts;
    std::unique_ptr<MediaApi> m_media;
    std::unique_ptr<PresenceApi> m_presence;
    std::unique_ptr<ReportsApi> m_reports;
    std::unique_ptr<InboxApi> m_inbox;
    std::unique_ptr<ShareLinksApi> m_links;
    std::unique_ptr<ClientUsersApi> m_clientUsers;
    std::unique_ptr<WorkspaceApi> m_workspace;
    std::unique_ptr<IdempotencyKeys> m_keys;
    QTimer m_retention;
    quint16 m_port = 0;
};

} // namespace corvanel::server
