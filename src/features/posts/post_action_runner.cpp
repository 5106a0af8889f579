/*
 * Carries out one post action as a detached coroutine that keeps alive what it works on. `run`
 * unpacks the values from the view and makes a host, `runDetached` owns that host, and
 * `runPostAction` calls back into it for the real work. The host tests its weak pointers again in
 * each call that uses them, because the program's state or the place of origin may vanish while
 * the action waits.
 */
#include "features/posts/post_action_runner.h"

#include "core/widgets/feedback.h"
#include "data/repository.h"
#include "state/app_state.h"
#include "state/navigator.h"
#include "state/notifiers.h"

#include <QDebug>

#include <memory>
#include <optional>

#include <qcoro/qcorosignal.h>

namespace corvanel {

namespace {

// The answer to one confirmation, as a signal a coroutine can wait for.
class ConfirmAnswer : public QObject
{
    Q_OBJECT

Q_SIGNALS:
    void answered();
};

// Host and post are taken by value, so they live in the coroutine's frame and outlast the caller.
// `runPostAction` gets only a reference to the host, which this shared pointer keeps valid while
// it is suspended.
QCoro::Task<> runDetached(std::shared_ptr<RepositoryActionHost> host, PostAction::Kind kind, Post post,
                          ActionNotices notices)
{
    try {
        co_await runPostAction(kind, std::move(post), *host, notices);
    } catch (const std::exception &error) {
        // The repository keeps a change before it can fail to send it; what fails here is local.
        qWarning().noquote() << "Uncaught: " << error.what();
    }
}

} // namespace

RepositoryActionHost::RepositoryActionHost(QPointer<AppState> state, QPointer<QObject> origin)
    : m_state(std::move(state)), m_origin(std::move(origin))
{}

void RepositoryActionHost::edit(const Post &post)
{
    if (m_state)
        m_state->navigator()->editPost(post);
}

QCoro::Task<> RepositoryActionHost::retry(const Post &post)
{
    if (m_state)
        co_await m_state->repository()->retry(post);
}

QCoro::Task<> RepositoryActionHost::publishNow(const Post &post)
{
    if (m_state)
        co_await m_state->repository()->publishNow(post);
}

QCoro::Task<> RepositoryActionHost::unschedule(const Post &post)
{
    if (m_state)
        co_await m_state->repository()->unschedule(post);
}

QCoro::Task<> RepositoryActionHost::duplicate(const Post &post)
{
    if (m_state)
        co_await m_state->repository()->duplicate(post);
}

QCoro::Task<> RepositoryActionHost::deletePost(const Post &post)
{
    if (m_state)
        co_await m_state->repository()->deletePost(post);
}

QCoro::Task<bool> RepositoryActionHost::confirmDestructive(const DeleteQuestion &question)
{
    // Without a window to ask in, Feedback answers at once, before anything could wait for it.
    auto result = std::make_shared<std::optional<bool>>();
    // Lives in this coroutine's frame, which may be gone when the answer comes; hence the
    // callback's weak pointer to it and its share in `result`.
    ConfirmAnswer answer;
    Feedback::instance()->confirmDestructive(question.confirmLabel, question.message, question.title,
                                             [result, waiting = QPointer<ConfirmAnswer>(&answer)](bool yes) {
                                                 *result = yes;
                                                 if (waiting)
                                                     Q_EMIT waiting->answered();
                                             });
    // An answer given during the call above has already sent its signal, so waiting for it now
    // would never end.
    if (!result->has_value())
        co_await qCoro(&answer, &ConfirmAnswer::answered);
    const bool confirmed = result->value_or(false);
    co_return confirmed;
}

void RepositoryActionHost::clearSelectedPost()
{
    if (m_state)
        m_state->selectedPostId()->clear();
}

void RepositoryActionHost::showNotice(const QString &message)
{
    if (m_origin)
        Feedback::instance()->showNotice(message);
}

PostActionRunner::PostActionRunner(QObject *parent)
    : QObject(parent)
{}

void PostActionRunner::run(const QVariant &post, int kind, bool notices)
{
    // An empty variant, such as the detail model's `post` while nothing is loaded, ends here
    // without an action.
    if (!post.canConvert<Post>())
        return;
    auto host = std::make_shared<RepositoryActionHost>(&AppState::current(), this);
    // The returned task can be dropped: a QCoro task starts at once and runs on without its
    // handle.
    runDetached(std::move(host), static_cast<PostAction::Kind>(kind), post.value<Post>(),
                notices ? ActionNotices::Show : ActionNotices::Silent);
}

} // namespace corvanel

#include "post_action_runner.moc"
