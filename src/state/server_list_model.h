#pragma once

#include "core/debug_console.h"
#include "core/latest_call.h"
#include "data/api/api_client.h"
#include "state/keyed_list_model.h"

#include <QList>
#include <QString>

#include <optional>
#include <type_traits>

#include <qcoro/qcorotask.h>

namespace corvanel {

// One page of a server-only list: its rows and the cursor of the page after it (empty: the last).
template <typename Row> struct ServerPage
{
    QList<Row> rows{};
    QString next{};
};

// A list that lives only on the server (the media library, the inbox, the activity log, sessions,
// costs, logins, links…): it is read page by page and never cached. It knows whether the first page
// is on its way, the message of a failed read, whether there is a next page, and which read may land:
// only the latest one, and only while the model exists.
class ServerListModel : public corvanel::KeyedListModel
{
    Q_OBJECT
    // The first page is on its way and nothing has been read since the last reload.
    Q_PROPERTY(bool loading READ loading NOTIFY stateChanged)
    // A next page is on its way.
    Q_PROPERTY(bool loadingMore READ loadingMore NOTIFY stateChanged)
    // The message of the last failed read; empty otherwise.
    Q_PROPERTY(QString error READ error NOTIFY stateChanged)
    // Read, without error, and with nothing in it.
    Q_PROPERTY(bool empty READ empty NOTIFY stateChanged)
    // The server has a page after the ones read.
    Q_PROPERTY(bool hasMore READ hasMore NOTIFY stateChanged)

public:
    using KeyedListModel::KeyedListModel;

    bool loading() const { return !m_read && m_error.isEmpty(); }
    bool loadingMore() const { return m_reading == Reading::More; }
    const QString &error() const { return m_error; }
    bool empty() const { return m_read && m_error.isEmpty() && count() == 0; }
    bool hasMore() const { return m_read && !m_next.isEmpty(); }

    // Forgets the rows and the error and reads the first page (placeholders meanwhile).
    Q_INVOKABLE void reload();
    // Reads the first page again while the rows stay on show; the answer replaces them row by row.
    // Used after a change to the list, so that it is read anew.
    Q_INVOKABLE void invalidate();
    // Reads the next page, when there is one and no read is on its way.
    Q_INVOKABLE void more();

Q_SIGNALS:
    void stateChanged();

protected:
    enum class Reading { None, First, More };

    // Whether the list can be read at all (a library without a client cannot).
    virtual bool canRead() const { return true; }
    // Starts reading the page at `cursor` (empty: the first); the answer may land only while
    // `ticket` is the latest.
    virtual void read(QString cursor, Reading reading, LatestCall::Ticket ticket) = 0;
    virtual void clearRows() = 0;

    // The answer of a read, handed back by the typed list once its ticket still holds.
    void landed(QString next);
    void failed(Reading reading, QString message);

private:
    void start(Reading reading, const QString &cursor);
    void forgetRows();

    LatestCall m_latest;
    Reading m_reading = Reading::None;
    bool m_read = false;
    QString m_error;
    QString m_next;
};

// A server-only list of typed rows. A subclass names the read (`fetchPage`) and how a row is keyed;
// rows that are gadgets get one role per property, which a delegate reads as typed required
// properties. A template has no meta-object of its own, so a subclass names `ServerListModel` as its
// base to moc, for the QML type tools to follow:
//
//     #ifdef Q_MOC_RUN
//     class InboxModel : public corvanel::ServerListModel
//     #else
//     class InboxModel : public corvanel::ServerList<InboxThread>
//     #endif
template <typename Row> class ServerList : public ServerListModel
{
public:
    using ServerListModel::ServerListModel;
    using Page = ServerPage<Row>;

    const QList<Row> &rows() const { return m_rows; }
    int count() const override { return int(m_rows.size()); }

    QVariant data(const QModelIndex &index, int role) const override
    {
        if constexpr (isGadget) {
            if (checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
                return gadget_roles::read(Row::staticMetaObject, &m_rows.at(index.row()), role);
        }
        return {};
    }
    QHash<int, QByteArray> roleNames() const override
    {
        if constexpr (isGadget)
            return gadget_roles::names(Row::staticMetaObject);
        return {};
    }

protected:
    static constexpr bool isGadget = requires { Row::staticMetaObject; };

    // Reads one page. It takes what it needs from the model before its first wait and never touches
    // the model after it: the answer is handed here, and dropped when it is not the latest.
    virtual QCoro::Task<Page> fetchPage(QString cursor) = 0;
    virtual QString keyOf(const Row &row) const
    {
        if constexpr (std::is_convertible_v<decltype(row.id), QString>)
            return row.id;
        else
            return QString::number(row.id);
    }
    // The roles that differ between two rows with the same key.
    virtual QList<int> changedRoles(const Row &before, const Row &after) const
    {
        if constexpr (isGadget)
            return gadget_roles::changed(Row::staticMetaObject, &before, &after);
        else
            return before == after ? QList<int>() : roleNames().keys();
    }

    // Puts rows before the ones read (newer ones that arrived while the list is shown); the cursor
    // and the pages read stay as they are.
    void prepend(const QList<Row> &rows)
    {
        applyRows(
            m_rows, rows + m_rows, [this](const Row &row) { return keyOf(row); },
            [this](const Row &before, const Row &after) { return changedRoles(before, after); });
    }

    QString keyAt(int row) const override { return keyOf(m_rows.at(row)); }
    void clearRows() override { m_rows.clear(); }

private:
    void read(QString cursor, Reading reading, LatestCall::Ticket ticket) override
    {
        runDetached(land(fetchPage(std::move(cursor)), reading, ticket));
    }

    QCoro::Task<> land(QCoro::Task<Page> fetching, Reading reading, LatestCall::Ticket ticket)
    {
        std::optional<Page> page;
        QString error;
        try {
            page = co_await std::move(fetching);
        } catch (const ApiException &e) {
            error = e.message();
        }
        if (!ticket)
            co_return;
        if (!page) {
            failed(reading, error);
            co_return;
        }
        QList<Row> next = reading == Reading::More ? m_rows + page->rows : page->rows;
        applyRows(
            m_rows, next, [this](const Row &row) { return keyOf(row); },
            [this](const Row &before, const Row &after) { return changedRoles(before, after); });
        landed(page->next);
    }

    QList<Row> m_rows;
};

} // namespace corvanel
