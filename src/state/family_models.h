#pragma once

#include "data/models.h"
#include "state/record_models.h"

#include <QDateTime>
#include <QMetaObject>
#include <QPointer>
#include <QString>

#include <memory>

namespace corvanel {

class AppState;
template <typename T> class Watch;

// The accounts of one client, by platform and then handle, kept current with the cache.
class ClientAccountsModel : public AccountListModel
{
    Q_OBJECT
    Q_PROPERTY(QString clientId READ clientId WRITE setClientId NOTIFY clientIdChanged)

public:
    // Follows the given state, or the one main made.
    explicit ClientAccountsModel(QObject *parent = nullptr, AppState *state = nullptr);

    const QString &clientId() const { return m_clientId; }
    void setClientId(const QString &clientId);

Q_SIGNALS:
    void clientIdChanged();

private:
    void refresh();

    QPointer<AppState> m_state;
    QString m_clientId;
};

// The posts of one query, kept current with the cache. Models with equal queries share one watch of
// the cache, which ends when the last of them goes or moves to another query.
class WatchedPostsModel : public PostRecordsModel
{
    Q_OBJECT
    // Empty: all clients.
    Q_PROPERTY(QString clientId READ clientId WRITE setClientId NOTIFY queryChanged)
    // Status values joined by commas; empty: any status.
    Q_PROPERTY(QString statuses READ statuses WRITE setStatuses NOTIFY queryChanged)
    // Sort time at or after; not valid: no bound.
    Q_PROPERTY(QDateTime from READ from WRITE setFrom NOTIFY queryChanged)
    // Sort time before; not valid: no bound.
    Q_PROPERTY(QDateTime to READ to WRITE setTo NOTIFY queryChanged)
    Q_PROPERTY(bool descending READ descending WRITE setDescending NOTIFY queryChanged)
    // 0: no limit.
    Q_PROPERTY(int limit READ limit WRITE setLimit NOTIFY queryChanged)
    // Whether the cache has answered the current query.
    Q_PROPERTY(bool loaded READ loaded NOTIFY loadedChanged)

public:
    explicit WatchedPostsModel(QObject *parent = nullptr, AppState *state = nullptr);
    ~WatchedPostsModel() override;

    const PostQuery &query() const { return m_query; }
    void setQuery(const PostQuery &query);

    QString clientId() const { return m_query.clientId.value_or(QString()); }
    void setClientId(const QString &clientId);
    QString statuses() const { return m_query.statuses; }
    void setStatuses(const QString &statuses);
    QDateTime from() const;
    void setFrom(const QDateTime &from);
    QDateTime to() const;
    void setTo(const QDateTime &to);
    bool descending() const { return m_query.descending; }
    void setDescending(bool descending);
    int limit() const { return m_query.limit; }
    void setLimit(int limit);
    bool loaded() const { return m_loaded; }

Q_SIGNALS:
    void queryChanged();
    void loadedChanged();

private:
    void scheduleFollow();
    void follow();
    void take();
    void setLoaded(bool loaded);

    QPointer<AppState> m_state;
    PostQuery m_query;
    std::shared_ptr<Watch<QList<Post>>> m_watch;
    QMetaObject::Connection m_connection;
    bool m_followScheduled = false;
    bool m_loaded = false;
};

} // namespace corvanel
