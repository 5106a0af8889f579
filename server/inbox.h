#pragma once

#include "server/http.h"
#include "server/store.h"

#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <optional>

namespace corvanel {
class Clock;
}

namespace corvanel::server {

class ActivityLog;
class EventHub;
class Router;
class Store;
class Tables;

// The inbox of the clients' Instagram accounts: comments on their published posts and direct
// messages, one thread per comment or conversation, labelled, to do or handled. Dry run: new
// comments and messages are made up here when the program asks for a check.
class InboxApi
{
public:
    InboxApi(Store &store, Tables &tables, Clock &clock, EventHub &events, ActivityLog &activity);

    void registerRoutes(Router &router);

    struct Thread
    {
        QString id;
        QString clientId;
        QString accountId;
        QString kind; // "comment" or "dm"
        QString label;
        QString status; // "open" or "handled"
        bool hidden = false;
        QString author;
        std::optional<QString> context;
        std::optional<QString> contextUrl;
        std::optional<QString> lastInboundText;
        std::optional<qint64> lastInboundAt;
        qint64 lastMessageAt = 0;
        // The account the thread arrived on.
        QString accountHandle;
        QString platform;
        QString accountStatus;
        QString inboxStatus;
    };

private:
    Reply list(Request &r);
    Reply counts(Request &r);
    Reply one(Request &r);
    Reply update(Request &r);
    Reply hide(Request &r);
    Reply reply(Request &r);
    Reply sync(Request &r);

    QList<Thread> threads(const QString &condition, const QVariantList &binds);
    // The thread named in the path; 404 when there is none (who may see it is decided at routing).
    Thread visibleThread(const Request &r);
    QJsonObject threadJson(const Thread &t) const;
    // The thread with its messages, oldest first.
    QJsonObject detailJson(const Thread &t);
    // Records the change of the thread (`before` as it was) by the caller, ends the change's
    // transaction, tells the thread's listeners and answers the thread as stored now, with its messages.
    Reply changed(const Request &r, const Thread &before, const QString &action, Store::Transaction &tx);
    // Made-up new comments and messages for the inbox accounts of one client (every client when
    // empty). Returns how many arrived.
    int bringNew(const QString &clientId);
    qint64 now() const;

    Store &m_store;
    Tables &m_tables;
    Clock &m_clock;
    EventHub &m_events;
    ActivityLog &m_activity;
};

// Storing threads, shared by the dry-run check and the demo.
struct NewThread
{
    QString clientId;
    QString accountId;
    QString kind;
    QString label;
    QString author;
    QString status = QStringLiteral("open");
    bool hidden = false;
    std::optional<QString> context{};
    std::optional<QString> contextUrl{};
};
// Stores the thread without messages; returns its id.
QString addThread(Store &store, const NewThread &thread, qint64 at);
// Adds a message and keeps the thread's newest times and last text from the person up to date.
void addMessage(Store &store, const QString &threadId, bool fromUs, const QString &author, const QString &text,
                qint64 at);

// A published post of the account that comments can be about: the start of its caption and its
// permalink. `nth` picks among the newest ones out before `before` (wrapping); none when the account
// had published nothing by then.
struct CommentedPost
{
    QString excerpt;
    QString permalink;
};
std::optional<CommentedPost> commentedPost(Tables &tables, const QString &clientId, const QString &accountId,
                                           qint64 before, int nth);

// Every label a thread can have, in the program's order, "none" last.
const QStringList &inboxLabels();

// The label a new comment or message gets from a few keywords: spam first (follower sales,
// giveaways, "link in bio"), then complaints, then leads (prices, bookings, partnerships), then any
// question, then praise; "none" when nothing matches.
QString labelFor(const QString &text);

// Adds the demo workspace's inbox: some sixty comments and conversations over the clients'
// Instagram accounts, with every label, a few handled and hidden ones, and one account whose inbox
// needs permission. Called by the demo seeding inside its transaction.
void seedInboxDemo(Store &store, Tables &tables, qint64 now);

} // namespace corvanel::server
