#pragma once

#include "core/latest_call.h"
#include "features/settings/settings_rules.h"
#include "state/file_download.h"
#include "state/server_list_model.h"

#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <optional>

#include <qcoro/qcorotask.h>

namespace corvanel {

class AppState;

// The settings page: which sections show for the signed-in user, the server's defaults (read only for
// staff, dropped with the page), the sync state, the data tools and signing out. Results are reported
// as notices while the page is there; a page that has gone reports nothing.
class SettingsModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    // The server runs dry and the user is staff.
    Q_PROPERTY(bool showsDryRun READ showsDryRun NOTIFY serverInfoChanged)
    Q_PROPERTY(QString versionLine READ versionLine NOTIFY serverInfoChanged)
    Q_PROPERTY(bool showsSignedInAs READ showsSignedInAs NOTIFY sectionsChanged)
    Q_PROPERTY(bool showsTeam READ showsTeam NOTIFY sectionsChanged)
    Q_PROPERTY(bool showsWorkspaceLinks READ showsWorkspaceLinks NOTIFY sectionsChanged)
    Q_PROPERTY(bool showsDefaults READ showsDefaults NOTIFY sectionsChanged)
    Q_PROPERTY(bool showsData READ showsData NOTIFY sectionsChanged)
    Q_PROPERTY(bool showsBackupAndVerify READ showsBackupAndVerify NOTIFY sectionsChanged)
    // The signed-in client login: the name, or the e-mail when the name is empty, and the e-mail
    // under it only when the name is shown.
    Q_PROPERTY(QString userTitle READ userTitle NOTIFY sectionsChanged)
    Q_PROPERTY(QString userSubtitle READ userSubtitle NOTIFY sectionsChanged)
    // The server's defaults have been read.
    Q_PROPERTY(bool hasDefaults READ hasDefaults NOTIFY defaultsChanged)
    Q_PROPERTY(QString zoneText READ zoneText NOTIFY defaultsChanged)
    Q_PROPERTY(QString digestText READ digestText NOTIFY defaultsChanged)
    Q_PROPERTY(QString retentionText READ retentionText NOTIFY defaultsChanged)
    Q_PROPERTY(bool locationTracking READ locationTracking NOTIFY defaultsChanged)
    Q_PROPERTY(QVariantList digestChoices READ digestChoices CONSTANT)
    Q_PROPERTY(QVariantList retentionChoices READ retentionChoices CONSTANT)
    Q_PROPERTY(bool online READ online NOTIFY onlineChanged)
    Q_PROPERTY(QString pendingText READ pendingText NOTIFY pendingChanged)
    Q_PROPERTY(QString signOutMessage READ signOutMessage NOTIFY pendingChanged)
    Q_PROPERTY(corvanel::FileDownload *backupDownload READ backupDownload CONSTANT)

public:
    explicit SettingsModel(QObject *parent = nullptr);

    bool showsDryRun() const;
    QString versionLine() const;
    bool showsSignedInAs() const { return sections().signedInAs; }
    bool showsTeam() const { return sections().team; }
    bool showsWorkspaceLinks() const { return sections().workspaceLinks; }
    bool showsDefaults() const { return sections().defaults; }
    bool showsData() const { return sections().data; }
    bool showsBackupAndVerify() const { return sections().backupAndVerify; }
    QString userTitle() const;
    QString userSubtitle() const;
    bool hasDefaults() const { return m_defaults.has_value(); }
    QString zoneText() const;
    QString digestText() const;
    QString retentionText() const;
    bool locationTracking() const;
    QVariantList digestChoices() const { return settings::toVariant(settings::digestChoices()); }
    QVariantList retentionChoices() const { return settings::toVariant(settings::retentionChoices()); }
    bool online() const;
    QString pendingText() const;
    QString signOutMessage() const;
    FileDownload *backupDownload() { return &m_backup; }

