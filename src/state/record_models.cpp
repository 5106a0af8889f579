/*
 * Prepares records for the views: the list functions return new lists in display order, and each
 * `of` flattens one record into a gadget whose fields the views can bind to. Absent values become
 * plain defaults here, so the views never handle an optional.
 */
#include "state/record_models.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace corvanel {

// Sorts its own by-value copy, so the caller's list keeps its order. Clients with equal names stay
// in the order they came in.
QList<Client> sortedByName(QList<Client> clients)
{
    // QString's operator< compares UTF-16 code units, without locale or case folding.
    std::stable_sort(clients.begin(), clients.end(),
                     [](const Client &a, const Client &b) { return a.name < b.name; });
    return clients;
}

QList<Client> activeOnly(const QList<Client> &clients)
{
    QList<Client> active;
    std::copy_if(clients.cbegin(), clients.cend(), std::back_inserter(active),
                 [](const Client &c) { return !c.archived; });
    return active;
}

QList<Account> accountsOf(const QList<Account> &accounts, const QString &clientId)
{
    QList<Account> mine;
    std::copy_if(accounts.cbegin(), accounts.cend(), std::back_inserter(mine),
                 [&clientId](const Account &a) { return a.clientId == clientId; });
    std::stable_sort(mine.begin(), mine.end(), [](const Account &a, const Account &b) {
        // The two texts are joined without a separator and compared as one, so "instagram" + "zoe"
        // comes before "x" + "amy".
        return a.platform + a.handle < b.platform + b.handle;
    });
    return mine;
}

ClientView ClientView::of(const std::optional<Client> &client)
{
    ClientView view;
    if (!client)
        return view;
    // Set only when there is a client, so every "no client" view equals a default one. A field
    // added to the view must be filled below too, or it keeps its default.
    view.valid = true;
    view.id = client->id;
    view.name = client->name;
    view.color = client->color;
    view.timezone = client->timezone;
    view.postingTimes = client->postingTimes;
    view.avatarUrl = client->avatarUrl.value_or(QString());
    view.notes = client->notes;
    view.archived = client->archived;
    view.initials = client->initials();
    return view;
}

AccountView AccountView::of(const std::optional<Account> &account)
{
    AccountView view;
    if (!account)
        return view;
    view.valid = true;
    view.id = account->id;
    view.clientId = account->clientId;
    view.platform = account->platform;
    view.platformName = account->platformName();
    view.handle = account->handle;
    view.displayName = account->displayName;
    view.status = account->status;
    view.statusDetail = account->statusDetail;
    // A missing avatar and an empty one look the same to the views.
    view.avatarUrl = account->avatarUrl.value_or(QString());
    view.inboxStatus = account->inboxStatus;
    view.inboxDetail = account->inboxDetail;
    return view;
}

PostListRow PostListRow::of(const Post &post)
{
    // A post without a schedule gets an invalid `scheduledAt`, while `sortAt` is filled separately
    // from the post's own sort time.
    return PostListRow{
        .id = post.id,
        .clientId = post.clientId,
        .status = post.status,
        .caption = post.caption,
        .scheduledAt = post.scheduledAt ? post.scheduledAt->toDateTime() : QDateTime(),
        .sortAt = post.sortAt().toDateTime(),
        .pending = post.pending,
        .record = post,
    };
}

} // namespace corvanel
