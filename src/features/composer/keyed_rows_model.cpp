#include "features/composer/keyed_rows_model.h"

using namespace Qt::StringLiterals;

namespace corvanel {

namespace {

QString keyOf(const QVariantMap &row)
{
    return row.value(u"key"_s).toString();
}

} // namespace

KeyedRowsModel::KeyedRowsModel(const QList<QByteArray> &roles, QObject *parent)
    : KeyedListModel(parent), m_roles(roles)
{
    if (!m_roles.contains("key"))
        m_roles.prepend("key");
    for (qsizetype i = 0; i < m_roles.size(); ++i)
        m_roleNames.insert(Qt::UserRole + 1 + int(i), m_roles.at(i));
}

QVariant KeyedRowsModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const auto name = m_roleNames.constFind(role);
    if (name == m_roleNames.cend())
        return {};
    return m_rows.at(index.row()).value(QString::fromLatin1(name.value()));
}

QHash<int, QByteArray> KeyedRowsModel::roleNames() const
{
    return m_roleNames;
}

QVariantMap KeyedRowsModel::get(int row) const
{
    return row >= 0 && row < m_rows.size() ? m_rows.at(row) : QVariantMap();
}

QString KeyedRowsModel::keyAt(int row) const
{
    return keyOf(m_rows.at(row));
}

void KeyedRowsModel::setRows(const QList<QVariantMap> &given)
{
    applyRows(m_rows, given, keyOf, [this](const QVariantMap &before, const QVariantMap &after) {
        QList<int> changed;
        for (auto role = m_roleNames.cbegin(); role != m_roleNames.cend(); ++role) {
            const QString name = QString::fromLatin1(role.value());
            if (before.value(name) != after.value(name))
                changed.append(role.key());
        }
        return changed;
    });
}

} // namespace corvanel
