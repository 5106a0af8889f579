/*
 * Filters a source model of clients by name and tells QML when the row count or the need for a
 * search field changes. A new search text re-runs filterAcceptsRow on the source rows, and the
 * proxy's own row signals then announce the new count. The search field depends on the source's
 * rows instead, so typing cannot make the field vanish.
 */
#include "features/clients/client_switcher_model.h"

#include "features/clients/zone_picker_model.h"

using namespace Qt::StringLiterals;

namespace corvanel {

bool switcherMatches(const QString &name, const QString &search)
{
    return name.toLower().contains(search.toLower());
}

QString switcherButtonAccessibleName(const QString &label)
{
    return u"Current client: "_s + label + u". Switch client"_s;
}

ClientSwitcherModel::ClientSwitcherModel(QObject *parent)
    : QSortFilterProxyModel(parent)
{
    connect(this, &QAbstractProxyModel::sourceModelChanged, this, &ClientSwitcherModel::watchSource);
    // These are the proxy's own signals, so count follows both changes in the source and rows that
    // the filter hides or brings back.
    connect(this, &QAbstractItemModel::rowsInserted, this, &ClientSwitcherModel::countChanged);
    connect(this, &QAbstractItemModel::rowsRemoved, this, &ClientSwitcherModel::countChanged);
    connect(this, &QAbstractItemModel::modelReset, this, &ClientSwitcherModel::countChanged);
    connect(this, &QAbstractItemModel::layoutChanged, this, &ClientSwitcherModel::countChanged);
}

void ClientSwitcherModel::setSearch(const QString &search)
{
    if (search == m_search)
        return;
    m_search = search;
    invalidateFilter();
    Q_EMIT searchChanged();
}

bool ClientSwitcherModel::showsSearch() const
{
    return m_showsSearch;
}

QString ClientTexts::zoneLabel(const QString &zone)
{
    // The qualifier is needed: a plain zoneLabel would name this member and call itself without
    // end.
    return corvanel::zoneLabel(zone);
}

bool ClientSwitcherModel::filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const
{
    const QModelIndex index = sourceModel()->index(sourceRow, 0, sourceParent);
    return switcherMatches(index.data(nameRole()).toString(), m_search);
}

// The threshold counts the active clients, not the rows the search leaves.
void ClientSwitcherModel::watchSource()
{
    const auto update = [this] {
        // Without a source the field is hidden. With switcherSearchFrom at 7, six clients hide it
        // and seven show it.
        const bool shows = sourceModel() && sourceModel()->rowCount() >= switcherSearchFrom;
        if (shows != m_showsSearch) {
            m_showsSearch = shows;
            Q_EMIT showsSearchChanged();
        }
    };
    if (QAbstractItemModel *source = sourceModel()) {
        connect(source, &QAbstractItemModel::rowsInserted, this, update);
        connect(source, &QAbstractItemModel::rowsRemoved, this, update);
        connect(source, &QAbstractItemModel::modelReset, this, update);
    }
    // The new source may already hold rows, or be null, and neither case sends a row signal.
    update();
}

int ClientSwitcherModel::nameRole() const
{
    // This looks a role number up by its name, so the source may number its roles freely. A source
    // without a "name" role is searched by its display text.
    return sourceModel() ? sourceModel()->roleNames().key("name", Qt::DisplayRole) : Qt::DisplayRole;
}

} // namespace corvanel
