/*
 * Uploads picked files, one coroutine per file. start() puts a shared task in the list and
 * launches run(), which opens the file, sends it, reads the stored item from the answer and, after
 * a temporary failure, waits and loops. The list and the coroutine both own the task, so cancel()
 * can take it out of the list while a request still uses it; the cancelled flag then ends the loop
 * at its next turn.
 */
#include "data/uploads.h"

#include "core/clock.h"
#include "data/api/api_client.h"
#include "data/json_reader.h"

#include <QFile>
#include <QFileInfo>
#include <QPointer>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace corvanel {

namespace {

constexpr int maxTries = 4;
// The rest of the bar waits for the server's answer: a file fully sent is not yet a file stored.
constexpr double sentShare = 0.99;

// Deletion waits for the event loop, so the last reference may be dropped while a signal handler
// of the task is still on the stack.
struct TaskDeleter
{
    void operator()(UploadTask *task) const { task->deleteLater(); }
};

} // namespace

MediaItem MediaItem::fromJson(const QJsonObject &json)
{
    MediaItem item;
    const RecordReader r(json, recordName);
    item.id = r.text(u"id"_s);
    item.clientId = r.text(u"client_id"_s);
    item.filename = r.text(u"filename"_s);
    // An error in the nested part is thrown again under this record's name, with its key and
    // reason kept, so callers see one kind of record fail.
    try {
        item.brief = MediaBrief::fromJson(json);
    } catch (const RecordError &e) {
        throw RecordError(recordName.toString(), e.key(), e.reason());
    }
    return item;
}

UploadTask::UploadTask(QString id, QString clientId, QString filePath, QString mediaType)
    : m_id(std::move(id)), m_clientId(std::move(clientId)), m_filePath(std::move(filePath)),
      m_mediaType(std::move(mediaType))
{}

QString UploadTask::fileName() const
{
    return QFileInfo(m_filePath).fileName();
}

void UploadTask::setProgress(double progress)
{
    // Equal values are dropped after clamping, so progressChanged() means a real change: the reset
    // to 0.0 on a first try is silent.
    progress = std::clamp(progress, 0.0, 1.0);
    if (progress == m_progress)
        return;
    m_progress = progress;
    Q_EMIT progressChanged();
}

UploadManager::UploadManager(ApiClient &api, Clock &clock, QObject *parent)
    : QObject(parent), m_api(api), m_clock(clock)
{}

UploadManager::~UploadManager() = default;

std::optional<QString> UploadManager::mediaTypeFor(const QString &fileName)
{
    const QString extension = fileName.mid(fileName.lastIndexOf(u'.') + 1).toLower();
    if (extension == u"jpg" || extension == u"jpeg")
        return u"image/jpeg"_s;
    if (extension == u"png")
        return u"image/png"_s;
    if (extension == u"webp")
        return u"image/webp"_s;
    if (extension == u"mp4")
        return u"video/mp4"_s;
    if (extension == u"mov")
        return u"video/quicktime"_s;
    return std::nullopt;
}

UploadTask *UploadManager::start(const QString &clientId, const QString &filePath)
{
    const auto mediaType = mediaTypeFor(QFileInfo(filePath).fileName());
    if (!mediaType)
        return nullptr;
    // The list owns the task and the caller gets a plain pointer. Ids count up from "u0" and are
    // not reused by this manager.
    std::shared_ptr<UploadTask> task(
        new UploadTask(u"u"_s + QString::number(m_nextNumber++), clientId, filePath, *mediaType),
        TaskDeleter());
    m_tasks.append(task);
    Q_EMIT changed();
    // The coroutine runs up to its first wait before this returns, so a file that can't be opened
    // comes back already Failed.
    run(task);
    return task.get();
}

