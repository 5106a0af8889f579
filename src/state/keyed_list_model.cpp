/*
 * Finds rows by key and exposes the properties of a gadget as model roles through its meta-object.
 * The three role functions share one numbering, so the roles that changed reports are those that
 * read accepts.
 */
#include "state/keyed_list_model.h"

#include <QMetaProperty>

namespace corvanel {

int KeyedListModel::rowCount(const QModelIndex &parent) const
{
    // The list is flat: a valid parent is itself a row, and rows have no children.
    return parent.isValid() ? 0 : count();
}

int KeyedListModel::indexOfKey(const QString &key) const
{
    for (int row = 0; row < count(); ++row) {
        if (keyAt(row) == key)
            return row;
    }
    return -1;
}

namespace gadget_roles {

namespace {

// Role numbers follow the property order, after the roles Qt keeps for itself.
int roleOf(int property)
{
    return Qt::UserRole + 1 + property;
}

} // namespace

QHash<int, QByteArray> names(const QMetaObject &type)
{
    QHash<int, QByteArray> roles;
    for (int i = type.propertyOffset(); i < type.propertyCount(); ++i)
        roles.insert(roleOf(i - type.propertyOffset()), type.property(i).name());
    return roles;
}

QVariant read(const QMetaObject &type, const void *row, int role)
{
    // Inherited properties are left out. With an offset of 2, role UserRole + 1 reads property 2;
    // Qt's own roles land below the offset and give an invalid value.
    const int property = role - roleOf(0) + type.propertyOffset();
    if (property < type.propertyOffset() || property >= type.propertyCount())
        return {};
    return type.property(property).readOnGadget(row);
}

QList<int> changed(const QMetaObject &type, const void *before, const void *after)
{
    QList<int> roles;
    for (int i = type.propertyOffset(); i < type.propertyCount(); ++i) {
        const QMetaProperty property = type.property(i);
        if (property.readOnGadget(before) != property.readOnGadget(after))
            roles.append(roleOf(i - type.propertyOffset()));
    }
    return roles;
}

} // namespace gadget_roles

} // namespace corvanel
