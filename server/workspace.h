#pragma once

#include "server/http.h"

#include <QJsonObject>
#include <QString>

namespace corvanel {
class Clock;
}

namespace corvanel::server {

class ActivityLog;
class Auth;
class ClientUsersApi;
class Router;
class Store;

// The workspace's name ("My workspace" until one is chosen) and its time zone (the owner's zone at
// set-up; "UTC" when none is known), in which reports read days and months.
QString workspaceName(Store &store);
QString workspaceZone(Store &store);

// The workspace and the server around it: each person's defaults, the activity log's retention, the
// team (the owner and the members, who all see every client), and the database backup. Reading is
// for the agency's team; changing the team, the name, the retention and taking a backup is for owners.
class WorkspaceApi
{
public:
    WorkspaceApi(Store &store, Clock &clock, Auth &auth, ClientUsersApi &invitations, ActivityLog &activity);

    void registerRoutes(Router &router);

private:
    Reply settings(Request &r);
    Reply changeSetting(Request &r);
    Reply workspace(Request &r);
    Reply rename(Request &r);
    Reply invite(Request &r);
    Reply remove(Request &r);
    Reply backup(Request &r);

    QJsonObject settingsOf(const QString &userId);
    qint64 now() const;

    Store &m_store;
    Clock &m_clock;
    Auth &m_auth;
    ClientUsersApi &m_invitations;
    ActivityLog &m_activity;
};

} // namespace corvanel::server
