#include "state/record_models.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace corvanel {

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
        return a.platform + a.handle < b.platform + b.handle;
    });
    return mine;
}

ClientView ClientView::of(const std::optional<Client> &client)
{
    ClientView view;
    if (!client)
        return view;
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
    view.avatarUrl = account->avatarUrl.value_or(QString());
    view.inboxStatus = account->inboxStatus;
    view.inboxDetail = account->inboxDetail;
    return view;
}

int RecordListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : count();
}

int RecordListModel::indexOfId(const QString &id) const
{
    for (int row = 0; row < count(); ++row) {
        if (idAt(row) == id)
            return row;
    }
    return -1;
}

ClientView ClientListModel::get(int row) const
{
    if (row < 0 || row >= m_rows.size())
        return {};
    return ClientView::of(m_rows.at(row));
}

QVariant ClientListModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Client &c = m_rows.at(index.row());
    switch (role) {
    case IdRole:
        return c.id;
    case NameRole:
    case Qt::DisplayRole:
        return c.name;
    case ColorRole:
        return c.color;
    case TimezoneRole:
        return c.timezone;
    case PostingTimesRole:
        return c.postingTimes;
    case AvatarUrlRole:
        return c.avatarUrl.value_or(QString());
    case NotesRole:
        return c.notes;
    case ArchivedRole:
        return c.archived;
    case InitialsRole:
        return c.initials();
    default:
        return {};
    }
}

QHash<int, QByteArray> ClientListModel::roleNames() const
{
    return {{IdRole, "id"},
            {NameRole, "name"},
            {ColorRole, "color"},
            {TimezoneRole, "timezone"},
            {PostingTimesRole, "postingTimes"},
            {AvatarUrlRole, "avatarUrl"},
            {NotesRole, "notes"},
            {ArchivedRole, "archived"},
            {InitialsRole, "initials"}};
}

AccountView AccountListModel::get(int row) const
{
    if (row < 0 || row >= m_rows.size())
        return {};
    return AccountView::of(m_rows.at(row));
}

QVariant AccountListModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Account &a = m_rows.at(index.row());
    switch (role) {
    case IdRole:
        return a.id;
    case ClientIdRole:
        return a.clientId;
    case PlatformRole:
        return a.platform;
    case PlatformNameRole:
        return a.platformName();
    case HandleRole:
    case Qt::DisplayRole:
        return a.handle;
    case DisplayNameRole:
        return a.displayName;
    case StatusRole:
        return a.status;
    case StatusDetailRole:
        return a.statusDetail;
    case AvatarUrlRole:
        return a.avatarUrl.value_or(QString());
    case InboxStatusRole:
        return a.inboxStatus;
    case InboxDetailRole:
        return a.inboxDetail;
    default:
        return {};
    }
}

QHash<int, QByteArray> AccountListModel::roleNames() const
{
    return {{IdRole, "id"},
            {ClientIdRole, "clientId"},
            {PlatformRole, "platform"},
            {PlatformNameRole, "platformName"},
            {HandleRole, "handle"},
            {DisplayNameRole, "displayName"},
            {StatusRole, "status"},
            {StatusDetailRole, "statusDetail"},
            {AvatarUrlRole, "avatarUrl"},
            {InboxStatusRole, "inboxStatus"},
            {InboxDetailRole, "inboxDetail"}};
}

QVariant PostListModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Post &p = m_rows.at(index.row());
    switch (role) {
    case IdRole:
        return p.id;
    case ClientIdRole:
        return p.clientId;
    case StatusRole:
        return p.status;
    case CaptionRole:
    case Qt::DisplayRole:
        return p.caption;
    case ScheduledAtRole:
        return p.scheduledAt ? p.scheduledAt->toDateTime() : QDateTime();
    case SortAtRole:
        return p.sortAt().toDateTime();
    case PendingRole:
        return p.pending;
    case RecordRole:
        return QVariant::fromValue(p);
    default:
        return {};
    }
}

QHash<int, QByteArray> PostListModel::roleNames() const
{
    return {{IdRole, "id"},
            {ClientIdRole, "clientId"},
            {StatusRole, "status"},
            {CaptionRole, "caption"},
            {ScheduledAtRole, "scheduledAt"},
            {SortAtRole, "sortAt"},
            {PendingRole, "pending"},
            {RecordRole, "record"}};
}

} // namespace corvanel
