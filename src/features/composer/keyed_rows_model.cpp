/*
 * Serves rows of a gadget type chosen at run time, taking role names and values from the type's
 * properties and telling rows apart by their "key" property.
 */
#include "features/composer/keyed_rows_model.h"

#include <QMetaProperty>

namespace corvanel {

KeyedRowsModel::KeyedRowsModel(const QMetaObject &type) : m_type(type)
{
    // keyOf looks this property up without checking the index, so debug builds stop here for a
    // type that lacks it.
    Q_ASSERT(type.indexOfProperty("key") >= 0);
}

QVariant KeyedRowsModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    return gadget_roles::read(m_type, m_rows.at(index.row()).constData(), role);
}

QHash<int, QByteArray> KeyedRowsModel::roleNames() const
{
    return gadget_roles::names(m_type);
}

QString KeyedRowsModel::keyOf(const QVariant &row) const
{
    // The key is compared as text, so a numeric key 7 identifies its row as "7".
    return m_type.property(m_type.indexOfProperty("key")).readOnGadget(row.constData()).toString();
}

QString KeyedRowsModel::keyAt(int row) const
{
    return keyOf(m_rows.at(row));
}

void KeyedRowsModel::setValues(const QList<QVariant> &given)
{
    applyRows(
        m_rows, given, [this](const QVariant &row) { return keyOf(row); },
        [this](const QVariant &before, const QVariant &after) {
            return gadget_roles::changed(m_type, before.constData(), after.constData());
        });
}

} // namespace corvanel
