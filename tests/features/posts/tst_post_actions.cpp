/*
 * Checks which actions a post offers in each status, and what running one asks of its host. The
 * first part goes from a post through actionsFor() to the detail's buttons and the row's swipes,
 * comparing labels in order. The second part hands runPostAction() a FakeHost whose log keeps the
 * calls in sequence, so one list comparison shows what was called, what was left out and what came
 * first.
 */
#include "features/posts/post_actions.h"

#include "post_fixtures.h"

#include <QTest>

#include <QCoroTimer>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using namespace corvanel;

namespace {

QStringList labels(const QList<PostAction> &actions)
{
    QStringList out{};
    for (const PostAction &a : actions)
        out.append(a.label);
    return out;
}

QStringList labels(const QList<SwipeButton> &buttons)
{
    QStringList out{};
    for (const SwipeButton &b : buttons)
        out.append(b.action.label);
    return out;
}

// Records what an action asked of the program, in order.
class FakeHost : public PostActionHost
{
public:
    // Calls and messages share one list, so their order relative to each other is checked too;
    // "ask: " and "notice: " mark the messages.
    QStringList log{};
    // The answer to a delete question; false plays a user who cancels.
    bool confirms = true;

    // Logs the id as well, which shows that the post given to the action is the one handed on.
    void edit(const Post &post) override { log.append(u"edit "_s + post.id); }
    QCoro::Task<> retry(const Post &) override { return note(u"retry"_s); }
    QCoro::Task<> publishNow(const Post &) override { return note(u"publishNow"_s); }
    QCoro::Task<> unschedule(const Post &) override { return note(u"unschedule"_s); }
    QCoro::Task<> duplicate(const Post &) override { return note(u"duplicate"_s); }
    // Takes a turn of the event loop, so that a caller that did not wait would be seen going on.
    QCoro::Task<> deletePost(const Post &) override
    {
        // The timer lives in the coroutine's frame and so survives the suspension. "deleted" is
        // logged only after it fires; a runner that did not wait would log "clear selection" first
        // and fail the confirmed delete row.
        QTimer timer;
        timer.start(1ms);
        co_await timer;
        log.append(u"deleted"_s);
    }
    QCoro::Task<bool> confirmDestructive(const DeleteQuestion &q) override
    {
        // Just the message is logged; the title and the button's label are checked in
        // deleteQuestion().
        log.append(u"ask: "_s + q.message);
        co_return confirms;
    }
    void clearSelectedPost() override { log.append(u"clear selection"_s); }
    void showNotice(const QString &message) override { log.append(u"notice: "_s + message); }

private:
    // Logs and finishes without suspending, so the entry is there as soon as the call returns.
    QCoro::Task<> note(QString what)
    {
        log.append(what);
        co_return;
    }
};

} // namespace

class PostActionsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void offersByStatus_data();
    void offersByStatus();
    void swipeTones();
    void deleteQuestion();
    void run_data();
    void run();
};

void PostActionsTest::offersByStatus_data()
{
    QTest::addColumn<QString>("status");
    QTest::addColumn<QStringList>("actions");
    QTest::addColumn<QStringList>("buttons");
    // True when something offered has no button of its own. A draft offers four actions and draws
    // three, which leaves Delete to the menu.
    QTest::addColumn<bool>("more");
    QTest::addColumn<QStringList>("leading");
    QTest::addColumn<QStringList>("trailing");

    const QStringList dupDel{u"Duplicate"_s, u"Delete"_s};
    QTest::newRow("draft") << u"draft"_s << QStringList{u"Edit"_s, u"Post now"_s, u"Duplicate"_s, u"Delete"_s}
                           << QStringList{u"Edit"_s, u"Post now"_s, u"Duplicate"_s} << true
                           << QStringList{u"Post now"_s} << dupDel;
    // Move to drafts takes the third button, so Duplicate joins Delete in the menu, though both
    // can still be swiped.
    QTest::newRow("scheduled") << u"scheduled"_s
                               << QStringList{u"Edit"_s, u"Post now"_s, u"Move to drafts"_s, u"Duplicate"_s,
                                              u"Delete"_s}
                               << QStringList{u"Edit"_s, u"Post now"_s, u"Move to drafts"_s} << true
                               << QStringList{u"Post now"_s} << dupDel;
    // The single action has its button, so there is nothing left for a menu, and the leading side
    // stays empty.
    QTest::newRow("publishing") << u"publishing"_s << QStringList{u"Duplicate"_s}
                                << QStringList{u"Duplicate"_s} << false << QStringList{}
                                << QStringList{u"Duplicate"_s};
    // Two actions would fit as buttons, yet Delete is kept out of them, so the menu is needed here
    // too.
    QTest::newRow("published") << u"published"_s << dupDel << QStringList{u"Duplicate"_s} << true
                               << QStringList{} << dupDel;
    // Retry and Post now are both offered, but the leading swipe holds Retry alone.
    QTest::newRow("failed") << u"failed"_s
                            << QStringList{u"Edit"_s, u"Retry"_s, u"Post now"_s, u"Duplicate"_s, u"Delete"_s}
                            << QStringList{u"Edit"_s, u"Retry"_s, u"Post now"_s} << true
                            << QStringList{u"Retry"_s} << dupDel;
}