    // One default at a time: "digest_hour", "retention_days" or "location_tracking"; null turns the
    // digest off or keeps the log forever.
    Q_INVOKABLE void patch(const QString &key, const QVariant &value);
    Q_INVOKABLE void backup();
    Q_INVOKABLE void verify();
    // Refused here, with a notice, when the new password is too short. True when it was sent.
    Q_INVOKABLE bool changePassword(const QString &current, const QString &next);
    Q_INVOKABLE void syncNow();
    // Signs out of this device, after the page's confirmation.
    Q_INVOKABLE void signOut();
    Q_INVOKABLE void openMyClient();

Q_SIGNALS:
    void serverInfoChanged();
    void sectionsChanged();
    void defaultsChanged();
    void onlineChanged();
    void pendingChanged();

private:
    settings::Sections sections() const;
    void readDefaults();
    QCoro::Task<> loadDefaults(LatestCall::Ticket ticket);
    QCoro::Task<> sendPatch(QJsonObject body);
    QCoro::Task<> runVerify();
    QCoro::Task<> sendPassword(QString current, QString next);

    AppState &m_state;
    std::optional<QJsonObject> m_defaults;
    LatestCall m_defaultsCall;
    FileDownload m_backup;
};

// The "Workspace & team" section: the workspace's name and members, and for an owner renaming,
// inviting and removing. After a change the workspace and the signed-in user are read again.
class TeamModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    // A failed read: "Can't load your team" shows with this message (empty for other failures).
    Q_PROPERTY(bool failed READ failed NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)
    Q_PROPERTY(QString name READ name NOTIFY changed)
    Q_PROPERTY(bool isOwner READ isOwner NOTIFY changed)
    // Each with id, title, subtitle and email.
    Q_PROPERTY(QVariantList members READ members NOTIFY changed)
    Q_PROPERTY(QString footer READ footer NOTIFY changed)

public:
    explicit TeamModel(QObject *parent = nullptr);

    bool loading() const { return !m_workspace && !m_failed; }
    bool failed() const { return m_failed; }
    const QString &error() const { return m_error; }
    QString name() const;
    bool isOwner() const;
    QVariantList members() const;
    QString footer() const { return settings::teamFooter(isOwner()); }

    // The answers of the ask dialogs; a blank answer sends nothing.
    Q_INVOKABLE void rename(const QString &answer);
    Q_INVOKABLE void invite(const QString &answer);
    // Asks first, then removes.
    Q_INVOKABLE void remove(const QString &memberId, const QString &email);

Q_SIGNALS:
    void changed();

private:
    void reload();
    QCoro::Task<> load(LatestCall::Ticket ticket);
    // Sends a change; on success the team and the signed-in user are read again and the answer is
    // returned, on a refusal its message shows while the section is there. None when it failed or the
    // section has gone.
    QCoro::Task<std::optional<QJsonObject>> act(QByteArray verb, QString path, QJsonObject body);
    QCoro::Task<> actWithNotice(QByteArray verb, QString path, QJsonObject body, QString success);
    QCoro::Task<> inviteMember(QString email);

    AppState &m_state;
    std::optional<QJsonObject> m_workspace;
    bool m_failed = false;
    QString m_error;
    LatestCall m_latest;
};

// The sessions page: the signed-in user's open sessions, then the recent ended ones. Another device's
// open session can be signed out here.
#ifdef Q_MOC_RUN
class SessionsModel : public corvanel::ServerListModel
#else
class SessionsModel : public ServerList<settings::SessionRow>
#endif
{
    Q_OBJECT
    QML_ELEMENT
    // Some session in the list has ended.
    Q_PROPERTY(bool hasEnded READ hasEnded NOTIFY stateChanged)

public:
    explicit SessionsModel(QObject *parent = nullptr);

    bool hasEnded() const;
    Q_INVOKABLE void signOut(const QString &sessionId);

protected:
    QCoro::Task<Page> fetchPage(QString cursor) override;

private:
    QCoro::Task<> endSession(QString sessionId);

    AppState &m_state;
};

} // namespace corvanel
