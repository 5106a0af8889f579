#pragma once

#include "data/uploads.h"

#include <QAbstractListModel>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <optional>

#include <qcoro/qcorotask.h>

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

// The media library of one client: loads the client's media from the server, holds the error of a
// failed load, and the numbered selection. Rows are the loaded items in the order received.
class MediaLibraryModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString clientId READ clientId NOTIFY clientIdChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY stateChanged)
    // The message of the last failed load; empty otherwise.
    Q_PROPERTY(QString error READ error NOTIFY stateChanged)
    // Loaded, without error, and with nothing in it.
    Q_PROPERTY(bool empty READ empty NOTIFY stateChanged)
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

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    const QString &clientId() const { return m_clientId; }
    bool loading() const { return !m_items.has_value() && m_error.isEmpty(); }
    const QString &error() const { return m_error; }
    bool empty() const { return m_items && m_items->isEmpty(); }
    int selectedCount() const { return int(m_selection.ids().size()); }
    QString subtitle() const { return librarySubtitle(selectedCount()); }

    // Starts a visit of the client's library: nothing picked, the media loaded afresh.
    Q_INVOKABLE void open(const QString &clientId);
    // Forgets the error and the items and loads again ("Try again").
    Q_INVOKABLE void reload();
    // Picks or drops the item of the row.
    Q_INVOKABLE void toggle(int row);
    // The picked items in the order they were picked, each a MediaItem in a QVariant (what
    // Composer.addLibraryItems takes).
    Q_INVOKABLE QVariantList selectedItems() const;
    QList<MediaItem> selectedMediaItems() const;

Q_SIGNALS:
    void clientIdChanged();
    void stateChanged();
    void selectionChanged();

private:
    QCoro::Task<> load(QString clientId, int generation);

    QPointer<ApiClient> m_api;
    QString m_clientId;
    std::optional<QList<MediaItem>> m_items;
    QString m_error;
    LibrarySelection m_selection;
    // Tells a load that another one has started since, so that its answer is dropped.
    int m_generation = 0;
};

} // namespace corvanel
