/*
 * Keeps the ordered tiles of a post's media and mirrors them into the rows QML shows. A file
 * begins as a tile with an upload task, and uploadChanged turns it into a ready tile once the task
 * has a result; library and saved media enter ready. Changes end in refresh(), which rebuilds the
 * rows, or in edit(), which also reports that the media to save changed. After close() the strip
 * ignores further calls that would change it.
 */
#include "features/composer/attachment_strip.h"

#include "features/composer/composer_rules.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace corvanel {

QString AttachmentStrip::Tile::state() const
{
    // Readiness is tested first because library and saved tiles have no task. A tile that is
    // neither ready nor uploading reads as failed, also when its task is gone.
    if (ready())
        return u"ready"_s;
    if (task && task->state() == UploadState::Uploading)
        return u"uploading"_s;
    return u"failed"_s;
}

AttachmentStrip::AttachmentStrip(UploadManager *uploads, QObject *parent)
    : QObject(parent), m_uploads(uploads), m_model(KeyedRowsModel::of<AttachmentRow>())
{}

AttachmentStrip::~AttachmentStrip()
{
    close();
}

void AttachmentStrip::close()
{
    if (m_closed)
        return;
    // The flag makes a second call, such as the one from the destructor, do nothing. Uploads are
    // only unfollowed here, not cancelled.
    m_closed = true;
    for (const Tile &tile : std::as_const(m_tiles)) {
        if (tile.task)
            disconnect(tile.task, nullptr, this, nullptr);
    }
}

void AttachmentStrip::drop(const Tile &tile)
{
    if (!tile.task)
        return;
    // Disconnecting comes before cancelling, so that signals the cancel may cause do not reach
    // uploadChanged for a tile on its way out.
    disconnect(tile.task, nullptr, this, nullptr);
    if (!tile.ready() && m_uploads)
        m_uploads->cancel(tile.task);
}

void AttachmentStrip::addFiles(const QString &clientId, const QList<QUrl> &files)
{
    if (m_closed || !m_uploads)
        return;
    for (const QUrl &file : files) {
        UploadTask *task =
            m_uploads->start(clientId, file.isLocalFile() ? file.toLocalFile() : file.toString());
        if (!task)
            continue;
        Tile tile;
        tile.task = task;
        tile.taskId = task->id();
        m_tiles.append(tile);
        listenTo(task);
        // This is not an edit: a tile that has just begun to upload adds nothing to readyMedia().
        refresh();
        // An upload may end before anything listens (a file that cannot be read).
        uploadChanged(task);
    }
}

void AttachmentStrip::listenTo(UploadTask *task)
{
    connect(task, &UploadTask::progressChanged, this, [this] {
        if (!m_closed)
            refresh();
    });
    connect(task, &UploadTask::changed, this, [this, task] { uploadChanged(task); });
}

void AttachmentStrip::uploadChanged(UploadTask *task)
{
    if (m_closed)
        return;
    // The tile is looked up by its task, since moves and removals change its index while the
    // upload runs.
    const auto found =
        std::find_if(m_tiles.begin(), m_tiles.end(), [task](const Tile &tile) { return tile.task == task; });
    if (found == m_tiles.end() || found->ready())
        return;
    const UploadState state = task->state();
    // A signal without a new state only redraws. A failure is thus reported once, and reported
    // again after a retry only if the task was seen uploading in between.
    if (state == found->seen) {
        refresh();
        return;
    }
    // The state is stored before any signal goes out, so a listener that leads back here does not
    // cause the same end to be handled twice.
    found->seen = state;
    if (state == UploadState::Done && task->result()) {
        found->mediaId = task->result()->id;
        found->item = task->result()->brief;
        edit();
        return;
    }
    refresh();
    if (state == UploadState::Failed)
        Q_EMIT notice(task->error().isEmpty() ? u"Upload failed."_s : task->error(), true);
}

