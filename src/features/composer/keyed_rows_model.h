#pragma once

#include <QAbstractListModel>
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QVariantMap>

namespace corvanel {

// A list model of small rows (maps of role name to value), each identified by its "key" value. A new
// list is applied row by row (removals, moves, inserts and changed values), never as a reset, so a
// text field inside a delegate keeps its focus and cursor while the row around it changes.
class KeyedRowsModel : public QAbstractListModel
{
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    // `roles` are the names the delegates read; "key" is always among them.
    explicit KeyedRowsModel(const QList<QByteArray> &roles, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    int count() const { return int(m_rows.size()); }
    const QList<QVariantMap> &rows() const { return m_rows; }
    // The row at `row` as a map; empty outside the list.
    Q_INVOKABLE QVariantMap get(int row) const;

    // Makes the model hold `rows`. Rows whose key repeats an earlier row's are dropped.
    void setRows(const QList<QVariantMap> &rows);

Q_SIGNALS:
    void countChanged();

private:
    QHash<int, QByteArray> m_roleNames;
    QList<QByteArray> m_roles;
    QList<QVariantMap> m_rows;
};

} // namespace corvanel
