#pragma once

#include "features/composer/composer_rules.h"

#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTimer>

#include <optional>

#include <qcoro/qcorotask.h>

namespace corvanel {

class AppState;
class Clock;

// What leaves the composer: the post, sent through the repository (so it waits in the outbox while
// the server is away), and the server's check of the post being written, asked for 700 ms after the
// last change. A submission runs once at a time; once one has succeeded (`done`) nothing more is
// sent, and the screen is asked to close a moment later.
class ComposerSubmission : public QObject
{
    Q_OBJECT

public:
    static constexpr int checkDelayMs = 700;
    static constexpr int closeDelayMs = 650;
    static constexpr int reducedCloseDelayMs = 200;

    // What one submission sends.
    struct Outgoing
    {
        Client client;
        // The post being edited, as it was when the composer opened; none for a new post.
        std::optional<Post> editing;
        // With its ready media.
        ComposerDraft draft;
        QList<PostTarget> targets;
        ComposerDraft::When mode = ComposerDraft::When::Queue;
        std::optional<Timestamp> queueSlot;
        QString draftKey;
        // What blocks it; a draft is sent without any.
        QStringList issues;
    };

    // Reads the repository, the API client and the clock of `state`.
    explicit ComposerSubmission(AppState &state, QObject *parent = nullptr);

    // A change was made: the check held no longer reflects the post, and a new one is due after the
    // pause.
    void changed();
    // The client changed: the check held is for another client.
    void dropCheck();
    // The screen is going: the check is not asked for, and replies that arrive later change nothing.
    void close();

    // Asks the server to check `request`. A server that refuses or cannot be reached leaves no check
    // (the local checks and estimate govern); a reply of another shape is a RecordError.
    QCoro::Task<> check(QJsonObject request);
    // Sends the post: the first issue stops it (as an error notice); otherwise it is created or
    // updated, its status changed as the mode asks, and the unsent post cleared. A failure of the
    // repository leaves everything as it was and is passed on.
    QCoro::Task<> send(Outgoing outgoing);

    bool isBusy() const { return m_busy; }
    bool isDone() const { return m_done; }
    ComposerDraft::When doneMode() const { return m_doneMode; }
    const std::optional<PreviewResult> &serverPreview() const { return m_serverPreview; }
    bool isStale() const { return m_stale; }

Q_SIGNALS:
    // busy or done changed.
    void progressed();
    // The check held changed.
    void checked();
    // The pause after the last change is over: the check should be asked for.
    void checkDue();
    void notice(const QString &message, bool error);
    // The submission succeeded and its success has shown long enough.
    void closeRequested();

private:
    Clock &clock() const;

    AppState &m_state;
    bool m_closed = false;
    bool m_busy = false;
    bool m_done = false;
    ComposerDraft::When m_doneMode = ComposerDraft::When::Queue;
    std::optional<PreviewResult> m_serverPreview{};
    bool m_stale = false;
    QTimer m_checkTimer;
};

} // namespace corvanel
