#pragma once

#include "data/models.h"

#include <QList>
#include <QObject>
#include <QString>

#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

namespace corvanel {

class ApiClient;
class Clock;

// A medium stored for a client on the server; also an entry of the media library.
struct MediaItem
{
    static constexpr QStringView recordName = u"MediaItem";

    QString id{};
    QString clientId{};
    QString filename{};
    // Kind, storage key, thumbnail key and size: what a post's media entry carries.
    MediaBrief brief{};

    static MediaItem fromJson(const QJsonObject &json);
    friend bool operator==(const MediaItem &, const MediaItem &) = default;
};

// One picked file on its way to the server.
class UploadTask : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString id READ id CONSTANT)
    Q_PROPERTY(QString clientId READ clientId CONSTANT)
    Q_PROPERTY(QString fileName READ fileName CONSTANT)
    Q_PROPERTY(QString mediaType READ mediaType CONSTANT)
    Q_PROPERTY(double progress READ progress NOTIFY progressChanged)
    Q_PROPERTY(State state READ state NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)
    Q_PROPERTY(int attempts READ attempts NOTIFY changed)

public:
    enum class State
    {
        Uploading,
        Done,
        Failed,
    };
    Q_ENUM(State)

    UploadTask(QString id, QString clientId, QString filePath, QString mediaType);

    const QString &id() const { return m_id; }
    const QString &clientId() const { return m_clientId; }
    const QString &filePath() const { return m_filePath; }
    QString fileName() const;
    const QString &mediaType() const { return m_mediaType; }
    // Share of the request handed to the connection; 1.0 only once the server has stored the file.
    double progress() const { return m_progress; }
    State state() const { return m_state; }
    // The message of the last failure, kept while further tries run.
    const QString &error() const { return m_error; }
    int attempts() const { return m_attempts; }
    bool isCancelled() const { return m_cancelled; }
    const std::optional<MediaItem> &result() const { return m_result; }

Q_SIGNALS:
    void progressChanged();
    void changed();

private:
    friend class UploadManager;
    void setProgress(double progress);

    QString m_id;
    QString m_clientId;
    QString m_filePath;
    QString m_mediaType;
    double m_progress = 0.0;
    State m_state = State::Uploading;
    QString m_error;
    int m_attempts = 0;
    bool m_cancelled = false;
    std::optional<MediaItem> m_result;
};

using UploadState = UploadTask::State;

// Uploads picked pictures and videos to a client's media store, several at once, each with its
// progress; temporary failures are tried again after 2, 4 and 6 seconds, up to four tries in all.
class UploadManager : public QObject
{
    Q_OBJECT

public:
    UploadManager(ApiClient &api, Clock &clock, QObject *parent = nullptr);
    ~UploadManager() override;

    // The media type of a file by its extension (the text after the last dot, or the whole name
    // when there is none); none for a file that is not accepted.
    static std::optional<QString> mediaTypeFor(const QString &fileName);

    // Starts uploading the file; none, and nothing started, when its type is not accepted.
    UploadTask *start(const QString &clientId, const QString &filePath);
    // Forgets the task. A request already on its way still ends, but no further try starts.
    void cancel(UploadTask *task);
    // Tries a failed task again from the start; it keeps its place in the list.
    void retry(UploadTask *task);
    // The current tasks, in the order they were started.
    QList<UploadTask *> tasks() const;

Q_SIGNALS:
    // A task was added or removed, or one changed its state.
    void changed();

private:
    QCoro::Task<> run(std::shared_ptr<UploadTask> task);
    void setState(UploadTask &task, UploadState state);

    ApiClient &m_api;
    Clock &m_clock;
    QList<std::shared_ptr<UploadTask>> m_tasks;
    int m_nextNumber = 0;
};

} // namespace corvanel
