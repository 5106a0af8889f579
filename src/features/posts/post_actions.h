#pragma once

#include "data/models.h"
#include "features/posts/view_types.h"

#include <QList>
#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

namespace corvanel {

// One thing that may be done to a post. The detail's buttons, the post menu and the row's swipe
// buttons all come from actionsFor, so every surface offers the same actions under the same rules.
struct PostAction
{
    Q_GADGET
    Q_PROPERTY(Kind kind MEMBER kind)
    Q_PROPERTY(QString label MEMBER label)
    Q_PROPERTY(QString icon MEMBER icon)
    Q_PROPERTY(bool destructive MEMBER destructive)

public:
    enum class Kind
    {
        Edit,
        Retry,
        PostNow,
        MoveToDrafts,
        Duplicate,
        Delete
    };
    Q_ENUM(Kind)

    Kind kind = Kind::Edit;
    QString label{};
    // An icon name of the app's icon font.
    QString icon{};
    bool destructive = false;
    // The success notice after the action, when it is run from the detail or the menu; empty for none.
    QString notice{};

    friend bool operator==(const PostAction &, const PostAction &) = default;
};

// What may be done to the post in its status, in the order the surfaces list them: Edit, Retry, Post
// now, Move to drafts, Duplicate, Delete.
QList<PostAction> actionsFor(const Post &post);

// The detail's buttons: the first three non-destructive actions (the first drawn filled), and whether
// anything is left for the "More actions" menu, which lists all of them.
struct ActionButtons
{
    QList<PostAction> buttons{};
    bool more = false;
};
ActionButtons actionButtons(const QList<PostAction> &actions);

// A button revealed by dragging a post row sideways.
struct SwipeButton
{
    Q_GADGET
    Q_PROPERTY(corvanel::PostAction action MEMBER action)
    Q_PROPERTY(corvanel::Tone::Value tone MEMBER tone)

public:
    PostAction action{};
    Tone::Value tone = Tone::Accent;

    friend bool operator==(const SwipeButton &, const SwipeButton &) = default;
};

// Dragging right reveals the one quick way to send the post (Retry for a failed post, Post now for a
// draft or a scheduled one); dragging left reveals Duplicate and, unless it is being published,
// Delete.
struct SwipeButtons
{
    QList<SwipeButton> leading{};
    QList<SwipeButton> trailing{};
};
SwipeButtons swipeButtonsFor(const Post &post);

// The question asked before a post is deleted.
struct DeleteQuestion
{
    QString title{};
    QString message{};
    QString confirmLabel{};

    friend bool operator==(const DeleteQuestion &, const DeleteQuestion &) = default;
};
DeleteQuestion deleteQuestionFor(const Post &post);

// What an action needs from the rest of the program. The host must outlive the actions it runs.
class PostActionHost
{
public:
    virtual ~PostActionHost() = default;

    // Opens the composer on the post.
    virtual void edit(const Post &post) = 0;
    virtual QCoro::Task<> retry(const Post &post) = 0;
    virtual QCoro::Task<> publishNow(const Post &post) = 0;
    virtual QCoro::Task<> unschedule(const Post &post) = 0;
    virtual QCoro::Task<> duplicate(const Post &post) = 0;
    virtual QCoro::Task<> deletePost(const Post &post) = 0;
    // Asks before a destructive step; true when the user confirmed.
    virtual QCoro::Task<bool> confirmDestructive(const DeleteQuestion &question) = 0;
    // Forgets the selected post, so that a side pane showing it closes.
    virtual void clearSelectedPost() = 0;
    // A success notice. The host drops it when the place that started the action has left the screen.
    virtual void showNotice(const QString &message) = 0;
};

// Swipe buttons act without a notice; the detail and the menu confirm with one.
enum class ActionNotices
{
    Show,
    Silent
};

// Runs the action on the post. Delete asks first, and after deleting clears the selected post.
QCoro::Task<> runPostAction(PostAction::Kind kind, Post post, PostActionHost &host, ActionNotices notices);

} // namespace corvanel
