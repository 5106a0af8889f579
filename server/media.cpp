/*
 * Takes picture and video uploads into a client's library, lists that library and serves the
 * stored bytes. An upload goes from the raw body through multipartParts to storeMediaFile, which
 * checks the data, writes the files and fills a MediaItem; the row and its activity entry follow
 * in one transaction. The files are therefore on disk before a row names them. Refusals leave
 * through fail(), which does not return, so the code after a check may dereference what was
 * checked.
 */
#include "server/media.h"

#include "core/clock.h"
#include "server/activity.h"
#include "server/router.h"
#include "server/secrets.h"
#include "server/store.h"
#include "server/tables.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QJsonArray>
#include <QPainter>
#include <QSaveFile>

using namespace Qt::StringLiterals;

namespace corvanel::server {

namespace {

// Longest side of a thumbnail in pixels. Smaller pictures are enlarged to it as well: 100 x 50
// becomes 480 x 240.
constexpr int thumbSize = 480;
constexpr int defaultLibraryLimit = 100;
constexpr int maxLibraryLimit = 500;

struct FileType
{
    const char *extension;
    const char *mime;
    const char *kind;
};

// The file types the program uploads, by extension.
constexpr FileType fileTypes[] = {
    {"jpg", "image/jpeg", "image"},  {"jpeg", "image/jpeg", "image"}, {"png", "image/png", "image"},
    {"webp", "image/webp", "image"}, {"mp4", "video/mp4", "video"},   {"mov", "video/quicktime", "video"},
};

// Compares the text after the last dot in lower case, so "Photo.JPG" is found as "jpg". The result
// points into the constant table and stays valid; it is null for an unlisted extension.
const FileType *typeOf(const QString &filename)
{
    const QString ext = filename.section(u'.', -1).toLower();
    for (const FileType &t : fileTypes) {
        if (ext == QLatin1String(t.extension))
            return &t;
    }
    return nullptr;
}

// The value of one parameter of a header such as: form-data; name="file"; filename="a.jpg".
QByteArray headerParameter(const QByteArray &header, const QByteArray &name)
{
    const QList<QByteArray> parts = header.split(';');
    for (const QByteArray &raw : parts) {
        const QByteArray p = raw.trimmed();
        const qsizetype eq = p.indexOf('=');
        // Pieces without a name before "=" are passed over, such as the leading "form-data". Only
        // the header's side is put in lower case, so `name` has to be passed in lower case.
        if (eq <= 0 || p.left(eq).trimmed().toLower() != name)
            continue;
        QByteArray v = p.mid(eq + 1).trimmed();
        // The size check keeps a single quote character from counting as both the opening and the
        // closing one.
        if (v.size() >= 2 && v.startsWith('"') && v.endsWith('"'))
            v = v.mid(1, v.size() - 2);
        return v;
    }
    // A missing parameter and an empty one look the same to the caller.
    return {};
}

// QSaveFile writes to a temporary file and puts it under the final name at commit, so a failed
// write leaves no half-written file there. If the folder can't be made, the open fails and the
// result is false.
bool writeFile(const QString &path, const QByteArray &data)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(data) == data.size() && f.commit();
}

} // namespace

std::optional<QList<FormPart>> multipartParts(const QByteArray &contentType, const QByteArray &body)
{
    if (!contentType.trimmed().toLower().startsWith("multipart/form-data"))
        return std::nullopt;
    const QByteArray boundary = headerParameter(contentType, "boundary");
    if (boundary.isEmpty())
        return std::nullopt;
    // The header names the boundary without the two hyphens that precede it in the body: "abc" is
    // searched for as "--abc".
    const QByteArray delimiter = "--" + boundary;
    QList<FormPart> parts;
    // Text before the first delimiter is skipped. From here on, `at` stands on the first byte of a
    // delimiter whenever the loop starts over.
    qsizetype at = body.indexOf(delimiter);
    if (at < 0)
        return std::nullopt;
    while (true) {
        at += delimiter.size();
        // Two hyphens right after a delimiter close the form, and what follows them is ignored. A
        // body cut off before this point yields none rather than the parts read so far.
        if (body.mid(at, 2) == "--")
            return parts;
        if (body.mid(at, 2) != "\r\n")
            return std::nullopt;
        at += 2;
        const qsizetype headersEnd = body.indexOf("\r\n\r\n", at);
        if (headersEnd < 0)
            return std::nullopt;
        FormPart part;
        const QList<QByteArray> lines = body.mid(at, headersEnd - at).split('\n');
        for (const QByteArray &rawLine : lines) {
            // Splitting at the line feed leaves the carriage return on the line; trimming removes
            // it.
            const QByteArray line = rawLine.trimmed();
            const qsizetype colon = line.indexOf(':');
            if (colon <= 0)
                continue;
            const QByteArray key = line.left(colon).trimmed().toLower();
            const QByteArray value = line.mid(colon + 1).trimmed();
            if (key == "content-disposition") {
                part.name = headerParameter(value, "name");
                part.filename = QString::fromUtf8(headerParameter(value, "filename"));
            } else if (key == "content-type") {
                part.contentType = value;
            }
        }
        const qsizetype dataStart = headersEnd + 4;
        // The line break before a delimiter belongs to the delimiter, not to the data:
        // "hi\r\n--abc" yields the two bytes "hi". A file that itself ends in a line break keeps
        // it.
        const qsizetype next = body.indexOf("\r\n" + delimiter, dataStart);
        if (next < 0)
            return std::nullopt;
        part.data = body.mid(dataStart, next - dataStart);
        parts.append(part);
        // Steps over that line break so that `at` is on the delimiter again.
        at = next + 2;
    }
}

