#pragma once

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariant>
#include <QVariantList>

#include <optional>

namespace corvanel::server {

// The server's own SQLite database under the data folder, on one connection of its own. Every
// statement is prepared with bound values; a failing statement is a server fault (500).
class Store
{
public:
    explicit Store(const QString &dataDir);
    ~Store();
    Store(const Store &) = delete;
    Store &operator=(const Store &) = delete;

    // Opens (and on first use creates) the database. False with a reason when it cannot.
    bool open(QString *error);

    QSqlQuery exec(const QString &sql, const QVariantList &binds = {});
    // The first column of the first row, or an invalid value when there is no row.
    QVariant scalar(const QString &sql, const QVariantList &binds = {});

    QString dataDir() const { return m_dataDir; }
    QString mediaDir() const;

    // Groups statements into one transaction; rolled back unless commit() is reached. A transaction
    // opened inside another joins it: the outer one decides.
    class Transaction
    {
    public:
        explicit Transaction(Store &store);
        ~Transaction();
        void commit();

    private:
        Store &m_store;
        bool m_outer = false;
        bool m_done = false;
    };

private:
    bool migrate(QString *error);

    QString m_dataDir;
    QString m_connectionName;
    QSqlDatabase m_db;
    int m_transactionDepth = 0;
};

// Binds an optional value: none becomes SQL NULL.
template <typename T> QVariant nullable(const std::optional<T> &v)
{
    return v ? QVariant::fromValue(*v) : QVariant();
}

} // namespace corvanel::server
