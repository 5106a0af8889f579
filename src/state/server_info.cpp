#include "state/server_info.h"

#include "data/api/api_client.h"
#include "state/app_state.h"

#include <QPointer>

using namespace Qt::StringLiterals;

namespace corvanel {

ServerInfo::ServerInfo(AppState &state) : QObject(&state), m_state(state) {}

ServerInfo &ServerInfo::of(AppState &state)
{
    // One per program state; a test's next state gets its own.
    static QPointer<ServerInfo> info;
    if (!info || info->parent() != &state)
        info = new ServerInfo(state);
    return *info;
}

void ServerInfo::fetch()
{
    if (m_asked)
        return;
    m_asked = true;
    load();
}

QCoro::Task<> ServerInfo::load()
{
    QPointer<ServerInfo> self(this);
    bool dryRun = false;
    QString version;
    bool answered = false;
    try {
        const QJsonValue answer = co_await m_state.api().get(u"/api/health"_s);
        dryRun = answer[u"dry_run"_s].toBool();
        version = answer[u"version"_s].toString();
        answered = true;
    } catch (const std::exception &) {
        // Without an answer the server counts as one that publishes for real.
    }
    if (!self)
        co_return;
    m_asked = answered;
    if (dryRun != m_dryRun || version != m_version) {
        m_dryRun = dryRun;
        m_version = version;
        Q_EMIT changed();
    }
}

} // namespace corvanel