void AttachmentStrip::addLibraryItems(const QList<MediaItem> &items)
{
    if (m_closed)
        return;
    for (const MediaItem &item : items) {
        // The test runs against the growing list, so an item given twice in one call is added
        // once. A tile still uploading has no media id and matches nothing.
        const bool present = std::any_of(m_tiles.cbegin(), m_tiles.cend(),
                                         [&item](const Tile &tile) { return tile.mediaId == item.id; });
        if (!present)
            m_tiles.append(Tile{.mediaId = item.id, .item = item.brief, .seen = UploadState::Done});
    }
    edit();
}

void AttachmentStrip::setMedia(const QList<PostMedia> &media)
{
    if (m_closed)
        return;
    // The tiles hold the strip's only links to their uploads, so these are dropped before the list
    // is cleared.
    for (const Tile &tile : std::as_const(m_tiles))
        drop(tile);
    m_tiles.clear();
    for (const PostMedia &m : media)
        m_tiles.append(Tile{.mediaId = m.mediaId,
                            .item = m.item,
                            .crop = m.crop.value_or(u"4:5"_s),
                            .seen = UploadState::Done});
    refresh();
}

void AttachmentStrip::remove(int index)
{
    if (!holds(index))
        return;
    // The tile leaves the list before its upload is cancelled, so nothing called meanwhile can
    // find it.
    drop(m_tiles.takeAt(index));
    edit();
}

void AttachmentStrip::retry(int index)
{
    if (!holds(index))
        return;
    const Tile &tile = m_tiles.at(index);
    if (tile.ready() || !tile.task || tile.task->state() != UploadState::Failed || !m_uploads)
        return;
    // The connections made in addFiles still stand, so the new attempt is followed without
    // listening again.
    m_uploads->retry(tile.task);
}

void AttachmentStrip::cycleCrop(int index)
{
    if (!holds(index))
        return;
    Tile &tile = m_tiles[index];
    if (!tile.ready() || tile.item->kind != u"image")
        return;
    tile.crop = nextCrop(tile.crop);
    edit();
}

void AttachmentStrip::move(int from, int to)
{
    if (!holds(from) || !holds(to) || from == to)
        return;
    m_tiles.move(from, to);
    edit();
}

bool AttachmentStrip::isUploading() const
{
    return std::any_of(m_tiles.cbegin(), m_tiles.cend(),
                       [](const Tile &tile) { return tile.state() == u"uploading"; });
}

QList<PostMedia> AttachmentStrip::readyMedia() const
{
    QList<PostMedia> ready;
    // The position counts tiles that are not ready too: ready, uploading, ready gives positions 0
    // and 2. The gap keeps the order right when the middle one finishes.
    for (qsizetype i = 0; i < m_tiles.size(); ++i) {
        const Tile &tile = m_tiles.at(i);
        if (tile.ready())
            ready.append(PostMedia{
                .mediaId = *tile.mediaId, .position = int(i), .crop = tile.crop, .item = *tile.item});
    }
    return ready;
}

QStringList AttachmentStrip::crops() const
{
    QStringList list;
    for (const Tile &tile : m_tiles)
        list.append(tile.crop);
    return list;
}

void AttachmentStrip::edit()
{
    // The rows are brought up to date first, so whoever handles edited() sees the new strip.
    refresh();
    Q_EMIT edited();
}

void AttachmentStrip::refresh()
{
    QList<AttachmentRow> rows;
    for (const Tile &tile : std::as_const(m_tiles)) {
        const bool ready = tile.ready();
        // Only a ready tile has an item to read, so the other tiles get empty media fields, and
        // their progress comes from the task, or is 0 when it is gone.
        rows.append(AttachmentRow{
            .key = ready ? *tile.mediaId : tile.taskId,
            .state = tile.state(),
            .progress = ready ? 1.0 : tile.task ? tile.task->progress() : 0.0,
            .kind = ready ? tile.item->kind : QString(),
            .storageKey = ready ? tile.item->storageKey : QString(),
            .thumbKey = ready ? tile.item->thumbKey.value_or(QString()) : QString(),
            .crop = tile.crop,
            .showsCrop = ready && tile.item->kind == u"image",
            .cropLabel = u"Crop "_s + tile.crop,
            .cropAccessibleLabel = u"Crop "_s + tile.crop + u". Change crop"_s,
        });
    }
    m_model->setRows(rows);
    Q_EMIT tilesChanged();
}

} // namespace corvanel
