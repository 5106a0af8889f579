#pragma once

#include "data/models.h"

#include <QAbstractListModel>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

namespace corvanel {

// The lists screens show, in the order they show them.

// All clients, sorted by name in plain code-unit order (archived ones included).
QList<Client> sortedByName(QList<Client> clients);
// The clients that are not archived, in the same order.
QList<Client> activeOnly(const QList<Client> &clients);
// The accounts of one client, sorted by the platform followed by the handle, so Instagram accounts come
// before X accounts and each platform's accounts by handle.
QList<Account> accountsOf(const QList<Account> &accounts, const QString &clientId);

// One client as the views read it; `valid` is false for "no client".
struct ClientView
{
    Q_GADGET
    Q_PROPERTY(bool valid MEMBER valid)
    Q_PROPERTY(QString id MEMBER id)
    Q_PROPERTY(QString name MEMBER name)
    Q_PROPERTY(QString color MEMBER color)
    Q_PROPERTY(QString timezone MEMBER timezone)
    Q_PROPERTY(QStringList postingTimes MEMBER postingTimes)
    Q_PROPERTY(QString avatarUrl MEMBER avatarUrl)
    Q_PROPERTY(QString notes MEMBER notes)
    Q_PROPERTY(bool archived MEMBER archived)
    Q_PROPERTY(QString initials MEMBER initials)

public:
    static ClientView of(const std::optional<Client> &client);

    bool valid = false;
    QString id{};
    QString name{};
    QString color{};
    QString timezone{};
    QStringList postingTimes{};
    QString avatarUrl{};
    QString notes{};
    bool archived = false;
    QString initials{};

    friend bool operator==(const ClientView &, const ClientView &) = default;
};

// One account as the views read it; `valid` is false for "no account".
struct AccountView
{
    Q_GADGET
    Q_PROPERTY(bool valid MEMBER valid)
    Q_PROPERTY(QString id MEMBER id)
    Q_PROPERTY(QString clientId MEMBER clientId)
    Q_PROPERTY(QString platform MEMBER platform)
    Q_PROPERTY(QString platformName MEMBER platformName)
    Q_PROPERTY(QString handle MEMBER handle)
    Q_PROPERTY(QString displayName MEMBER displayName)
    Q_PROPERTY(QString status MEMBER status)
    Q_PROPERTY(QString statusDetail MEMBER statusDetail)
    Q_PROPERTY(QString avatarUrl MEMBER avatarUrl)
    Q_PROPERTY(QString inboxStatus MEMBER inboxStatus)
    Q_PROPERTY(QString inboxDetail MEMBER inboxDetail)

public:
    static AccountView of(const std::optional<Account> &account);

    bool valid = false;
    QString id{};
    QString clientId{};
    QString platform{};
    QString platformName{};
    QString handle{};
    QString displayName{};
    QString status{};
    QString statusDetail{};
    QString avatarUrl{};
    QString inboxStatus{};
    QString inboxDetail{};

    friend bool operator==(const AccountView &, const AccountView &) = default;
};

// A list model of records keyed by `id`. A new list is applied row by row (removals, moves, inserts
// and changed rows), never as a reset, so views keep their scroll position and selection.
class RecordListModel : public QAbstractListModel
{
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    virtual int count() const = 0;
    // The row of the record with this id, or -1.
    Q_INVOKABLE int indexOfId(const QString &id) const;

Q_SIGNALS:
    void countChanged();

protected:
    virtual QString idAt(int row) const = 0;

    template <typename T> void applyRows(QList<T> &rows, const QList<T> &given);
};

class ClientListModel : public RecordListModel
{
    Q_OBJECT

public:
    enum Role
    {
        IdRole = Qt::UserRole + 1,
        NameRole,
        ColorRole,
        TimezoneRole,
        PostingTimesRole,
        AvatarUrlRole,
        NotesRole,
        ArchivedRole,
        InitialsRole,
    };

    using RecordListModel::RecordListModel;

