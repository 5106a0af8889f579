#include "server/presence.h"

#include "core/clock.h"
#include "server/router.h"
#include "server/store.h"

using namespace Qt::StringLiterals;

namespace corvanel::server {

void PresenceApi::registerRoutes(Router &router)
{
    router.add(QHttpServerRequest::Method::Post, u"/api/presence/heartbeat"_s, Access::SignedIn,
               [this](Request &r) { return heartbeat(r); });
}

Reply PresenceApi::heartbeat(Request &r)
{
    static const QStringList states{u"active"_s, u"idle"_s, u"background"_s};
    const QString state = requireString(jsonBody(r), u"state"_s);
    if (!states.contains(state))
        fail(400, u"invalid_field"_s, u"The field \"state\" must be active, idle or background."_s);
    m_store.exec(u"INSERT INTO presence_beats (user_id, session_id, device, platform, state, at) "
                 "VALUES (?, ?, ?, ?, ?, ?)"_s,
                 {r.who().userId, r.who().sessionId, QString::fromUtf8(r.header("x-tamvo-device")).left(100),
                  QString::fromUtf8(r.header("x-tamvo-platform")).left(100), state,
                  m_clock.now().toMSecsSinceEpoch()});
    return Reply::ok();
}

} // namespace corvanel::server
