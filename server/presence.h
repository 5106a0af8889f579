#pragma once

#include "server/http.h"

namespace corvanel {
class Clock;
}

namespace corvanel::server {

class Router;
class Store;

// Heartbeats from every running program: who is at which device, and whether active, idle or with
// the window in the background. Kept for the presence reports.
class PresenceApi
{
public:
    PresenceApi(Store &store, Clock &clock) : m_store(store), m_clock(clock) {}

    void registerRoutes(Router &router);

private:
    Reply heartbeat(Request &r);

    Store &m_store;
    Clock &m_clock;
};

} // namespace corvanel::server
