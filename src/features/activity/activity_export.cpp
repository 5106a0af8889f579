#include "features/activity/activity_export.h"

#include "core/chosen_file.h"
#include "core/clock.h"
#include "core/debug_console.h"
#include "data/api/api_client.h"
#include "state/app_state.h"

#include <QDir>
#include <QStandardPaths>

using namespace Qt::StringLiterals;

namespace corvanel {

ActivityExportModel::ActivityExportModel(QObject *parent)
    : ActivityExportModel(AppState::current().api(), AppState::current().clock(), parent)
{}

ActivityExportModel::ActivityExportModel(ApiClient &api, Clock &clock, QObject *parent)
    : QObject(parent), m_api(api), m_clock(clock)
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
    m_clientName = clientId.isEmpty() ? QString() : clientName;
    Q_EMIT openedChanged();
}

void ActivityExportModel::setBusy(bool busy)
{
    if (busy == m_busy)
        return;
    m_busy = busy;
    Q_EMIT busyChanged();
}

void ActivityExportModel::start()
{
    if (m_busy)
        return;
    setBusy(true);
    const QDateTime now = m_clock.now();
    const QString format = m_choices.effectiveFormat();
    const QString name =
        activity::exportFileName(m_choices.kind, m_clientName, now.toLocalTime().date(), format);
    runDetached(fetch(u"/api/reports/%1.%2"_s.arg(m_choices.kind, format),
                      activity::exportQuery(now, m_choices.days, m_clientId), name, m_calls.start(this)));
}

QCoro::Task<> ActivityExportModel::fetch(QString path, ApiQuery query, QString name, LatestCall::Ticket ticket)
{
    QByteArray bytes;
    QString error;
    try {
        bytes = co_await m_api.download(path, query);
    } catch (const ApiException &e) {
        error = e.message();
    }
    if (!ticket)
        co_return;
    if (!error.isEmpty()) {
        setBusy(false);
        Q_EMIT failed(error);
        co_return;
    }
    m_file = bytes;
    const QDir documents(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
    Q_EMIT ready(QUrl::fromLocalFile(documents.path()), QUrl::fromLocalFile(documents.filePath(name)));
}

bool ActivityExportModel::save(const QUrl &file)
{
    if (!writeChosenFile(file, m_file)) {
        Q_EMIT failed(u"Couldn't save the file. Choose another folder."_s);
        return false;
    }
    return true;
}

void ActivityExportModel::finish()
{
    m_file.clear();
    setBusy(false);
}

} // namespace corvanel