    void setClients(const QList<Client> &clients) { applyRows(m_rows, clients); }
    const QList<Client> &clients() const { return m_rows; }
    Q_INVOKABLE corvanel::ClientView get(int row) const;

    int count() const override { return int(m_rows.size()); }
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

protected:
    QString idAt(int row) const override { return m_rows.at(row).id; }

private:
    QList<Client> m_rows;
};

class AccountListModel : public RecordListModel
{
    Q_OBJECT

public:
    enum Role
    {
        IdRole = Qt::UserRole + 1,
        ClientIdRole,
        PlatformRole,
        PlatformNameRole,
        HandleRole,
        DisplayNameRole,
        StatusRole,
        StatusDetailRole,
        AvatarUrlRole,
        InboxStatusRole,
        InboxDetailRole,
    };

    using RecordListModel::RecordListModel;

    void setAccounts(const QList<Account> &accounts) { applyRows(m_rows, accounts); }
    const QList<Account> &accounts() const { return m_rows; }
    Q_INVOKABLE corvanel::AccountView get(int row) const;

    int count() const override { return int(m_rows.size()); }
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

protected:
    QString idAt(int row) const override { return m_rows.at(row).id; }

private:
    QList<Account> m_rows;
};

class PostListModel : public RecordListModel
{
    Q_OBJECT

public:
    enum Role
    {
        IdRole = Qt::UserRole + 1,
        ClientIdRole,
        StatusRole,
        CaptionRole,
        ScheduledAtRole,
        SortAtRole,
        PendingRole,
        // The whole Post, for the view models that build rows from it.
        RecordRole,
    };

    using RecordListModel::RecordListModel;

    void setPosts(const QList<Post> &posts) { applyRows(m_rows, posts); }
    const QList<Post> &posts() const { return m_rows; }

    int count() const override { return int(m_rows.size()); }
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

protected:
    QString idAt(int row) const override { return m_rows.at(row).id; }

private:
    QList<Post> m_rows;
};

template <typename T> void RecordListModel::applyRows(QList<T> &rows, const QList<T> &given)
{
    const qsizetype before = rows.size();
    // Ids are the rows' identity: a repeated id keeps its first row.
    QList<T> next;
    next.reserve(given.size());
    QSet<QString> wanted;
    for (const T &record : given) {
        if (!wanted.contains(record.id)) {
            wanted.insert(record.id);
            next.append(record);
        }
    }

    // Rows that go, bottom up, a run at a time.
    for (qsizetype i = rows.size() - 1; i >= 0; --i) {
        if (wanted.contains(rows.at(i).id))
            continue;
        const qsizetype last = i;
        while (i > 0 && !wanted.contains(rows.at(i - 1).id))
            --i;
        beginRemoveRows(QModelIndex(), int(i), int(last));
        rows.remove(i, last - i + 1);
        endRemoveRows();
    }

    QSet<QString> present;
    for (const T &record : rows)
        present.insert(record.id);

    // Every remaining row is also in `next`; walk `next` and make each position match.
    for (qsizetype i = 0; i < next.size(); ++i) {
        const T &want = next.at(i);
        if (!present.contains(want.id)) {
            qsizetype end = i + 1;
            while (end < next.size() && !present.contains(next.at(end).id))
                ++end;
            beginInsertRows(QModelIndex(), int(i), int(end - 1));
            for (qsizetype k = i; k < end; ++k) {
                rows.insert(k, next.at(k));
                present.insert(next.at(k).id);
            }
            endInsertRows();
            i = end - 1;
            continue;
        }
        if (rows.at(i).id != want.id) {
            qsizetype from = i + 1;
            while (rows.at(from).id != want.id)
                ++from;
            beginMoveRows(QModelIndex(), int(from), int(from), QModelIndex(), int(i));
            rows.move(from, i);
            endMoveRows();
        }
        if (!(rows.at(i) == want)) {
            rows[i] = want;
            Q_EMIT dataChanged(index(int(i)), index(int(i)));
        }
    }
    if (rows.size() != before)
        Q_EMIT countChanged();
}

} // namespace corvanel
