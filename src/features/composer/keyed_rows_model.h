#pragma once

#include "state/keyed_list_model.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

namespace corvanel {

// A list model of small rows (maps of role name to value), each identified by its "key" value.
class KeyedRowsModel : public corvanel::KeyedListModel
{
    Q_OBJECT
    // The composer's lists are of this type; QML reads them but never makes one.
    QML_ANONYMOUS

public:
    // `roles` are the names the delegates read; "key" is always among them.
    explicit KeyedRowsModel(const QList<QByteArray> &roles, QObject *parent = nullptr);

    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    int count() const override { return int(m_rows.size()); }
    const QList<QVariantMap> &rows() const { return m_rows; }
    // The row at `row` as a map; empty outside the list.
    Q_INVOKABLE QVariantMap get(int row) const;

    // Makes the model hold `rows`. Rows whose key repeats an earlier row's are dropped.
    void setRows(const QList<QVariantMap> &rows);

protected:
    QString keyAt(int row) const override;

private:
    QHash<int, QByteArray> m_roleNames;
    QList<QByteArray> m_roles;
    QList<QVariantMap> m_rows;
};

} // namespace corvanel
