/*
 * Collects the choices of a report and turns them into one download. open() fixes the client, the
 * setters change kind, period and format, and start() builds the path, query and file name from
 * what is set at that moment.
 */
#include "features/activity/activity_export.h"

#include "core/clock.h"
#include "state/app_state.h"

using namespace Qt::StringLiterals;

namespace corvanel {

ActivityExportModel::ActivityExportModel(QObject *parent)
    : ActivityExportModel(AppState::current().api(), AppState::current().clock(), parent)
{}

ActivityExportModel::ActivityExportModel(ApiClient &api, Clock &clock, QObject *parent)
    : QObject(parent), m_clock(clock), m_download(api)
{}

void ActivityExportModel::setKind(const QString &kind)
{
    m_choices.kind = kind;
    Q_EMIT choicesChanged();
}

void ActivityExportModel::setDays(int days)
{
    m_choices.days = days;
    Q_EMIT choicesChanged();
}

void ActivityExportModel::setFormat(const QString &format)
{
    // Sessions show only CSV; a tap on it must not lose the work log's own choice.
    if (m_choices.kind != u"sessions"_s)
        m_choices.format = format;
    Q_EMIT choicesChanged();
}

void ActivityExportModel::open(const QString &clientId, const QString &clientName)
{
    m_clientId = clientId;
    // An empty id means all clients, so a name passed with it is dropped and the subtitle reads
    // "All clients".
    m_clientName = clientId.isEmpty() ? QString() : clientName;
    Q_EMIT openedChanged();
}

void ActivityExportModel::start()
{
    // Read once, so the file name's date and the query's period rest on the same moment.
    const QDateTime now = m_clock.now();
    const QString format = m_choices.effectiveFormat();
    const QString name =
        activity::exportFileName(m_choices.kind, m_clientName, now.toLocalTime().date(), format);
    m_download.start(u"/api/reports/%1.%2"_s.arg(m_choices.kind, format),
                     activity::exportQuery(now, m_choices.days, m_clientId), name);
}

} // namespace corvanel