MediaItem storeMediaFile(const QString &mediaDir, const QString &clientId, const QString &filename,
                         const QByteArray &data, qint64 now)
{
    if (data.isEmpty())
        fail(400, u"empty_file"_s, u"That file is empty."_s);
    // Only the last part of the name is kept, as a label; it never becomes a path.
    const QString label = filename.section(u'/', -1).section(u'\\', -1).left(200);
    // The type follows from the name's extension; the content type sent with the part plays no
    // role.
    const FileType *type = typeOf(label);
    if (!type)
        fail(415, u"unsupported_type"_s,
             u"Corvanel takes JPEG, PNG and WebP pictures and MP4 and MOV videos."_s);

    MediaItem item;
    item.id = randomHex();
    item.clientId = clientId;
    item.kind = QString::fromLatin1(type->kind);
    item.filename = label;
    item.mime = QString::fromLatin1(type->mime);
    // The key is relative to the media folder. The random id keeps two uploads of the same name
    // apart, and the extension comes from the table, not from the name as sent.
    item.storageKey = u"%1/%2.%3"_s.arg(clientId, item.id, QString::fromLatin1(type->extension));
    item.size = data.size();
    item.createdAt = now;

    const QDir dir(mediaDir);
    if (item.kind == u"image"_s) {
        QBuffer buffer;
        buffer.setData(data);
        QImageReader reader(&buffer);
        // Applies the orientation stored in the picture, so the width, height and thumbnail match
        // what a viewer sees.
        reader.setAutoTransform(true);
        const QImage image = reader.read();
        // Decoding comes before the first write, so an unreadable picture leaves nothing on disk.
        if (image.isNull())
            fail(400, u"unreadable_image"_s,
                 u"That picture couldn't be read. Try saving it again as JPEG or PNG."_s);
        item.width = image.width();
        item.height = image.height();
        // Transparent pictures are laid on white, as JPEG keeps no transparency.
        QImage thumb(image.size().scaled(thumbSize, thumbSize, Qt::KeepAspectRatio).expandedTo(QSize(1, 1)),
                     QImage::Format_RGB32);
        // A 4000 x 3000 picture gets a 480 x 360 canvas. The minimum of 1 x 1 matters for very
        // thin ones: 5000 x 2 would scale to 480 x 0, an image that can't be painted on.
        thumb.fill(Qt::white);
        {
            // The inner block ends the painter before the thumbnail is saved.
            QPainter painter(&thumb);
            painter.setRenderHint(QPainter::SmoothPixmapTransform);
            painter.drawImage(thumb.rect(), image);
        }
        QByteArray jpeg;
        QBuffer out(&jpeg);
        out.open(QIODevice::WriteOnly);
        thumb.save(&out, "JPEG", 82);
        item.thumbKey = u"%1/%2_thumb.jpg"_s.arg(clientId, item.id);
        if (!writeFile(dir.filePath(*item.thumbKey), jpeg))
            fail(500, u"storage"_s, u"The server could not store that file. Try again in a moment."_s);
    }
    if (!writeFile(dir.filePath(item.storageKey), data))
        fail(500, u"storage"_s, u"The server could not store that file. Try again in a moment."_s);
    return item;
}

MediaApi::MediaApi(Store &store, Tables &tables, Clock &clock, ActivityLog &activity)
    : m_store(store), m_tables(tables), m_clock(clock), m_activity(activity)
{}

