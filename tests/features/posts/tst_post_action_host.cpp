/*
 * Runs RepositoryActionHost against the shared Feedback instance, with plain QObjects in place of
 * the window and of the screen an action came from. A confirmation is a coroutine that waits for
 * Feedback's answer; a notice depends on the origin being alive. Feedback outlives a single test,
 * so the window is detached at the end of each.
 */
#include "core/widgets/feedback.h"
#include "data/repository.h"
#include "features/posts/post_action_runner.h"
#include "state/app_state.h"

#include <QTest>
#include <QTimer>

#include <qcoro/qcorotask.h>

using namespace corvanel;
using namespace Qt::StringLiterals;

// The program's action host: how it asks and tells through Feedback.
class TestPostActionHost : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void confirmAnswersOnceTheUserDoes_data()
    {
        QTest::addColumn<bool>("withHost");
        QTest::addColumn<bool>("reply");
        QTest::addColumn<bool>("expected");
        // Without a window to ask in, the answer is "no" at once, and the action must not hang on it.
        QTest::newRow("no window") << false << true << false;
        QTest::newRow("confirmed") << true << true << true;
        QTest::newRow("cancelled") << true << false << false;
    }
    void confirmAnswersOnceTheUserDoes()
    {
        QFETCH(bool, withHost);
        QFETCH(bool, reply);
        QFETCH(bool, expected);
        QObject window;
        if (withHost)
            Feedback::instance()->attachHost(&window);
        RepositoryActionHost host(nullptr, &window);

        std::optional<bool> answer;
        // The lambda stays in a variable because a coroutine reads its captures from the lambda
        // object, which has to outlive the suspended task.
        auto ask = [&]() -> QCoro::Task<> {
            const bool confirmed = co_await host.confirmDestructive({u"Delete this post?"_s, u"m"_s, u"Delete"_s});
            answer = confirmed;
        };
        // A QCoro task starts at once and runs to its first suspension, so with a window the
        // question is already up when ask() returns.
        auto task = ask();
        if (withHost) {
            QVERIFY(!answer.has_value());
            QCOMPARE(Feedback::instance()->confirmTitle(), u"Delete this post?"_s);
            Feedback::instance()->answerConfirm(reply);
        }
        QTRY_VERIFY(answer.has_value());
        QCOMPARE(*answer, expected);
        Feedback::instance()->detachHost(&window);
    }

    void noticeOnlyWhileTheOriginIsOnScreen()
    {
        QObject window;
        Feedback::instance()->attachHost(&window);
        auto origin = std::make_unique<QObject>();
        RepositoryActionHost host(nullptr, origin.get());

        host.showNotice(u"Moved to drafts"_s);
        QVERIFY(Feedback::instance()->noticeVisible());
        // Without this the first notice would still be visible and the last check would fail.
        Feedback::instance()->dismissNotice();

        // The host still exists after its origin is gone, as when a screen closes during an
        // action; it has to notice that and stay silent.
        origin.reset();
        host.showNotice(u"Publishing now"_s);
        QVERIFY(!Feedback::instance()->noticeVisible());
        Feedback::instance()->detachHost(&window);
    }
};

QTEST_GUILESS_MAIN(TestPostActionHost)
#include "tst_post_action_host.moc"
