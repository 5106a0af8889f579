#pragma once

#include "server/http.h"

namespace corvanel {
class Clock;
}

namespace corvanel::server {

class ActivityLog;
class Router;
class Store;
class Tables;

// Uploads of pictures and videos into a client's library, the library list, and the stored files
// under /media/. Pictures get a JPEG thumbnail made with QImage.
class MediaApi
{
public:
    MediaApi(Store &store, Tables &tables, Clock &clock, ActivityLog &activity);

    void registerRoutes(Router &router);

    // The largest file taken by an upload.
    static constexpr qint64 maxUploadBytes = qint64(100) * 1024 * 1024;

private:
    Reply upload(Request &r);
    Reply library(Request &r);
    Reply file(Request &r);

    Store &m_store;
    Tables &m_tables;
    Clock &m_clock;
    ActivityLog &m_activity;
};

struct MediaItem;

// Stores one uploaded file of a client under `mediaDir` (with a thumbnail for pictures) and returns
// the new item, not yet recorded in the database. Refuses files of other types, empty files and
// pictures that cannot be read.
MediaItem storeMediaFile(const QString &mediaDir, const QString &clientId, const QString &filename,
                         const QByteArray &data, qint64 now);

// One part of a multipart/form-data body.
struct FormPart
{
    QByteArray name;
    QString filename;
    QByteArray contentType;
    QByteArray data;
};

// The parts of a multipart/form-data body with the boundary named in `contentType`; none when the
// body is not such a form.
std::optional<QList<FormPart>> multipartParts(const QByteArray &contentType, const QByteArray &body);

} // namespace corvanel::server
