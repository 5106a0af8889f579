/*
 * Loads one client's media in a single request and keeps the picks beside the rows as an ordered
 * list of ids. open sets the client, clears the picks and reloads; toggle changes the picks and
 * announces the tiles whose numbers may have moved. data works out a tile's number from the
 * selection when asked, so the rows hold nothing about it. selectedMediaItems goes the other way
 * and turns the ids back into loaded items.
 */
#include "features/composer/library/media_library.h"

#include "data/api/api_client.h"
#include "data/models.h"
#include "state/app_state.h"

#include <QJsonArray>
#include <QJsonObject>

using namespace Qt::StringLiterals;

namespace corvanel {

void LibrarySelection::toggle(const QString &id)
{
    // removeOne tells whether the id was there, so one call both drops a pick and shows when a new
    // one must go to the end. With a, b, c picked, toggling b leaves a, c and moves c from 3 to 2;
    // toggling b again gives it 3.
    if (!m_ids.removeOne(id))
        m_ids.append(id);
}

QString libraryTileAccessibleName(const QString &filename, int number)
{
    return number > 0 ? u"%1, selected %2"_s.arg(filename).arg(number) : filename;
}

QString librarySubtitle(int selectedCount)
{
    return selectedCount > 0 ? u"%1 selected"_s.arg(selectedCount) : QString();
}

MediaLibraryModel::MediaLibraryModel(QObject *parent)
    : ServerList(parent), m_api(AppState::current().api())
{}

MediaLibraryModel::MediaLibraryModel(ApiClient &api, QObject *parent) : ServerList(parent), m_api(api) {}

QVariant MediaLibraryModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const MediaItem &item = rows().at(index.row());
    const int number = m_selection.numberOf(item.id);
    switch (role) {
    case ItemIdRole: return item.id;
    case FilenameRole: return item.filename;
    case KindRole: return item.brief.kind;
    case ThumbKeyRole: return item.brief.thumbKey.value_or(QString());
    case StorageKeyRole: return item.brief.storageKey;
    case NumberRole: return number;
    case SelectedRole: return number > 0;
    case AccessibleNameRole: return libraryTileAccessibleName(item.filename, number);
    default: return {};
    }
}

QHash<int, QByteArray> MediaLibraryModel::roleNames() const
{
    return {
        {ItemIdRole, "itemId"},
        {FilenameRole, "filename"},
        {KindRole, "kind"},
        {ThumbKeyRole, "thumbKey"},
        {StorageKeyRole, "storageKey"},
        {NumberRole, "number"},
        {SelectedRole, "selected"},
        {AccessibleNameRole, "accessibleName"},
    };
}

void MediaLibraryModel::open(const QString &clientId)
{
    // The signal is kept for a real change of client, while a repeat visit still clears the picks
    // and reloads.
    if (clientId != m_clientId) {
        m_clientId = clientId;
        Q_EMIT clientIdChanged();
    }
    m_selection.clear();
    Q_EMIT selectionChanged();
    // Comes after the client id is set, since canRead and fetchPage both read it.
    reload();
}

void MediaLibraryModel::toggle(int row)
{
    if (row < 0 || row >= count())
        return;
    // Every later number moves when one is dropped, so the rows of all picked items change.
    QStringList touched = m_selection.ids();
    // touched holds the picks from before the toggle: a dropped item is already in it, a newly
    // picked one is added below.
    const QString id = rows().at(row).id;
    m_selection.toggle(id);
    if (!touched.contains(id))
        touched.append(id);
    for (int i = 0; i < count(); ++i) {
        if (touched.contains(rows().at(i).id))
            Q_EMIT dataChanged(index(i), index(i), {NumberRole, SelectedRole, AccessibleNameRole});
    }
    Q_EMIT selectionChanged();
}

QList<MediaItem> MediaLibraryModel::selectedMediaItems() const
{
    QList<MediaItem> picked;
    for (const QString &id : m_selection.ids()) {
        const int row = indexOfKey(id);
        // An id without a row in the loaded list is skipped, so the result can be shorter than
        // selectedCount.
        if (row >= 0)
            picked.append(rows().at(row));
    }
    return picked;
}

QVariantList MediaLibraryModel::selectedItems() const
{
    QVariantList items;
    for (const MediaItem &item : selectedMediaItems())
        items.append(QVariant::fromValue(item));
    return items;
}

// The library is one page: the client's items up to the limit.
QCoro::Task<MediaLibraryModel::Page> MediaLibraryModel::fetchPage(QString /*cursor*/)
{
    const QString path = u"/api/clients/%1/media"_s.arg(ApiClient::segment(m_clientId));
    const ApiQuery query{{u"limit"_s, mediaLibraryLimit}};
    const QJsonValue answer = co_await m_api.get(path, query);
    // An answer that is not an array raises an error, so it can't pass for an empty library.
    if (!answer.isArray())
        throw ApiException::unreadable(200);
    Page page;
    for (const QJsonValue &entry : answer.toArray()) {
        // A list the program cannot read is reported like any failed load, not left loading.
        if (!entry.isObject())
            throw ApiException::unreadable(200);
        // One malformed record fails the whole page, and the rows read before it are discarded.
        try {
            page.rows.append(MediaItem::fromJson(entry.toObject()));
        } catch (const RecordError &) {
            throw ApiException::unreadable(200);
        }
    }
    co_return page;
}

} // namespace corvanel
