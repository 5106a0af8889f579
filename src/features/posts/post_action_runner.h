#pragma once

#include "data/models.h"
#include "features/posts/post_actions.h"

#include <QObject>
#include <QPointer>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

namespace corvanel {

class AppState;

// The actions on a post as the program runs them: changes through the repository, the composer
// through the navigator, questions and notices through Feedback. A running action may outlive the
// program's state at exit, so it holds it weakly and then does nothing. Notices are dropped once
// `origin` (the place that started the action) has left the screen.
class RepositoryActionHost final : public PostActionHost
{
public:
    RepositoryActionHost(QPointer<AppState> state, QPointer<QObject> origin);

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
    QPointer<AppState> m_state;
    QPointer<QObject> m_origin;
};

// Runs post actions for one place on screen (a row, the menu, the detail), on the program's state; a
// view calls `run`.
class PostActionRunner : public QObject
{
    Q_OBJECT
    QML_ELEMENT

public:
    explicit PostActionRunner(QObject *parent = nullptr);

    // Runs the action `kind` (a PostAction::Kind) on `post` (a Post record). With `notices` the detail
    // and the menu confirm with a notice; swipe buttons act silently. A running action outlives the
    // runner; only its notice is dropped.
    Q_INVOKABLE void run(const QVariant &post, int kind, bool notices);
};

} // namespace corvanel