void UploadManager::cancel(UploadTask *task)
{
    const auto it =
        std::find_if(m_tasks.begin(), m_tasks.end(), [task](const auto &t) { return t.get() == task; });
    if (it == m_tasks.end())
        return;
    // Leaving the list is not enough: run() holds its own reference and looks only at this flag.
    task->m_cancelled = true;
    m_tasks.erase(it);
    Q_EMIT changed();
}

void UploadManager::retry(UploadTask *task)
{
    const auto it =
        std::find_if(m_tasks.begin(), m_tasks.end(), [task](const auto &t) { return t.get() == task; });
    // Only a failed task: one still running would otherwise be uploaded twice.
    if (it == m_tasks.end() || task->m_state != UploadState::Failed)
        return;
    // Counting from zero gives the task four new tries and starts the waits at 2 seconds again.
    task->m_attempts = 0;
    task->m_cancelled = false;
    run(*it);
}

QList<UploadTask *> UploadManager::tasks() const
{
    QList<UploadTask *> list;
    for (const auto &task : m_tasks)
        list.append(task.get());
    return list;
}

void UploadManager::setState(UploadTask &task, UploadState state)
{
    task.m_state = state;
    Q_EMIT task.changed();
    Q_EMIT changed();
}

QCoro::Task<> UploadManager::run(std::shared_ptr<UploadTask> task)
{
    QPointer<UploadManager> self(this);
    while (!task->m_cancelled) {
        // Counted before setState(), whose changed() signal also announces the attempts.
        ++task->m_attempts;
        task->setProgress(0.0);
        setState(*task, UploadState::Uploading);

        // Opened anew for each try, because the upload takes ownership of the device.
        auto file = std::make_unique<QFile>(task->filePath());
        if (!file->open(QIODevice::ReadOnly)) {
            task->m_error = u"This file can't be read. Pick it again."_s;
            setState(*task, UploadState::Failed);
            co_return;
        }
        std::unique_ptr<QIODevice> device = std::move(file);
        // The callback holds a guarded pointer, so it neither keeps the task alive nor touches a
        // deleted one. Sending 50 of 200 bytes shows 0.25, and 200 of 200 shows 0.99.
        QPointer<UploadTask> progressOf(task.get());
        std::function<void(qint64, qint64)> onProgress = [progressOf](qint64 sent, qint64 total) {
            if (progressOf && total > 0)
                progressOf->setProgress(std::min(double(sent) / double(total), sentShare));
        };

        try {
            const QJsonObject answer = co_await m_api.upload(task->clientId(), std::move(device),
                                                             task->fileName(), task->mediaType(), onProgress);
            // The manager may have been destroyed during the wait; no member may be used before
            // this check.
            if (!self)
                co_return;
            // An answer that can't be read becomes an ApiException, so the handler below gives it
            // a message and decides about another try as for other failures.
            try {
                task->m_result = MediaItem::fromJson(answer);
            } catch (const RecordError &) {
                throw ApiException::unreadable(201);
            }
            task->setProgress(1.0);
            setState(*task, UploadState::Done);
            co_return;
        } catch (const ApiException &e) {
            if (!self)
                co_return;
            task->m_error = e.message();
            // The state stays Uploading during the wait, so only the task signals here, to show
            // the message before the next try.
            Q_EMIT task->changed();
            if (!e.isTemporary() || task->m_attempts >= maxTries) {
                setState(*task, UploadState::Failed);
                co_return;
            }
        } catch (const std::exception &) {
            // Not a server's answer (an unusable server address): a failure all the same, never
            // a task left uploading forever.
            if (!self)
                co_return;
            task->m_error = u"Something went wrong."_s;
            setState(*task, UploadState::Failed);
            co_return;
        }
        // Placed after the handlers because C++ allows no co_await inside a catch block. Attempts
        // 1, 2 and 3 wait 2, 4 and 6 seconds; a fourth failure has already returned.
        co_await m_clock.sleepFor(std::chrono::seconds(2 * task->m_attempts));
        if (!self)
            co_return;
    }
}

} // namespace corvanel
