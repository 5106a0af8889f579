#pragma once

#include "data/models.h"

#include <QJsonObject>
#include <QString>
#include <QStringList>

namespace corvanel {

// How an account's connection state shows: its words, the colour token ("success", "info", "danger"
// or "neutral"), its icon, and whether the account can still be disconnected.
struct AccountState
{
    QString label;
    QString colorToken;
    QString icon;
    bool offersOptions = true;

    friend bool operator==(const AccountState &, const AccountState &) = default;
};

// The state of an account's `status`; an unknown value reads as disconnected, but still offers the
// options, since the server has not said the account is gone.
AccountState accountStateOf(const QString &status);
// The status detail when there is one, else the platform with the end of access in the machine's zone:
// "X · access until Mar 4, 2026".
QString accountSubtitle(const Account &account);

// What the clients page says under a client's name: "2 accounts · New York".
QString clientListSubtitle(int accountCount, const QString &zone);
// "Queue: 09:00, 17:30", or "No queue times".
QString queueSummary(const QStringList &times);

// The sections of a client's page that depend on who is looking and on the server.
struct ClientPageParts
{
    bool testAccounts = false;
    bool logins = false;
    bool archive = false;
    // The agency's notes on the client are its own: a client's login never sees them, whatever the
    // server sends.
    bool notes = false;

    friend bool operator==(const ClientPageParts &, const ClientPageParts &) = default;
};
ClientPageParts clientPagePartsFor(bool isClientLogin, bool dryRun);
// The footer of the accounts section.
QString accountsFooter(bool isClientLogin, const QString &clientName);
// The notice after the platform's sign-in page was opened.
QString connectNotice(const QString &platform);
// The handle of the next test account: the name's letters and digits, lower-cased, "_", "x" or "ig",
// and the number the account will have ("acmeco_x3").
QString testAccountHandle(const QString &clientName, const QString &platform, int accountCount);
// The question before disconnecting.
QString disconnectTitle(const QString &handle);

// The colours a client can have, in the order the editor shows them.
QStringList clientPalette();
// The colour of a new client.
inline constexpr QStringView newClientColor = u"#007AFF";

// The queue with `time` ("HH:mm") added: unchanged when it is there already, otherwise sorted.
QStringList withPostingTime(QStringList times, const QString &time);

// What the editor sends on saving. A client's own login never sends notes, which only staff keep.
struct ClientDraft
{
    QString name;
    QString color;
    QString zone;
    QStringList times;
    QString notes;
};
QJsonObject clientSaveBody(const ClientDraft &draft, bool isClientLogin);
// Why a draft cannot be saved, or nothing.
QString clientDraftRefusal(const ClientDraft &draft);

} // namespace corvanel