// The handlers keep a pointer to this object, so it has to live as long as the router may call
// them.
void MediaApi::registerRoutes(Router &router)
{
    using M = QHttpServerRequest::Method;
    router.add(M::Post, u"/api/clients/{id}/media"_s, Access::SignedIn,
               [this](Request &r) { return upload(r); });
    router.add(M::Get, u"/api/clients/{id}/media"_s, Access::SignedIn,
               [this](Request &r) { return library(r); });
    // Stored files are addressed by unguessable keys and shown by image views that send no token.
    router.add(M::Get, u"/media/{key*}"_s, Access::Public, [this](Request &r) { return file(r); });
}

Reply MediaApi::upload(Request &r)
{
    const auto client = m_tables.client(r.param(u"id"_s));
    if (!client)
        fail(404, u"not_found"_s, u"That client doesn't exist."_s);
    // The 64 KB on top leave room for the boundary lines and part headers, so a file of exactly
    // 100 MB passes here. The exact limit is applied to the part itself below.
    if (r.body.size() > maxUploadBytes + 64 * 1024)
        fail(413, u"too_large"_s, u"That file is larger than 100 MB. Choose a smaller one."_s);
    const auto parts = multipartParts(r.header("content-type"), r.body);
    if (!parts)
        fail(400, u"invalid_body"_s, u"Send the file as a multipart form with a part named \"file\"."_s);
    const auto file =
        std::find_if(parts->begin(), parts->end(), [](const FormPart &p) { return p.name == "file"; });
    if (file == parts->end())
        fail(400, u"invalid_body"_s, u"Send the file as a multipart form with a part named \"file\"."_s);
    if (file->data.size() > maxUploadBytes)
        fail(413, u"too_large"_s, u"That file is larger than 100 MB. Choose a smaller one."_s);
    // Runs ahead of the transaction, which keeps picture decoding and disk writes out of it.
    MediaItem item = storeMediaFile(m_store.mediaDir(), client->id, file->filename, file->data,
                                    m_clock.now().toMSecsSinceEpoch());
    Store::Transaction tx(m_store);
    m_tables.saveMedia(item);
    m_activity.record(Actor::of(r), u"media.uploaded"_s,
                      u"Uploaded %1 to the library of %2"_s.arg(item.filename, client->name), client->id);
    tx.commit();
    return Reply::json(item.toJson(), 201);
}

Reply MediaApi::library(Request &r)
{
    const auto client = m_tables.client(r.param(u"id"_s));
    if (!client)
        fail(404, u"not_found"_s, u"That client doesn't exist."_s);
    // Without "limit" the list has up to 100 items; 900 is lowered to 500, while 0 or "x" is
    // refused.
    int limit = defaultLibraryLimit;
    if (const auto text = r.queryValue(u"limit"_s)) {
        bool ok = false;
        limit = text->toInt(&ok);
        if (!ok || limit < 1)
            fail(400, u"invalid_query"_s, u"\"limit\" must be a number above 0."_s);
        limit = std::min(limit, maxLibraryLimit);
    }
    QJsonArray out;
    const auto items = m_tables.mediaOfClient(client->id, limit);
    for (const MediaItem &m : items)
        out.append(m.toJson());
    return Reply::json(out);
}

Reply MediaApi::file(Request &r)
{
    const QString key = r.param(u"key"_s);
    // The lookup must match a storage key or a thumbnail key and nothing else: below, a key that
    // differs from storageKey is taken for the thumbnail's and thumbKey is dereferenced.
    const auto item = m_tables.mediaByKey(key);
    if (!item)
        fail(404, u"not_found"_s, u"That file doesn't exist."_s);
    // The path is built from the stored key, never from what the caller sent.
    const QString stored = key == item->storageKey ? item->storageKey : *item->thumbKey;
    QFile f(QDir(m_store.mediaDir()).filePath(stored));
    if (!f.open(QIODevice::ReadOnly))
        fail(404, u"not_found"_s, u"That file doesn't exist."_s);
    Reply reply;
    reply.body = f.readAll();
    // Thumbnails are JPEG whatever the picture was, so a PNG's own key answers image/png and its
    // thumbnail's key image/jpeg.
    reply.contentType = stored == item->storageKey ? item->mime.toLatin1() : QByteArray("image/jpeg");
    // Browsers may keep the file for a year without asking again. That fits because a new upload
    // gets a new id and so a new key.
    reply.headers.append({QByteArray("Cache-Control"), QByteArray("public, max-age=31536000, immutable")});
    return reply;
}

} // namespace corvanel::server
