#pragma once

#include "data/uploads.h"
#include "state/server_list_model.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace corvanel {

class ApiClient;

// Loads at most this many of a client's media for the library.
inline constexpr int mediaLibraryLimit = 300;

// The selection of the library: item ids in the order they were picked. An item's number is its
// place in that order, counted from 1; removing one moves the later ones up.
class LibrarySelection
{
public:
    // Picks the id, or drops it when already picked.
    void toggle(const QString &id);
    // 0 when not picked.
    int numberOf(const QString &id) const { return int(m_ids.indexOf(id)) + 1; }
    const QStringList &ids() const { return m_ids; }
    void clear() { m_ids.clear(); }

private:
    QStringList m_ids;
};

// How a library tile is announced: "beach.jpg", or "beach.jpg, selected 2".
QString libraryTileAccessibleName(const QString &filename, int number);
// The sheet's subtitle: "2 selected", or nothing while none is.
QString librarySubtitle(int selectedCount);

// The media library of one client: the client's media as read from the server, and the numbered
// selection. Rows are the loaded items in the order received.
#ifdef Q_MOC_RUN
class MediaLibraryModel : public corvanel::ServerListModel
#else
class MediaLibraryModel : public ServerList<MediaItem>
#endif
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString clientId READ clientId NOTIFY clientIdChanged)
    Q_PROPERTY(int selectedCount READ selectedCount NOTIFY selectionChanged)
    Q_PROPERTY(QString subtitle READ subtitle NOTIFY selectionChanged)

public:
    enum Role
    {
        ItemIdRole = Qt::UserRole + 1,
        FilenameRole,
        KindRole,
        ThumbKeyRole,
        StorageKeyRole,
        NumberRole,
        SelectedRole,
        AccessibleNameRole,
    };

    // Loads through the program's API client.
    explicit MediaLibraryModel(QObject *parent = nullptr);
    explicit MediaLibraryModel(ApiClient &api, QObject *parent = nullptr);

    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    const QString &clientId() const { return m_clientId; }
    int selectedCount() const { return int(m_selection.ids().size()); }
    QString subtitle() const { return librarySubtitle(selectedCount()); }

    // Starts a visit of the client's library: nothing picked, the media loaded afresh.
    Q_INVOKABLE void open(const QString &clientId);
    // Picks or drops the item of the row.
    Q_INVOKABLE void toggle(int row);
    // The picked items in the order they were picked, each a MediaItem in a QVariant (what
    // Composer.addLibraryItems takes).
    Q_INVOKABLE QVariantList selectedItems() const;
    QList<MediaItem> selectedMediaItems() const;

Q_SIGNALS:
    void clientIdChanged();
    void selectionChanged();

protected:
    bool canRead() const override { return !m_clientId.isEmpty(); }
    QCoro::Task<Page> fetchPage(QString cursor) override;

private:
    ApiClient &m_api;
    QString m_clientId;
    LibrarySelection m_selection;
};

} // namespace corvanel