// Every surface draws from the same list: the detail's buttons, its menu and the row's swipes.
void PostActionsTest::offersByStatus()
{
    QFETCH(QString, status);
    QFETCH(QStringList, actions);
    QFETCH(QStringList, buttons);
    QFETCH(bool, more);
    QFETCH(QStringList, leading);
    QFETCH(QStringList, trailing);

    const Post post = postfixtures::post(status);
    const QList<PostAction> offered = actionsFor(post);
    QCOMPARE(labels(offered), actions);
    // Checked in both directions: set for Delete, clear for the other kinds.
    for (const PostAction &a : offered)
        QCOMPARE(a.destructive, a.kind == PostAction::Kind::Delete);

    const ActionButtons layout = actionButtons(offered);
    QCOMPARE(labels(layout.buttons), buttons);
    QCOMPARE(layout.more, more);

    // The swipes are worked out from the post itself and not from the list above, so this also
    // checks that the two agree.
    const SwipeButtons swipes = swipeButtonsFor(post);
    QCOMPARE(labels(swipes.leading), leading);
    QCOMPARE(labels(swipes.trailing), trailing);
}

void PostActionsTest::swipeTones()
{
    // A failed post has one leading and two trailing buttons, so the indexes below exist: Retry,
    // then Duplicate and Delete.
    const SwipeButtons failed = swipeButtonsFor(postfixtures::post(u"failed"_s));
    QCOMPARE(failed.leading[0].tone, Tone::Accent);
    QCOMPARE(failed.trailing[0].tone, Tone::Grey);
    QCOMPARE(failed.trailing[1].tone, Tone::Danger);
}

void PostActionsTest::deleteQuestion()
{
    const DeleteQuestion published = deleteQuestionFor(postfixtures::post(u"published"_s));
    QCOMPARE(published.title, u"Delete this post?"_s);
    QCOMPARE(published.confirmLabel, u"Delete"_s);
    // The fixture post has no targets, so the platform names in this message do not come from the
    // post.
    QCOMPARE(published.message, u"This removes it from Corvanel only. It stays on Instagram and X."_s);
    QCOMPARE(deleteQuestionFor(postfixtures::post(u"scheduled"_s)).message,
             u"It won't be published. This can't be undone."_s);
}

void PostActionsTest::run_data()
{
    QTest::addColumn<PostAction::Kind>("kind");
    QTest::addColumn<QString>("status");
    // Matters to the two delete rows; the others expect no question in their log.
    QTest::addColumn<bool>("confirms");
    QTest::addColumn<ActionNotices>("notices");
    QTest::addColumn<QStringList>("log");

    using K = PostAction::Kind;
    QTest::newRow("edit opens the composer")
        << K::Edit << u"draft"_s << true << ActionNotices::Show << QStringList{u"edit p1"_s};
    // The notice follows the host's call. The next row runs the same action with Silent and loses
    // the notice but not the call.
    QTest::newRow("retry from the menu") << K::Retry << u"failed"_s << true << ActionNotices::Show
                                         << QStringList{u"retry"_s, u"notice: Retrying now"_s};
    QTest::newRow("retry from a swipe")
        << K::Retry << u"failed"_s << true << ActionNotices::Silent << QStringList{u"retry"_s};
    QTest::newRow("post now") << K::PostNow << u"draft"_s << true << ActionNotices::Show
                              << QStringList{u"publishNow"_s, u"notice: Publishing now"_s};
    QTest::newRow("move to drafts") << K::MoveToDrafts << u"scheduled"_s << true << ActionNotices::Show
                                    << QStringList{u"unschedule"_s, u"notice: Moved to drafts"_s};
    QTest::newRow("duplicate has no notice of its own")
        << K::Duplicate << u"published"_s << true << ActionNotices::Show << QStringList{u"duplicate"_s};
    // The selection is cleared only once the deletion has finished, and no notice follows although
    // notices are on.
    QTest::newRow("delete confirmed, then the selection cleared")
        << K::Delete << u"published"_s << true << ActionNotices::Show
        << QStringList{u"ask: This removes it from Corvanel only. It stays on Instagram and X."_s,
                       u"deleted"_s, u"clear selection"_s};
    // The question is the last entry: a refusal stops before deletePost() and leaves the selection
    // alone. Silent does not suppress the question.
    QTest::newRow("delete cancelled") << K::Delete << u"draft"_s << false << ActionNotices::Silent
                                      << QStringList{u"ask: It won't be published. This can't be undone."_s};
}

void PostActionsTest::run()
{
    QFETCH(PostAction::Kind, kind);
    QFETCH(QString, status);
    QFETCH(bool, confirms);
    QFETCH(ActionNotices, notices);
    QFETCH(QStringList, log);

    FakeHost host;
    host.confirms = confirms;
    // waitFor() spins an event loop until the task ends, which the timer in deletePost() needs,
    // and it keeps host alive for as long as the task uses it.
    QCoro::waitFor(runPostAction(kind, postfixtures::post(status), host, notices));
    QCOMPARE(host.log, log);
}

QTEST_GUILESS_MAIN(PostActionsTest)
#include "tst_post_actions.moc"
