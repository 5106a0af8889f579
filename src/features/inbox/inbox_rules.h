#pragma once

#include "core/text_count.h"
#include "data/models.h"

#include <QColor>
#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace corvanel {

// One conversation of the inbox as the server sent it, read through getters. Missing or null texts
// read as empty, an empty author as "someone".
class InboxThread
{
    Q_GADGET
    QML_VALUE_TYPE(inboxThread)
    Q_PROPERTY(QString id MEMBER id CONSTANT)
    Q_PROPERTY(QString clientId READ clientId CONSTANT)
    Q_PROPERTY(QString platform READ platform CONSTANT)
    Q_PROPERTY(QString status READ status CONSTANT)
    Q_PROPERTY(bool hidden READ hidden CONSTANT)
    Q_PROPERTY(QString accountHandle READ accountHandle CONSTANT)
    Q_PROPERTY(QString kind READ kind CONSTANT)
    Q_PROPERTY(QString label READ label CONSTANT)
    Q_PROPERTY(QString text READ text CONSTANT)
    Q_PROPERTY(QDateTime at READ at CONSTANT)
    Q_PROPERTY(QString author READ author CONSTANT)
    Q_PROPERTY(QString contextUrl READ contextUrl CONSTANT)
    Q_PROPERTY(QString context READ context CONSTANT)
    Q_PROPERTY(bool isDm READ isDm CONSTANT)
    Q_PROPERTY(QString initial READ initial CONSTANT)

public:
    InboxThread() = default;
    explicit InboxThread(QJsonObject json);

    const QJsonObject &json() const { return m_json; }

    // Kept apart from the object: lists key their rows by it.
    QString id{};

    QString clientId() const { return textOf(u"client_id"); }
    QString platform() const { return textOf(u"platform"); }
    QString status() const { return textOf(u"status"); }
    bool hidden() const;
    QString accountHandle() const { return textOf(u"account_handle"); }
    QString kind() const { return textOf(u"kind"); }
    QString label() const { return textOf(u"label"); }
    QString text() const { return textOf(u"last_inbound_text"); }
    // The last message's time in the machine's zone; not valid when the server sent none.
    QDateTime at() const;
    QString author() const;
    QString contextUrl() const { return textOf(u"context_url"); }
    QString context() const { return textOf(u"context"); }
    bool isDm() const { return kind() == u"dm"; }
    // The author's first character upper-cased.
    QString initial() const;

    friend bool operator==(const InboxThread &, const InboxThread &) = default;

private:
    QString textOf(QStringView key) const;

    QJsonObject m_json;
};

// The five labels in the order they are offered; "none" is the sixth value a thread may carry.
const QStringList &inboxLabels();
// "Complaint", "Lead"…; "No label" for anything else, "none" included.
QString labelName(const QString &label);
// A label's pill colours: the bright colour faint behind, the bright (dark mode) or deep (light mode)
// colour in front. Unknown labels take spam's.
struct LabelColors
{
    QColor background;
    QColor foreground;
};
LabelColors labelColors(const QString &label, bool dark);
// The labels a list asks for: "all" leaves spam out.
QStringList labelsOfQuery(const QString &label);

// A row's time in the machine's local time: "now" within a minute (or in the future), the time on the
// same day, the weekday within the week, and the day and month before.
QString inboxWhen(const QDateTime &at, const QDateTime &now);

// A filter pill: "All" or the label's name, then the count when there is one other than 0.
QString filterPillText(const QString &key, std::optional<int> count);
// Read aloud without the number in the text, but with ", 3 to do" whenever a count is given.
QString filterPillAccessibleName(const QString &key, std::optional<int> count);

// The inbox accounts: Instagram accounts not disconnected, of the client (of all when none).
QList<Account> inboxAccounts(const QList<Account> &accounts, const std::optional<QString> &clientId);
// The banner an inbox account raises, when its inbox needs attention.
std::optional<QString> bannerText(const Account &account);

// What the empty list says.
struct InboxEmpty
{
    QString title;
    QString message;
    // "Check now" is offered.
    bool checkNow = false;
};
InboxEmpty inboxEmpty(const QString &status, bool hasInboxAccounts);

// What "Check now" reports.
QString checkNotice(int fresh);

// How a row is read aloud.
QString threadAccessibleName(const InboxThread &thread, const QString &when);
// The row's line under the text: "DM to @shop · Bloom · hidden".
QString threadMeta(const InboxThread &thread, const QString &clientName);

// The thread `step` places from `id` in the list on show (`shown`), for stepping through it from the
// conversation sheet. A thread no longer listed (just handled, say) is found in the order seen
// before (`seen`), and its neighbours are the listed threads around where it stood. None past
// either end.
std::optional<QString> neighbourOf(const QStringList &shown, const QStringList &seen, const QString &id, int step);

// The longest reply a conversation takes, in characters as a person sees them.
int replyLimit(bool isDm);
// The text cut to the first `limit` characters as a person sees them.
QString fitToLimit(const QString &text, int limit);

} // namespace corvanel
