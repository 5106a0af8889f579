#include "state/server_list_model.h"

namespace corvanel {

void ServerListModel::reload()
{
    forgetRows();
    m_error.clear();
    start(Reading::First, QString());
    Q_EMIT stateChanged();
}

void ServerListModel::invalidate()
{
    if (!m_read) {
        reload();
        return;
    }
    start(Reading::First, QString());
    Q_EMIT stateChanged();
}

void ServerListModel::more()
{
    if (!hasMore() || m_reading != Reading::None)
        return;
    start(Reading::More, m_next);
    Q_EMIT stateChanged();
}

void ServerListModel::forgetRows()
{
    const bool had = count() > 0;
    beginResetModel();
    clearRows();
    m_read = false;
    m_next.clear();
    endResetModel();
    if (had)
        Q_EMIT countChanged();
}

void ServerListModel::start(Reading reading, const QString &cursor)
{
    if (!canRead()) {
        m_latest.drop();
        m_reading = Reading::None;
        return;
    }
    m_reading = reading;
    read(cursor, reading, m_latest.start(this));
}

void ServerListModel::landed(QString next)
{
    m_reading = Reading::None;
    m_read = true;
    m_error.clear();
    m_next = std::move(next);
    Q_EMIT stateChanged();
}

void ServerListModel::failed(Reading reading, QString message)
{
    m_reading = Reading::None;
    m_error = std::move(message);
    // A failed first page leaves nothing to show but the error; a failed next page keeps what was
    // read, and its cursor, so that "more" can try it again.
    if (reading == Reading::First)
        forgetRows();
    Q_EMIT stateChanged();
}

} // namespace corvanel
