#pragma once

#include "data/models.h"
#include "state/keyed_list_model.h"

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

// The post fields the lists show, as the views read them.
struct PostListRow
{
    Q_GADGET
    Q_PROPERTY(QString id MEMBER id)
    Q_PROPERTY(QString clientId MEMBER clientId)
    Q_PROPERTY(QString status MEMBER status)
    Q_PROPERTY(QString caption MEMBER caption)
    Q_PROPERTY(QDateTime scheduledAt MEMBER scheduledAt)
    Q_PROPERTY(QDateTime sortAt MEMBER sortAt)
    Q_PROPERTY(bool pending MEMBER pending)
    // The whole Post, for the view models that build rows from it.
    Q_PROPERTY(corvanel::Post record MEMBER record)

public:
    static PostListRow of(const Post &post);

    QString id{};
    QString clientId{};
    QString status{};
    QString caption{};
    QDateTime scheduledAt{};
    QDateTime sortAt{};
    bool pending = false;
    Post record{};
};

// A list model of records keyed by `id`, whose roles are the properties of the record's view (a
// gadget made by `View::of`). A new list is applied row by row; a changed row reports the roles
// whose values changed.
//
// A template has no meta-object of its own, so a subclass names `KeyedListModel` as its base to moc
// (`Q_MOC_RUN`): the QML type tools follow that name, and the meta-object is the same either way.
template <typename Record, typename View> class RecordList : public KeyedListModel
{
public:
    using KeyedListModel::KeyedListModel;

    const QList<Record> &records() const { return m_rows; }
    void setRecords(const QList<Record> &records)
    {
        applyRows(
            m_rows, records, [](const Record &r) { return r.id; },
            [](const Record &before, const Record &after) {
                if (before == after)
                    return QList<int>();
                const View was = View::of(before);
                const View is = View::of(after);
                return gadget_roles::changed(View::staticMetaObject, &was, &is);
            });
    }

    int count() const override { return int(m_rows.size()); }
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
            return {};
        const View view = View::of(m_rows.at(index.row()));
        return gadget_roles::read(View::staticMetaObject, &view, role);
    }
    QHash<int, QByteArray> roleNames() const override { return gadget_roles::names(View::staticMetaObject); }

    // The view of the record at `row`; an invalid one outside the list.
    View viewAt(int row) const { return row < 0 || row >= m_rows.size() ? View() : View::of(m_rows.at(row)); }

protected:
    QString keyAt(int row) const override { return m_rows.at(row).id; }

private:
    QList<Record> m_rows;
};

#ifdef Q_MOC_RUN
class ClientListModel : public corvanel::KeyedListModel
#else
class ClientListModel : public RecordList<Client, ClientView>
#endif
{
    Q_OBJECT

public:
    using RecordList::RecordList;

    void setClients(const QList<Client> &clients) { setRecords(clients); }
    const QList<Client> &clients() const { return records(); }
    Q_INVOKABLE corvanel::ClientView get(int row) const { return viewAt(row); }
};

#ifdef Q_MOC_RUN
class AccountListModel : public corvanel::KeyedListModel
#else
class AccountListModel : public RecordList<Account, AccountView>
#endif
{
    Q_OBJECT

public:
    using RecordList::RecordList;

    void setAccounts(const QList<Account> &accounts) { setRecords(accounts); }
    const QList<Account> &accounts() const { return records(); }
    Q_INVOKABLE corvanel::AccountView get(int row) const { return viewAt(row); }
};

#ifdef Q_MOC_RUN
class PostRecordsModel : public corvanel::KeyedListModel
#else
class PostRecordsModel : public RecordList<Post, PostListRow>
#endif
{
    Q_OBJECT

public:
    using RecordList::RecordList;

    void setPosts(const QList<Post> &posts) { setRecords(posts); }
    const QList<Post> &posts() const { return records(); }
};

} // namespace corvanel
