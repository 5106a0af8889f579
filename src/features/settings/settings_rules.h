#pragma once

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QObject>
#include <QString>
#include <QVariantList>

namespace corvanel::settings {

// Which sections of the settings page a user sees. Appearance, sync and signing out are for everyone.
struct Sections
{
    // The dry-run warning, when the server runs dry: it concerns those who publish for the clients.
    bool dryRunWarning = false;
    bool signedInAs = false;
    bool team = false;
    bool workspaceLinks = false;
    bool defaults = false;
    // The "Data" section; within it, backup and verify only on the platform's own server.
    bool data = false;
    bool backupAndVerify = false;

    bool operator==(const Sections &) const = default;
};
// `meLoaded` false: the user is not known yet and is treated as staff of the platform.
Sections sectionsFor(bool meLoaded, const QString &role, bool isPlatform);

// A choice of an action sheet: its label and the JSON value it sends (null for "Off" and "Keep forever").
struct Choice
{
    QString label;
    QJsonValue value;
};
QList<Choice> digestChoices();
QList<Choice> retentionChoices();
// As QML reads them: label and value (a number, or null).
QVariantList toVariant(const QList<Choice> &choices);

// The server's defaults as the rows read them.
QString zoneText(const QJsonObject &settings);
QString digestText(const QJsonValue &hour);
QString retentionText(const QJsonValue &days);

// "All changes synced", or "3 changes waiting to sync".
QString pendingText(int pending);
// What signing out loses on this device.
QString signOutMessage(int pending);
// Why a new password is refused before it is sent; empty when it may be sent.
QString passwordProblem(const QString &newPassword);
// The backup's suggested file name at the local time `now`.
QString backupFileName(const QDateTime &now);
// "Corvanel 0.1.0 · Windows app", and " · server 1.2" once the server's version is known.
QString versionLine(const QString &appVersion, const QString &device, const QString &serverVersion);
// The answer of an ask dialog: trimmed, empty when nothing is to be done.
QString askAnswer(const QString &text);

// The team section.
struct Member
{
    QString id;
    QString title;
    QString subtitle;
    QString email;
};
Member memberFrom(const QJsonObject &json);
QString teamFooter(bool owner);

// One row of the sessions page.
struct SessionRow
{
    Q_GADGET
    Q_PROPERTY(QString sessionId MEMBER id)
    Q_PROPERTY(QString title MEMBER title)
    Q_PROPERTY(QString subtitle MEMBER subtitle)
    Q_PROPERTY(bool open MEMBER open)
    Q_PROPERTY(bool canSignOut MEMBER canSignOut)

public:
    QString id;
    QString title;
    QString subtitle;
    bool open = false;
    bool canSignOut = false;

    bool operator==(const SessionRow &) const = default;
};
// The open sessions in the server's order, then the first 20 ended ones. This device's session is
// marked and cannot be signed out from the list.
QList<SessionRow> sessionRows(const QJsonArray &sessions, const QString &currentId, const QDateTime &now);

} // namespace corvanel::settings
