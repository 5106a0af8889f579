#pragma once

#include "data/models.h"
#include "data/uploads.h"
#include "features/composer/keyed_rows_model.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>
#include <QUrl>

#include <memory>
#include <optional>

namespace corvanel {

// One tile of the strip as its delegate reads it; `key` is the media id once uploaded, the upload's id before.
struct AttachmentRow
{
    Q_GADGET
    Q_PROPERTY(QString key MEMBER key)
    Q_PROPERTY(QString state MEMBER state)
    Q_PROPERTY(double progress MEMBER progress)
    Q_PROPERTY(QString kind MEMBER kind)
    Q_PROPERTY(QString storageKey MEMBER storageKey)
    Q_PROPERTY(QString thumbKey MEMBER thumbKey)
    Q_PROPERTY(QString crop MEMBER crop)
    Q_PROPERTY(bool showsCrop MEMBER showsCrop)
    Q_PROPERTY(QString cropLabel MEMBER cropLabel)
    Q_PROPERTY(QString cropAccessibleLabel MEMBER cropAccessibleLabel)

public:
    QString key{};
    QString state{};
    double progress = 0.0;
    QString kind{};
    QString storageKey{};
    QString thumbKey{};
    QString crop{};
    bool showsCrop = false;
    QString cropLabel{};
    QString cropAccessibleLabel{};
};

// The media of a post as a strip of tiles: files from disk while they upload (through the upload
// manager) and once uploaded, and items taken from the library or a saved post. Tiles are reordered,
// removed (an upload still running is cancelled), retried after a failed upload, and an image's crop
// cycles. Only ready tiles, those with a media id and an item, are sent and saved.
class AttachmentStrip : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("A strip belongs to the screen that sends its media.")

    // The tiles, in order. Roles: key (media id, or the upload's id while it has none), state ("ready",
    // "uploading", "failed"; a delegate reads it through `model`, as Item has a state of its own),
    // progress (0..1), kind ("image", "video", empty while uploading), storageKey, thumbKey, crop,
    // showsCrop (ready images), cropLabel ("Crop " crop), cropAccessibleLabel ("Crop " crop ". Change
    // crop").
    Q_PROPERTY(corvanel::KeyedRowsModel *attachments READ attachments CONSTANT)
    // Some tile is still uploading (not ready and not failed).
    Q_PROPERTY(bool uploading READ isUploading NOTIFY tilesChanged)

public:
    // `uploads` may be null: then no file is taken.
    explicit AttachmentStrip(UploadManager *uploads, QObject *parent = nullptr);
    ~AttachmentStrip() override;

    // Starts an upload per file (local file URLs) for the client; files the upload manager does not
    // take are skipped without a message.
    void addFiles(const QString &clientId, const QList<QUrl> &files);
    // Adds library items in order, skipping any whose media id is already in the strip.
    void addLibraryItems(const QList<MediaItem> &items);
    // Makes the strip hold exactly these ready media; uploads still running are cancelled. Not an edit.
    void setMedia(const QList<PostMedia> &media);
    // Removes a tile; an upload still running is cancelled.
    Q_INVOKABLE void remove(int index);
    // Tries a failed upload again.
    Q_INVOKABLE void retry(int index);
    // Next crop of a ready image: "1:1" → "4:5" → "9:16" → "1:1" (anything else → "1:1").
    Q_INVOKABLE void cycleCrop(int index);
    // A finished drag: the tile ends up at index `to`.
    Q_INVOKABLE void move(int from, int to);
    // The screen is going: uploads are no longer followed and nothing changes after.
    void close();

    KeyedRowsModel *attachments() const { return m_model.get(); }
    qsizetype count() const { return m_tiles.size(); }
    bool isUploading() const;
    // A PostMedia per ready tile, its position being its index among all tiles.
    QList<PostMedia> readyMedia() const;
    // The crop of each tile, in order.
    QStringList crops() const;

Q_SIGNALS:
    // The media changed in a way that is saved: added, uploaded, moved, removed or re-cropped.
    void edited();
    // What the tiles show changed (progress, an upload's end, any edit).
    void tilesChanged();
    // A failed upload's message.
    void notice(const QString &message, bool error);

private:
    struct Tile
    {
        std::optional<QString> mediaId{};
        std::optional<MediaBrief> item{};
        QPointer<UploadTask> task{};
        QString taskId{};
        QString crop = QStringLiteral("4:5");
        // The task's state when last looked at, so that each end of an upload is acted on once.
        UploadState seen = UploadState::Uploading;

        bool ready() const { return mediaId.has_value() && item.has_value(); }
        // "ready", "uploading" or "failed" (an upload that has gone counts as failed).
        QString state() const;
    };

    bool holds(int index) const { return !m_closed && index >= 0 && index < m_tiles.size(); }
    // Stops following a tile's upload, cancelling it when it has not finished.
    void drop(const Tile &tile);
    void listenTo(UploadTask *task);
    void uploadChanged(UploadTask *task);
    void refresh();
    void edit();

    QPointer<UploadManager> m_uploads;
    QList<Tile> m_tiles;
    bool m_closed = false;
    std::unique_ptr<KeyedRowsModel> m_model;
};

} // namespace corvanel
