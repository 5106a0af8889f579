#pragma once

#include "data/models.h"

#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

namespace corvanel::server {

class Store;

// A stored picture or video of a client, as the media library and uploads answer it.
struct MediaItem
{
    QString id;
    QString clientId;
    QString kind; // "image" or "video"
    QString filename;
    QString mime;
    QString storageKey;
    std::optional<QString> thumbKey;
    std::optional<int> width;
    std::optional<int> height;
    qint64 size = 0;
    qint64 createdAt = 0;

    MediaBrief brief() const;
    QJsonObject toJson() const;
};

// Reading and writing the workspace's records in the server's own tables. The in-memory values are
// the program's record types, so every answer has exactly the shape the program reads.
class Tables
{
public:
    explicit Tables(Store &store) : m_store(store) {}

    Store &store() { return m_store; }

    std::optional<Client> client(const QString &id);
    // Sorted by name; `onlyClient` limits the list to that one client (a client login).
    QList<Client> clients(bool includeArchived, const QString &onlyClient = {});
    void saveClient(const Client &client, qint64 now);

    std::optional<Account> account(const QString &id);
    // Every account, or those of one client; in the order they were connected.
    QList<Account> accounts(const QString &clientId = {});
    void saveAccount(const Account &account, qint64 now);

    std::optional<Post> post(const QString &id);
    // The posts matching `condition` (SQL over the posts table's columns, with bound values), in the
    // order and number it gives.
    QList<Post> posts(const QString &condition, const QVariantList &binds);
    void savePost(const Post &post);
    void deletePost(const QString &id);

    std::optional<MediaItem> media(const QString &id);
    // The stored file behind a media key (an item's storage or thumbnail key).
    std::optional<MediaItem> mediaByKey(const QString &key);
    QList<MediaItem> mediaOfClient(const QString &clientId, int limit);
    void saveMedia(const MediaItem &item);

private:
    Store &m_store;
};

// A post as the server sends it: the record's JSON without the device-only pending mark.
QJsonObject postJson(const Post &post);

} // namespace corvanel::server
