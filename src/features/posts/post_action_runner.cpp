#include "features/posts/post_action_runner.h"

#include "core/widgets/feedback.h"
#include "data/repository.h"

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

struct Defaults
{
    QPointer<Repository> repository;
    PostActionHooks hooks;
};

Defaults &defaults()
{
    static Defaults held;
    return held;
}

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

RepositoryActionHost::RepositoryActionHost(QPointer<Repository> repository, PostActionHooks hooks,
                                           QPointer<QObject> origin)
    : m_repository(std::move(repository))
    , m_hooks(std::move(hooks))
    , m_origin(std::move(origin))
{}

void RepositoryActionHost::edit(const Post &post)
{
    if (m_hooks.edit)
        m_hooks.edit(post);
}

QCoro::Task<> RepositoryActionHost::retry(const Post &post)
{
    if (m_repository)
        co_await m_repository->retry(post);
}

QCoro::Task<> RepositoryActionHost::publishNow(const Post &post)
{
    if (m_repository)
        co_await m_repository->publishNow(post);
}

QCoro::Task<> RepositoryActionHost::unschedule(const Post &post)
{
    if (m_repository)
        co_await m_repository->unschedule(post);
}

QCoro::Task<> RepositoryActionHost::duplicate(const Post &post)
{
    if (m_repository)
        co_await m_repository->duplicate(post);
}

QCoro::Task<> RepositoryActionHost::deletePost(const Post &post)
{
    if (m_repository)
        co_await m_repository->deletePost(post);
}

QCoro::Task<bool> RepositoryActionHost::confirmDestructive(const DeleteQuestion &question)
{
    // Without a window to ask in, Feedback answers at once, before anything could wait for it.
    auto result = std::make_shared<std::optional<bool>>();
    ConfirmAnswer answer;
    Feedback::instance()->confirmDestructive(question.confirmLabel, question.message, question.title,
                                             [result, waiting = QPointer<ConfirmAnswer>(&answer)](bool yes) {
                                                 *result = yes;
                                                 if (waiting)
                                                     Q_EMIT waiting->answered();
                                             });
    if (!result->has_value())
        co_await qCoro(&answer, &ConfirmAnswer::answered);
    const bool confirmed = result->value_or(false);
    co_return confirmed;
}

void RepositoryActionHost::clearSelectedPost()
{
    if (m_hooks.clearSelectedPost)
        m_hooks.clearSelectedPost();
}

void RepositoryActionHost::showNotice(const QString &message)
{
    if (m_origin)
        Feedback::instance()->showNotice(message);
}

PostActionRunner::PostActionRunner(QObject *parent)
    : QObject(parent)
{}

void PostActionRunner::setDefaults(QPointer<Repository> repository, PostActionHooks hooks)
{
    defaults() = {std::move(repository), std::move(hooks)};
}

void PostActionRunner::run(const QVariant &post, int kind, bool notices)
{
    if (!post.canConvert<Post>())
        return;
    auto host = std::make_shared<RepositoryActionHost>(defaults().repository, defaults().hooks, this);
    runDetached(std::move(host), static_cast<PostAction::Kind>(kind), post.value<Post>(),
                notices ? ActionNotices::Show : ActionNotices::Silent);
}

} // namespace corvanel

#include "post_action_runner.moc"
