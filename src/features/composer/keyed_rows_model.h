#pragma once

#include "state/keyed_list_model.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMetaObject>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace corvanel {

// A list model of small typed rows: gadgets of one type with a `key` property that identifies the
// row. Each property is a role of its own name, which delegates read as typed required properties.
class KeyedRowsModel : public corvanel::KeyedListModel
{
    Q_OBJECT
    // The composer's lists are of this type; QML reads them but never makes one.
    QML_ANONYMOUS

public:
    // A model of rows of the gadget type `Row`.
    template <typename Row> static std::unique_ptr<KeyedRowsModel> of()
    {
        return std::unique_ptr<KeyedRowsModel>(new KeyedRowsModel(Row::staticMetaObject));
    }

    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    int count() const override { return int(m_rows.size()); }
    // The row at `row` for QML, whose properties it reads; nothing outside the list.
    Q_INVOKABLE QVariant get(int row) const { return row >= 0 && row < count() ? m_rows.at(row) : QVariant(); }

    // The row at `row`, which must be in the list.
    template <typename Row> Row at(int row) const
    {
        Q_ASSERT(&Row::staticMetaObject == &m_type);
        return m_rows.at(row).value<Row>();
    }
    template <typename Row> QList<Row> rows() const
    {
        QList<Row> rows;
        for (int i = 0; i < count(); ++i)
            rows.append(at<Row>(i));
        return rows;
    }

    // Makes the model hold `rows`. Rows whose key repeats an earlier row's are dropped.
    template <typename Row> void setRows(const QList<Row> &rows)
    {
        Q_ASSERT(&Row::staticMetaObject == &m_type);
        QList<QVariant> values;
        values.reserve(rows.size());
        for (const Row &row : rows)
            values.append(QVariant::fromValue(row));
        setValues(values);
    }

protected:
    QString keyAt(int row) const override;

private:
    explicit KeyedRowsModel(const QMetaObject &type);

    QString keyOf(const QVariant &row) const;
    void setValues(const QList<QVariant> &rows);

    const QMetaObject &m_type;
    QList<QVariant> m_rows;
};

} // namespace corvanel
