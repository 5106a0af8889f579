#pragma once

#include "features/inbox/inbox_rules.h"
#include "features/inbox/inbox_store.h"
#include "state/server_list_model.h"

#include <QObject>
#include <QPointer>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace corvanel {

class AppState;
struct LiveEvent;

// The threads of one query, read through the store.
#ifdef Q_MOC_RUN
class InboxListModel : public corvanel::ServerListModel
#else
class InboxListModel : public ServerList<InboxThread>
#endif
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The inbox screen makes its list")

public:
    // Besides one role per property of the thread, "thread": the whole thread, for a row's view.
    static constexpr int ThreadRole = Qt::UserRole + 500;

    InboxListModel(InboxStore &store, QObject *parent = nullptr);

    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    const std::optional<InboxQuery> &query() const { return m_query; }
    // Reads the query's threads, unless it is the one shown.
    void setQuery(const InboxQuery &query);
    Q_INVOKABLE QString idAt(int row) const;

protected:
    bool canRead() const override { return m_query.has_value(); }
    QCoro::Task<Page> fetchPage(QString cursor) override;
    QList<int> changedRoles(const InboxThread &before, const InboxThread &after) const override;

private:
    QPointer<InboxStore> m_store;
    std::optional<InboxQuery> m_query;
};

// The inbox screen on the application state: the status and label, the list and the counts of the
// selected client, the account banners, the empty state, "Check now", and the live updates. Made by
// the screen and gone with it.
class InboxScreenModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(corvanel::InboxListModel *list READ list CONSTANT)
    Q_PROPERTY(QString status READ status WRITE setStatus NOTIFY choiceChanged)
    Q_PROPERTY(QString label READ label WRITE setLabel NOTIFY choiceChanged)
    // "Check now" is on its way.
    Q_PROPERTY(bool syncing READ syncing NOTIFY syncingChanged)
    // The filter pills, in order: {key, text, accessibleName, selected}.
    Q_PROPERTY(QVariantList pills READ pills NOTIFY pillsChanged)
    // The accounts whose inbox needs attention: {text, accountId}.
    Q_PROPERTY(QVariantList banners READ banners NOTIFY accountsChanged)
    Q_PROPERTY(QString emptyTitle READ emptyTitle NOTIFY emptyChanged)
    Q_PROPERTY(QString emptyMessage READ emptyMessage NOTIFY emptyChanged)
    Q_PROPERTY(bool emptyCheckNow READ emptyCheckNow NOTIFY emptyChanged)
    // Rows name their client: no client is selected.
    Q_PROPERTY(bool showClient READ showClient NOTIFY clientChanged)

public:
    // On the state main made.
    explicit InboxScreenModel(QObject *parent = nullptr);
    InboxScreenModel(AppState &state, QObject *parent = nullptr);
    ~InboxScreenModel() override;

    InboxListModel *list() { return &m_list; }
    const QString &status() const { return m_store.status(); }
    const QString &label() const { return m_store.label(); }
    void setStatus(const QString &status) { m_store.setStatus(status); }
    void setLabel(const QString &label) { m_store.setLabel(label); }
    bool syncing() const { return m_syncing; }
    QVariantList pills() const;
    QVariantList banners() const;
    QString emptyTitle() const { return empty().title; }
    QString emptyMessage() const { return empty().message; }
    bool emptyCheckNow() const { return empty().checkNow; }
    bool showClient() const { return !m_clientId.has_value(); }
    const std::optional<InboxCounts> &counts() const { return m_counts; }

    // "Check now": asks the server to look for new comments and messages (one request at a time), then
    // reads the inbox again and synchronises everything.
    Q_INVOKABLE void checkNow();
    QCoro::Task<> checkNowTask();
    // "Try again", and every change elsewhere: the lists and counts are read again.
    Q_INVOKABLE void refresh();
    // "Reconnect" on a banner: the platform's authorisation page for the account, in the browser.
    Q_INVOKABLE void reconnect(const QString &accountId);
    // Opens the conversation sheet on the thread.
    Q_INVOKABLE void openThread(const QString &threadId);
    // How a row's time reads now.
    Q_INVOKABLE QString when(const QDateTime &at) const;
    Q_INVOKABLE QString accessibleNameOf(const corvanel::InboxThread &thread) const;
    Q_INVOKABLE QString metaOf(const corvanel::InboxThread &thread) const;

Q_SIGNALS:
    void choiceChanged();
    void syncingChanged();
    void pillsChanged();
    void accountsChanged();
    void emptyChanged();
    void clientChanged();
    void notice(const QString &message, bool error);

private:
    InboxEmpty empty() const;
    QList<Account> ownAccounts() const;
    void followQuery();
    void readCounts();
    QCoro::Task<> readCountsTask();
    void onLive(const LiveEvent &event);

    QPointer<AppState> m_state;
    InboxStore &m_store;
    InboxListModel m_list;
    std::optional<QString> m_clientId;
    std::optional<InboxCounts> m_counts;
    // Only the latest read of the counts may land.
    LatestCall m_countsCall;
    bool m_syncing = false;
};

} // namespace corvanel
