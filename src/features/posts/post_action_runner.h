#pragma once

#include "data/models.h"
#include "features/posts/post_actions.h"

#include "data/repository.h"

#include <QObject>
#include <QPointer>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <functional>

namespace corvanel {


// What the actions need beyond the repository: opening the composer and forgetting the selected post.
struct PostActionHooks
{
    std::function<void(const Post &)> edit{};
    std::function<void()> clearSelectedPost{};
};

// The actions on a post as the program runs them: changes through the Repository, questions and
// notices through Feedback, the selection through the hooks. Notices are dropped once `origin` (the
// place that started the action) has left the screen.
class RepositoryActionHost final : public PostActionHost
{
public:
    RepositoryActionHost(QPointer<Repository> repository, PostActionHooks hooks, QPointer<QObject> origin);

    void edit(const Post &post) override;
    QCoro::Task<> retry(const Post &post) override;
    QCoro::Task<> publishNow(const Post &post) override;
    QCoro::Task<> unschedule(const Post &post) override;
    QCoro::Task<> duplicate(const Post &post) override;
    QCoro::Task<> deletePost(const Post &post) override;
    QCoro::Task<bool> confirmDestructive(const DeleteQuestion &question) override;
    void clearSelectedPost() override;
    void showNotice(const QString &message) override;

private:
    QPointer<Repository> m_repository;
    PostActionHooks m_hooks;
    QPointer<QObject> m_origin;
};

// Runs post actions for one place on screen (a row, the menu, the detail). The program gives it the
// repository and the hooks; a view calls `run`.
class PostActionRunner : public QObject
{
    Q_OBJECT
    QML_ELEMENT

public:
    explicit PostActionRunner(QObject *parent = nullptr);

    // Where every runner made from now on sends its changes.
    static void setDefaults(QPointer<Repository> repository, PostActionHooks hooks);

    // Runs the action `kind` (a PostAction::Kind) on `post` (a Post record). With `notices` the detail
    // and the menu confirm with a notice; swipe buttons act silently. A running action outlives the
    // runner; only its notice is dropped.
    Q_INVOKABLE void run(const QVariant &post, int kind, bool notices);
};

} // namespace corvanel
