#pragma once

#include "features/clients/client_access.h"
#include "state/record_models.h"
#include "state/server_list_model.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace corvanel {

class AppState;

// The live share links of one client and kind, read from the server while a section shows them and
// read again after each change. A revoked link is never a row. Every new link is handed out once by
// `linkReady`, and only while the list is still there.
#ifdef Q_MOC_RUN
class ShareLinksModel : public corvanel::ServerListModel
#else
class ShareLinksModel : public ServerList<ShareLink>
#endif
{
    Q_OBJECT
    QML_ELEMENT
    // The client whose links these are; its zone dates the expiries, its name is in the texts.
    Q_PROPERTY(corvanel::ClientView client READ client WRITE setClient NOTIFY clientChanged)
    // "connect-links" or "approval-links".
    Q_PROPERTY(QString kind READ kind WRITE setKind NOTIFY kindChanged)
    Q_PROPERTY(QString header READ header NOTIFY kindChanged)
    Q_PROPERTY(QString footer READ footer NOTIFY clientChanged)
    Q_PROPERTY(QString newTileLabel READ newTileLabel NOTIFY kindChanged)

public:
    enum Role
    {
        LinkIdRole = Qt::UserRole + 1,
        TitleRole,
        SubtitleRole,
    };

    explicit ShareLinksModel(QObject *parent = nullptr);
    explicit ShareLinksModel(AppState &state, QObject *parent = nullptr);

    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    const ClientView &client() const { return m_client; }
    void setClient(const ClientView &client);
    QString kind() const { return m_kind ? m_kind->path : QString(); }
    void setKind(const QString &kind);
    QString header() const { return m_kind ? m_kind->header : QString(); }
    QString footer() const;
    QString newTileLabel() const { return m_kind ? m_kind->newTileLabel() : QString(); }

    // Makes a new link with the kind's label and days valid.
    Q_INVOKABLE void create();
    // Revokes at once, without asking; a failure is left to the program's last-resort handling.
    Q_INVOKABLE void revoke(const QString &linkId);

Q_SIGNALS:
    void clientChanged();
    void kindChanged();
    // A new link, shown once: the sheet's title, its validity line, the message and the address.
    void linkReady(const QString &title, const QString &validity, const QString &message, const QString &url);

protected:
    bool canRead() const override { return m_kind && !m_client.id.isEmpty(); }
    QCoro::Task<Page> fetchPage(QString cursor) override;

private:
    AppState &m_state;
    ClientView m_client;
    std::optional<LinkKind> m_kind;
};

// The logins of one client's people, read from the server while the section shows them and read
// again after each change. Every new invitation link is handed out once by `linkReady`.
#ifdef Q_MOC_RUN
class ClientLoginsModel : public corvanel::ServerListModel
#else
class ClientLoginsModel : public ServerList<ClientLogin>
#endif
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(corvanel::ClientView client READ client WRITE setClient NOTIFY clientChanged)
    Q_PROPERTY(QString footer READ footer NOTIFY clientChanged)
    Q_PROPERTY(QString inviteTitle READ inviteTitle NOTIFY clientChanged)

public:
    enum Role
    {
        LoginIdRole = Qt::UserRole + 1,
        TitleRole,
        SubtitleRole,
        OffersTurnOffRole,
    };

    explicit ClientLoginsModel(QObject *parent = nullptr);
    explicit ClientLoginsModel(AppState &state, QObject *parent = nullptr);

    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    const ClientView &client() const { return m_client; }
    void setClient(const ClientView &client);
    QString footer() const { return loginsFooter(m_client.name); }
    QString inviteTitle() const { return corvanel::inviteTitle(m_client.name); }

    // Invites a person with the texts trimmed; the server decides what it accepts.
    Q_INVOKABLE void invite(const QString &name, const QString &email);
    // A fresh invitation link, which also turns a login that was turned off back on.
    Q_INVOKABLE void newLink(const QString &loginId);
    // Asks first; turns the login off only when confirmed.
    Q_INVOKABLE void turnOff(const QString &loginId);

Q_SIGNALS:
    void clientChanged();
    void linkReady(const QString &title, const QString &validity, const QString &message, const QString &url);

protected:
    bool canRead() const override { return !m_client.id.isEmpty(); }
    QCoro::Task<Page> fetchPage(QString cursor) override;

private:
    std::optional<ClientLogin> loginById(const QString &id) const;
    void sendInvitation(const QString &path, const QJsonValue &body, const QString &displayName);

    AppState &m_state;
    ClientView m_client;
};

// Puts a link on the clipboard and says so.
class LinkClipboard : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    Q_INVOKABLE static void copy(const QString &link);
};

} // namespace corvanel
