#include "features/composer/keyed_rows_model.h"

#include <QSet>

using namespace Qt::StringLiterals;

namespace corvanel {

namespace {

QString keyOf(const QVariantMap &row)
{
    return row.value(u"key"_s).toString();
}

} // namespace

KeyedRowsModel::KeyedRowsModel(const QList<QByteArray> &roles, QObject *parent)
    : QAbstractListModel(parent), m_roles(roles)
{
    if (!m_roles.contains("key"))
        m_roles.prepend("key");
    for (qsizetype i = 0; i < m_roles.size(); ++i)
        m_roleNames.insert(Qt::UserRole + 1 + int(i), m_roles.at(i));
}

int KeyedRowsModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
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

void KeyedRowsModel::setRows(const QList<QVariantMap> &given)
{
    const qsizetype before = m_rows.size();

    QList<QVariantMap> next;
    next.reserve(given.size());
    QSet<QString> wanted;
    for (const QVariantMap &row : given) {
        const QString key = keyOf(row);
        if (!wanted.contains(key)) {
            wanted.insert(key);
            next.append(row);
        }
    }

    // Rows that go, bottom up.
    for (qsizetype i = m_rows.size() - 1; i >= 0; --i) {
        if (wanted.contains(keyOf(m_rows.at(i))))
            continue;
        beginRemoveRows(QModelIndex(), int(i), int(i));
        m_rows.remove(i);
        endRemoveRows();
    }

    // Then row by row from the top: move a kept row into place, insert a new one, or update in place.
    for (qsizetype i = 0; i < next.size(); ++i) {
        const QString key = keyOf(next.at(i));
        qsizetype found = -1;
        for (qsizetype j = i; j < m_rows.size(); ++j) {
            if (keyOf(m_rows.at(j)) == key) {
                found = j;
                break;
            }
        }
        if (found < 0) {
            beginInsertRows(QModelIndex(), int(i), int(i));
            m_rows.insert(i, next.at(i));
            endInsertRows();
            continue;
        }
        if (found != i) {
            beginMoveRows(QModelIndex(), int(found), int(found), QModelIndex(), int(i));
            m_rows.move(found, i);
            endMoveRows();
        }
        if (m_rows.at(i) != next.at(i)) {
            QList<int> changed;
            for (auto role = m_roleNames.cbegin(); role != m_roleNames.cend(); ++role) {
                const QString name = QString::fromLatin1(role.value());
                if (m_rows.at(i).value(name) != next.at(i).value(name))
                    changed.append(role.key());
            }
            m_rows[i] = next.at(i);
            const QModelIndex at = index(int(i));
            Q_EMIT dataChanged(at, at, changed);
        }
    }

    if (m_rows.size() != before)
        Q_EMIT countChanged();
}

} // namespace corvanel
