#pragma once

#include "data/models.h"
#include "features/inbox/inbox_rules.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QStringList>

#include <optional>

#include <qcoro/qcorotask.h>

namespace corvanel {

class ApiClient;
class AppState;

// The open threads per label ("all" included), as the server counts them.
using InboxCounts = QHash<QString, int>;

// What the inbox keeps for the life of the application state: the chosen status and label, the lists
// and counts read so far (per query and client, until a refresh discards them or no screen watches
// them any more), and the order of the list on show, which the conversation sheet steps through.
class InboxStore : public QObject
{
    Q_OBJECT

public:
    // The one of the state, made on first use and gone with it.
    static InboxStore &of(AppState &state);

    explicit InboxStore(ApiClient &api, QObject *parent = nullptr);

    const QString &status() const { return m_status; }
    const QString &label() const { return m_label; }
    void setStatus(const QString &status);
    void setLabel(const QString &label);

    // The threads of the query: the ones read before, or read now.
    QCoro::Task<QList<InboxThread>> threads(InboxQuery query);
    // The client's counts (all clients' with none), the same way.
    QCoro::Task<InboxCounts> counts(std::optional<QString> clientId);
    // Forgets every list and count read, and tells the screens to read what they show again.
    void refresh();
    // A screen that shows lists and counts comes and goes. Only a screen on show hears of changes, so
    // what was read is forgotten when the last one goes.
    void watch() { ++m_watchers; }
    void unwatch();

    // The ids of the list on show, in its order.
    void setShownIds(QStringList ids) { m_shownIds = std::move(ids); }
    const QStringList &shownIds() const { return m_shownIds; }

Q_SIGNALS:
    void choiceChanged();
    void refreshed();

private:
    ApiClient &m_api;
    QString m_status = QStringLiteral("open");
    QString m_label = QStringLiteral("all");
    QHash<InboxQuery, QList<InboxThread>> m_threads;
    QHash<QString, InboxCounts> m_counts;
    // Grows with every refresh: an answer asked for before one is not kept.
    quint64 m_generation = 0;
    QStringList m_shownIds;
    int m_watchers = 0;
};

} // namespace corvanel
