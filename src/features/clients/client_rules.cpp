/*
 * Turns client and account data into what the client views show and send: state labels, subtitles,
 * notices, section flags, the colour palette and the JSON body of a save. The functions keep no
 * state between calls and work from their arguments, so they can be used in any order. The one
 * pairing to keep is clientDraftRefusal before clientSaveBody, because the latter builds a body
 * without checking the name.
 */
#include "features/clients/client_rules.h"

#include "core/format.h"

#include <QJsonArray>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace corvanel {

namespace {

// The wording comes from a member of Account, so a temporary account with only its platform set
// gives a notice the same name that accountSubtitle uses.
QString platformNameOf(const QString &platform)
{
    Account account;
    account.platform = platform;
    return account.platformName();
}

} // namespace

AccountState accountStateOf(const QString &status)
{
    if (status == u"connected")
        return {u"Connected"_s, u"success"_s, u"checkmark_alt_circle_fill"_s};
    if (status == u"expiring")
        return {u"Expiring soon"_s, u"info"_s, u"exclamationmark_circle_fill"_s};
    if (status == u"reconnect_required")
        return {u"Reconnect needed"_s, u"danger"_s, u"exclamationmark_circle_fill"_s};
    // The last value is offersOptions: "disconnected" gives false, while an unknown status gets
    // the same label but true. The returns above leave it at its default, true.
    return {u"Disconnected"_s, u"neutral"_s, u"exclamationmark_circle_fill"_s, status != u"disconnected"};
}

QString accountSubtitle(const Account &account)
{
    if (!account.statusDetail.isEmpty())
        return account.statusDetail;
    QString text = account.platformName();
    if (account.tokenExpiresAt) {
        const QDateTime local = inZone(account.tokenExpiresAt->toDateTime(), QString());
        text += u" · access until "_s + formatPattern(local, DatePattern::MonthDayYear);
    }
    return text;
}

QString clientListSubtitle(int accountCount, const QString &zone)
{
    return QString::number(accountCount) + u" accounts · "_s + shortZone(zone);
}

QString queueSummary(const QStringList &times)
{
    return times.isEmpty() ? u"No queue times"_s : u"Queue: "_s + times.join(u", "_s);
}

ClientPageParts clientPagePartsFor(bool isClientLogin, bool dryRun)
{
    // The values fill ClientPageParts by position: testAccounts, logins, archive, notes. Staff on
    // a dry-run server get all four, staff elsewhere all but testAccounts, and a client's login
    // none.
    return {dryRun && !isClientLogin, !isClientLogin, !isClientLogin, !isClientLogin};
}

QString accountsFooter(bool isClientLogin, const QString &clientName)
{
    if (isClientLogin)
        return u"Instagram accounts must be Business or Creator accounts."_s;
    return u"Instagram accounts must be Business or Creator accounts, and (while the Meta app is in "
           u"development mode) added as testers. To let "_s
           + clientName + u" connect their own accounts, send them a connect link (below)."_s;
}

QString connectNotice(const QString &platform)
{
    return u"Sign in to "_s + platformNameOf(platform)
           + u" in the window that opened. The account appears here when you are done."_s;
}

QString testAccountHandle(const QString &clientName, const QString &platform, int accountCount)
{
    QString base;
    for (const QChar c : clientName.toLower()) {
        // Only ASCII letters and digits are kept, so "Café 21" on "x" with 2 accounts gives
        // "caf21_x3". A name without any leaves the handle starting at "_".
        if ((c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9'))
            base += c;
    }
    return base + u'_' + (platform == u"x" ? u"x"_s : u"ig"_s) + QString::number(accountCount + 1);
}

QString disconnectTitle(const QString &handle)
{
    return u"Disconnect @"_s + handle + u'?';
}

QStringList clientPalette()
{
    return {u"#FF3B30"_s, u"#FF9500"_s, u"#FFCC00"_s, u"#34C759"_s, u"#00C7BE"_s, u"#30B0C7"_s,
            u"#007AFF"_s, u"#5856D6"_s, u"#AF52DE"_s, u"#FF2D55"_s, u"#A2845E"_s, u"#8E8E93"_s};
}

QStringList withPostingTime(QStringList times, const QString &time)
{
    if (times.contains(time))
        return times;
    // The whole list is sorted, not just the new entry placed. Text order matches the day only
    // with two-digit hours: "9:00" would land after "17:30".
    times.append(time);
    // "HH:mm" texts sort in the order of the day.
    std::sort(times.begin(), times.end());
    return times;
}

QJsonObject clientSaveBody(const ClientDraft &draft, bool isClientLogin)
{
    QJsonObject body{
        {u"name"_s, draft.name.trimmed()},
        {u"color"_s, draft.color},
        {u"timezone"_s, draft.zone},
        {u"posting_times"_s, QJsonArray::fromStringList(draft.times)},
    };
    if (!isClientLogin)
        body.insert(u"notes"_s, draft.notes);
    return body;
}

QString clientDraftRefusal(const ClientDraft &draft)
{
    // An empty string means the draft can be saved. The trim matches the one in clientSaveBody, so
    // a name of spaces is refused, not sent empty.
    return draft.name.trimmed().isEmpty() ? u"Give the client a name."_s : QString();
}

} // namespace corvanel
