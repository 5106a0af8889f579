#pragma once

#include "features/activity/activity_rules.h"
#include "state/server_list_model.h"

#include <QTimer>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

namespace corvanel {

class ApiClient;
class Clock;
class LiveEvents;
struct LiveEvent;

// The activity log as the screen shows it: the server's entries for the selected client (or all),
// newest first, paged by scrolling, narrowed by the action and actor filters and the search, and
// topped up live when the server announces a new entry.
#ifdef Q_MOC_RUN
class ActivityLogModel : public corvanel::ServerListModel
#else
class ActivityLogModel : public ServerList<ActivityEntry>
#endif
{
    Q_OBJECT
    QML_ELEMENT
    // Empty for all clients; a change reloads.
    Q_PROPERTY(QString clientId READ clientId WRITE setClientId NOTIFY clientIdChanged)
    Q_PROPERTY(QString actionFilter READ actionFilter WRITE setActionFilter NOTIFY filtersChanged)
    Q_PROPERTY(QString actorFilter READ actorFilter WRITE setActorFilter NOTIFY filtersChanged)
    // The chips of the active filters; empty when the filter is at "all" or "any".
    Q_PROPERTY(QString actionChip READ actionChip NOTIFY filtersChanged)
    Q_PROPERTY(QString actorChip READ actorChip NOTIFY filtersChanged)
    Q_PROPERTY(QVariantList actionOptions READ actionOptions CONSTANT)
    Q_PROPERTY(QVariantList actorOptions READ actorOptions CONSTANT)

public:
    enum Role
    {
        EntryIdRole = Qt::UserRole + 1,
        SummaryRole,
        ClientIdRole,
        ActorRole,
        IconRole,
        ProblemRole,
        SystemRole,
        MetaRole,
        AccessibleLabelRole,
        DayRole,
        FirstOfDayRole,
        LastOfDayRole,
        IndexInDayRole,
    };

    static constexpr int pageSize = 50;
    static constexpr int refreshSize = 20;
    static constexpr int searchDelayMs = 350;

    explicit ActivityLogModel(QObject *parent = nullptr);
    ActivityLogModel(ApiClient &api, LiveEvents *live, Clock &clock, QObject *parent = nullptr);

    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    const QString &clientId() const { return m_clientId; }
    void setClientId(const QString &id);
    const QString &actionFilter() const { return m_action; }
    const QString &actorFilter() const { return m_actor; }
    // Filters change at once and are read by the next reload (the filter sheet reloads when it closes).
    void setActionFilter(const QString &value);
    void setActorFilter(const QString &value);
    QString actionChip() const;
    QString actorChip() const;
    static QVariantList actionOptions();
    static QVariantList actorOptions();

    // Each change restarts the search delay; when it runs out the trimmed text is searched for.
    Q_INVOKABLE void setSearch(const QString &text);
    Q_INVOKABLE void clearActionFilter();
    Q_INVOKABLE void clearActorFilter();
    // Everything the detail sheet of the row shows.
    Q_INVOKABLE QVariantMap detail(int row) const;

    // Reads the entries newer than the first one shown and puts them on top; reloads when none is
    // shown. Failures change nothing.
    void refreshTop();

Q_SIGNALS:
    void clientIdChanged();
    void filtersChanged();

protected:
    QCoro::Task<Page> fetchPage(QString cursor) override;

private:
    QCoro::Task<> readTop(ApiQuery query, qint64 firstId, LatestCall::Ticket ticket);
    QDateTime local(const QDateTime &ts) const;
    QDate dayOf(int row) const;

    ApiClient &m_api;
    Clock &m_clock;
    QString m_clientId;
    QString m_action = QStringLiteral("all");
    QString m_actor = QStringLiteral("any");
    QString m_search;
    QString m_typed;
    QTimer m_searchDelay;
    LatestCall m_topCalls;
};

} // namespace corvanel
