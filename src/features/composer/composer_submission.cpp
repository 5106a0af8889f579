/*
 * Times the server's check of the post and carries out its submission. changed() restarts a timer
 * whose end emits checkDue, and check() then stores the reply for the footer. send() passes its
 * guards, calls the repository, clears the stored draft and, after a short delay, asks for the
 * close. Both coroutines can resume after the object is closed or destroyed, so they test for that
 * before touching members again.
 */
#include "features/composer/composer_submission.h"

#include "core/clock.h"
#include "core/motion.h"
#include "data/api/api_client.h"
#include "data/repository.h"
#include "state/app_state.h"

using namespace Qt::StringLiterals;

namespace corvanel {

using When = ComposerDraft::When;

ComposerSubmission::ComposerSubmission(AppState &state, QObject *parent) : QObject(parent), m_state(state)
{
    m_checkTimer.setSingleShot(true);
    connect(&m_checkTimer, &QTimer::timeout, this, &ComposerSubmission::checkDue);
}

Clock &ComposerSubmission::clock() const
{
    return m_state.clock();
}

void ComposerSubmission::changed()
{
    m_stale = true;
    // Starting a running timer begins the pause anew. Unscaled, changes at 0 and 500 ms give one
    // checkDue at 1200 ms.
    m_checkTimer.start(clock().scaled(std::chrono::milliseconds(checkDelayMs)));
}

void ComposerSubmission::dropCheck()
{
    m_serverPreview.reset();
}

void ComposerSubmission::close()
{
    m_closed = true;
    m_checkTimer.stop();
}

QCoro::Task<> ComposerSubmission::check(QJsonObject request)
{
    if (m_closed)
        co_return;
    QPointer<ComposerSubmission> self(this);
    ApiClient &api = m_state.api();
    QJsonValue reply;
    try {
        reply = co_await api.post(u"/api/posts/preview"_s, request);
    } catch (const ApiException &) {
        // self is tested first, since m_closed may only be read while the object exists.
        if (self && !m_closed) {
            m_serverPreview.reset();
            Q_EMIT checked();
        }
        co_return;
    }
    if (!self || m_closed)
        co_return;
    if (!reply.isObject())
        throw RecordError(PreviewResult::recordName.toString(), QString(), u"must be an object"_s);
    // A reply that fails to parse throws before the assignment, so the earlier check and the stale
    // flag stay as they were.
    m_serverPreview = PreviewResult::fromJson(reply.toObject());
    m_stale = false;
    Q_EMIT checked();
}

QCoro::Task<> ComposerSubmission::send(Outgoing outgoing)
{
    // Once done, the overlay shows until the sheet closes; a shortcut pressed meanwhile must not send
    // the post a second time.
    if (m_closed || m_busy || m_done)
        co_return;
    if (!outgoing.issues.isEmpty()) {
        Q_EMIT notice(outgoing.issues.first(), true);
        co_return;
    }

    QPointer<ComposerSubmission> self(this);
    // Set before the first co_await, so a second call made while this one waits stops at the guard
    // above.
    m_busy = true;
    Q_EMIT progressed();

    Repository *repository = m_state.repository();
    const When mode = outgoing.mode;
    // outgoing is taken by value and lives in the coroutine, which keeps this reference and those
    // below valid across each co_await.
    const ComposerDraft &draft = outgoing.draft;
    // A time picked before the user switched to another mode must not be sent along.
    const std::optional<Timestamp> picked = mode == When::Pick ? draft.picked : std::nullopt;
    try {
        if (!outgoing.editing) {
            const Client &client = outgoing.client;
            const Post created =
                co_await repository->createPost(ComposerDraft::createAction(mode), draft.caption, client,
                                                draft.media, outgoing.targets, client.timezone, picked);
            Q_UNUSED(created);
        } else {
            const Post &post = *outgoing.editing;
            co_await repository->updatePost(post, draft.caption, draft.media, picked, outgoing.targets);
            // The status change that follows is stored over the local copy, so it starts from the
            // edited post: the old caption, accounts and media must not come back while it waits to
            // be sent. It keeps the version the change is based on.
            Post::Changes edits;
            edits.caption = draft.caption;
            edits.media = draft.media;
            edits.targets = outgoing.targets;
            edits.scheduledAt = picked;
            const Post edited = post.copyWith(edits, clock());
            const bool scheduled = post.status == u"scheduled";
            if (mode == When::Now) {
                co_await repository->publishNow(edited);
            } else if (mode == When::Draft) {
                // Only a scheduled post has a schedule to take back; for any other, the update
                // above is enough.
                if (scheduled)
                    co_await repository->unschedule(edited);
            } else if (!scheduled) {
                co_await repository->schedule(edited, mode == When::Pick ? picked : outgoing.queueSlot);
            }
        }
        // Comes last, so a failed repository call above leaves the stored text for another try.
        co_await repository->clearComposerDraft(outgoing.draftKey);
    } catch (...) {
        // Clearing busy allows a retry; the exception is passed on even after a close.
        if (self && !m_closed) {
            m_busy = false;
            Q_EMIT progressed();
        }
        throw;
    }
    if (!self || m_closed)
        co_return;
    m_done = true;
    m_doneMode = mode;
    m_busy = false;
    Q_EMIT progressed();
    const bool reduced = Motion::instance() && Motion::instance()->reduced();
    // Passing this as context cancels the call if the object is destroyed first; the test inside
    // covers a close during the delay.
    QTimer::singleShot(
        clock().scaled(std::chrono::milliseconds(reduced ? reducedCloseDelayMs : closeDelayMs)), this,
        [this] {
            if (!m_closed)
                Q_EMIT closeRequested();
        });
}

} // namespace corvanel
