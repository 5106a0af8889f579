#pragma once

#include <QAbstractListModel>
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMetaObject>
#include <QSet>
#include <QString>
#include <QVariant>

namespace corvanel {

// A list model whose rows each carry a key. A new list is applied row by row (removals, moves,
// inserts, and dataChanged with only the roles that changed), never as a reset, so views keep their
// scroll position and selection, and a text field inside a delegate keeps its focus and cursor while
// the row around it changes.
class KeyedListModel : public QAbstractListModel
{
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    virtual int count() const = 0;
    // The row whose key is `key`, or -1.
    Q_INVOKABLE int indexOfKey(const QString &key) const;

Q_SIGNALS:
    void countChanged();

protected:
    virtual QString keyAt(int row) const = 0;

    // Makes `rows` hold `given`: a key that repeats an earlier row's is dropped. `keyOf(row)` gives a
    // row's key; `changedRoles(old, new)` the roles whose values differ (empty when none do).
    template <typename Row, typename KeyOf, typename ChangedRoles>
    void applyRows(QList<Row> &rows, const QList<Row> &given, KeyOf keyOf, ChangedRoles changedRoles);
};

// Rows that are gadgets: one role per property, named after it, so a delegate reads each property as
// a typed `required property`.
namespace gadget_roles {

QHash<int, QByteArray> names(const QMetaObject &type);
// The value of role `role` of the gadget at `row`.
QVariant read(const QMetaObject &type, const void *row, int role);
// The roles whose properties differ between two gadgets of the type.
QList<int> changed(const QMetaObject &type, const void *before, const void *after);

} // namespace gadget_roles

template <typename Row, typename KeyOf, typename ChangedRoles>
void KeyedListModel::applyRows(QList<Row> &rows, const QList<Row> &given, KeyOf keyOf,
                               ChangedRoles changedRoles)
{
    const qsizetype before = rows.size();
    QList<Row> next;
    next.reserve(given.size());
    QSet<QString> wanted;
    for (const Row &row : given) {
        const QString key = keyOf(row);
        if (!wanted.contains(key)) {
            wanted.insert(key);
            next.append(row);
        }
    }

    // Rows that go, bottom up, a run at a time.
    for (qsizetype i = rows.size() - 1; i >= 0; --i) {
        if (wanted.contains(keyOf(rows.at(i))))
            continue;
        const qsizetype last = i;
        while (i > 0 && !wanted.contains(keyOf(rows.at(i - 1))))
            --i;
        beginRemoveRows(QModelIndex(), int(i), int(last));
        rows.remove(i, last - i + 1);
        endRemoveRows();
    }

    QSet<QString> present;
    for (const Row &row : rows)
        present.insert(keyOf(row));

    // Every remaining row is also in `next`; walk `next` and make each position match.
    for (qsizetype i = 0; i < next.size(); ++i) {
        const Row &want = next.at(i);
        const QString key = keyOf(want);
        if (!present.contains(key)) {
            qsizetype end = i + 1;
            while (end < next.size() && !present.contains(keyOf(next.at(end))))
                ++end;
            beginInsertRows(QModelIndex(), int(i), int(end - 1));
            for (qsizetype k = i; k < end; ++k) {
                rows.insert(k, next.at(k));
                present.insert(keyOf(next.at(k)));
            }
            endInsertRows();
            i = end - 1;
            continue;
        }
        if (keyOf(rows.at(i)) != key) {
            qsizetype from = i + 1;
            while (keyOf(rows.at(from)) != key)
                ++from;
            beginMoveRows(QModelIndex(), int(from), int(from), QModelIndex(), int(i));
            rows.move(from, i);
            endMoveRows();
        }
        const QList<int> changed = changedRoles(rows.at(i), want);
        rows[i] = want;
        if (!changed.isEmpty())
            Q_EMIT dataChanged(index(int(i)), index(int(i)), changed);
    }
    if (rows.size() != before)
        Q_EMIT countChanged();
}

} // namespace corvanel
