#pragma once

#include "features/clients/client_rules.h"
#include "state/record_models.h"
#include "state/server_info.h"

#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

namespace corvanel {

class AppState;

// Connects an account of the client (or renews it): the platform's authorisation address, asked of
// the server, opens in the browser (web addresses only), and a notice says what to do there. The
// account arrives with the live events. Failures show as error notices while `screen` is still there.
QCoro::Task<> startAccountConnection(QPointer<QObject> screen, AppState &state, QString clientId,
                                     QString platform);

// The clients page: the archived clients (the active ones come from the program's state) and how many
// accounts each client has.
class ClientsScreenModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(corvanel::ClientListModel *archived READ archived CONSTANT)
    // Account counts by client id.
    Q_PROPERTY(QVariantMap accountCounts READ accountCounts NOTIFY accountsChanged)
    Q_PROPERTY(bool canAdd READ canAdd NOTIFY roleChanged)

public:
    explicit ClientsScreenModel(QObject *parent = nullptr);

    ClientListModel *archived() { return &m_archived; }
    QVariantMap accountCounts() const;
    bool canAdd() const;

    Q_INVOKABLE static QString subtitle(int accountCount, const QString &zone);

Q_SIGNALS:
    void accountsChanged();
    void roleChanged();

private:
    void refreshArchived();

    AppState &m_state;
    ClientListModel m_archived;
};

// One client's page: the client, its accounts with their states, and the changes made from it. Every
// change is followed by a full sync, waited for, so the page shows what the server now holds. Notices
// of calls that end after the page has gone are dropped.
class ClientDetailModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString clientId READ clientId WRITE setClientId NOTIFY clientChanged)
    Q_PROPERTY(bool found READ found NOTIFY clientChanged)
    Q_PROPERTY(corvanel::ClientView client READ client NOTIFY clientChanged)
    Q_PROPERTY(QString zone READ zone NOTIFY clientChanged)
    Q_PROPERTY(QString queue READ queue NOTIFY clientChanged)
    // One map per account: id, handle, avatarUrl, platform, subtitle, stateLabel, stateColor (a colour
    // token), stateIcon, offersOptions.
    Q_PROPERTY(QVariantList accounts READ accounts NOTIFY accountsChanged)
    Q_PROPERTY(QString footer READ footer NOTIFY partsChanged)
    Q_PROPERTY(bool showsTestAccounts READ showsTestAccounts NOTIFY partsChanged)
    Q_PROPERTY(bool showsLogins READ showsLogins NOTIFY partsChanged)
    Q_PROPERTY(bool showsArchive READ showsArchive NOTIFY partsChanged)
    // Staff only, and only when there are notes.
    Q_PROPERTY(bool showsNotes READ showsNotes NOTIFY partsChanged)

public:
    explicit ClientDetailModel(QObject *parent = nullptr);

    const QString &clientId() const { return m_clientId; }
    void setClientId(const QString &id);
    bool found() const { return m_client.valid; }
    const ClientView &client() const { return m_client; }
    QString zone() const;
    QString queue() const;
    QVariantList accounts() const;
    QString footer() const;
    bool showsTestAccounts() const;
    bool showsLogins() const;
    bool showsArchive() const;
    bool showsNotes() const;

    // Asks the server for the platform's sign-in address and opens it; the account arrives later
    // through the repository.
    Q_INVOKABLE void connectAccount(const QString &platform);
    Q_INVOKABLE void addTestAccount(const QString &platform);
    // Asks first; disconnects only when confirmed.
    Q_INVOKABLE void disconnect(const QString &accountId);
    Q_INVOKABLE void toggleArchived();

Q_SIGNALS:
    void clientChanged();
    void accountsChanged();
    void partsChanged();

private:
    void refreshClient();
    QList<Account> clientAccounts() const;
    ClientPageParts parts() const;
    // Each runs on after the page has gone, holding the page weakly.
    static QCoro::Task<> runChange(QPointer<ClientDetailModel> self, QByteArray method, QString path,
                                   QJsonObject body);
    static QCoro::Task<> runDisconnect(QPointer<ClientDetailModel> self, QString clientId, Account account);

    AppState &m_state;
    QString m_clientId;
    ClientView m_client;
};

// The client editor: a copy of the client (or a new one) that is sent only on saving.
class ClientEditorModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool isNew READ isNew NOTIFY changed)
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY changed)
    Q_PROPERTY(QString color READ color WRITE setColor NOTIFY changed)
    Q_PROPERTY(QString zone READ zone WRITE setZone NOTIFY changed)
    Q_PROPERTY(QString zoneShort READ zoneShort NOTIFY changed)
    Q_PROPERTY(QStringList times READ times NOTIFY changed)
    Q_PROPERTY(QString notes READ notes WRITE setNotes NOTIFY changed)
    Q_PROPERTY(bool showsNotes READ showsNotes NOTIFY changed)
    Q_PROPERTY(bool saving READ saving NOTIFY changed)
    Q_PROPERTY(QStringList palette READ palette CONSTANT)

public:
    explicit ClientEditorModel(QObject *parent = nullptr);

    bool isNew() const { return m_clientId.isEmpty(); }
    const QString &name() const { return m_draft.name; }
    void setName(const QString &name);
    const QString &color() const { return m_draft.color; }
    void setColor(const QString &color);
    const QString &zone() const { return m_draft.zone; }
    void setZone(const QString &zone);
    QString zoneShort() const;
    const QStringList &times() const { return m_draft.times; }
    const QString &notes() const { return m_draft.notes; }
    void setNotes(const QString &notes);
    bool showsNotes() const;
    bool saving() const { return m_saving; }
    static QStringList palette() { return clientPalette(); }

    // Starts over with the stored client of that id, or a new client for an empty or unknown id.
    Q_INVOKABLE void start(const QString &clientId);
    // Adds hour:minute to the queue.
    Q_INVOKABLE void addTime(int hour, int minute);
    Q_INVOKABLE void removeTime(const QString &time);
    Q_INVOKABLE void save();

Q_SIGNALS:
    void changed();
    // The client was stored and is in the cache; the editor may close.
    void saved();

private:
    static QCoro::Task<> runSave(QPointer<ClientEditorModel> self, QString clientId, QJsonObject body);
    void setSaving(bool saving);

    AppState &m_state;
    QString m_clientId;
    ClientDraft m_draft;
    bool m_saving = false;
};

} // namespace corvanel
