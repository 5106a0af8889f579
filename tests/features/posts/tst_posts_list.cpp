/*
 * Checks the rules that turn a segment, a client and the time into queries, footers and empty
 * states, then the paging state built on them. The first part is table-driven: each `_data` slot
 * fills rows that its namesake fetches by column name. The second part drives `PostsScreenState`
 * through a fake loader that answers, fails or waits on demand. An unheld load runs to its end
 * inside `loadMore()`, so its effects can be compared on the next line; a held one needs
 * `letGo()`.
 */
#include "features/posts/posts_list.h"

#include "post_fixtures.h"

#include <QSignalSpy>
#include <QTest>

#include <QCoroSignal>

#include <stdexcept>

using namespace Qt::StringLiterals;
using namespace corvanel;
using postfixtures::at;
using postfixtures::utc;

namespace {

using OptText = std::optional<QString>;

// Stands in for the server: records each page asked for, answers with `next` or fails, and can hold
// its answer until released.
class FakePages : public QObject
{
    Q_OBJECT

public:
    QList<std::pair<LoadMoreQuery, OptText>> calls{};
    // The cursor handed back with the next answer; empty means there is no further page.
    OptText next{};
    bool fail = false;
    // Read when a load starts, so clearing it does not free a load that is already waiting; only
    // `release` does.
    bool hold = false;

    // The returned function keeps a bare pointer to this object, so the fake must outlive the
    // state and its loads. The tests declare it before the state for that reason.
    PostsScreenState::Loader loader()
    {
        return [this](LoadMoreQuery query, OptText cursor) {
            return load(this, std::move(query), std::move(cursor));
        };
    }

    // Lets a held answer go, and gives the waiting load the turn of the event loop it resumes on.
    void letGo()
    {
        Q_EMIT release();
        QCoreApplication::processEvents();
    }

Q_SIGNALS:
    void release();

private:
    // Static, with the object passed as a parameter, because parameters are copied into the
    // coroutine's frame. Captures would stay in the lambda, which can go away while a held load is
    // still waiting.
    static QCoro::Task<OptText> load(FakePages *self, LoadMoreQuery query, OptText cursor)
    {
        // Recorded before waiting or failing, so `calls` counts requests made and not answers
        // given.
        self->calls.append({std::move(query), std::move(cursor)});
        if (self->hold)
            co_await qCoro(self, &FakePages::release);
        // Looked at after the wait, so a test can still decide how a held load ends.
        if (self->fail)
            throw std::runtime_error("no answer");
        // A copy: QCoro moves from whatever co_return names.
        OptText next = self->next;
        co_return next;
    }
};

} // namespace

// The macro specialises a Qt template, so it has to stand outside every namespace and use the
// qualified name.
Q_DECLARE_METATYPE(corvanel::PostSegment)

class PostsListTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void queryBySegment_data();
    void queryBySegment();
    void upcomingLowerBound_data();
    void upcomingLowerBound();
    void showMoreVisibility_data();
    void showMoreVisibility();
    void showMoreQuery_data();
    void showMoreQuery();
    void emptyStates_data();
    void emptyStates();
    void footerPagesUntilNoCursor();
    void failedLoadKeepsState();
    void loadEndingAfterSegmentChangeIsDropped();
    void stateGoneBeforeLoadEnds();
};

void PostsListTest::queryBySegment_data()
{
    QTest::addColumn<PostSegment>("segment");
    QTest::addColumn<OptText>("clientId");
    QTest::addColumn<QString>("statuses");
    QTest::addColumn<bool>("descending");
    QTest::addColumn<std::optional<Timestamp>>("from");

    // Now is 14:37:12.345 UTC: the upcoming bound is 13:00 sharp.
    QTest::newRow("upcoming, all clients") << PostSegment::Upcoming << OptText{} << u"scheduled,publishing"_s
                                           << false << std::optional(at(u"2026-03-04T13:00:00Z"_s));
    // Only Upcoming has a lower time bound and ascending order; the other segments must leave
    // `from` unset although they are given the same moment.
    QTest::newRow("drafts of one client")
        << PostSegment::Drafts << OptText(u"c7"_s) << u"draft"_s << true << std::optional<Timestamp>{};
    QTest::newRow("published") << PostSegment::Published << OptText{} << u"published"_s << true
                               << std::optional<Timestamp>{};
    QTest::newRow("failed") << PostSegment::Failed << OptText(u"c7"_s) << u"failed"_s << true
                            << std::optional<Timestamp>{};
}

void PostsListTest::queryBySegment()
{
    QFETCH(PostSegment, segment);
    QFETCH(OptText, clientId);
    QFETCH(QString, statuses);
    QFETCH(bool, descending);
    QFETCH(std::optional<Timestamp>, from);

    const PostQuery q = queryFor(segment, clientId, 120, utc(u"2026-03-04T14:37:12.345Z"_s));
    QCOMPARE(q.clientId, clientId);
    QCOMPARE(q.statuses, statuses);
    QCOMPARE(q.descending, descending);
    QCOMPARE(q.from, from);
    QCOMPARE(q.to, std::optional<Timestamp>{});
    QCOMPARE(q.limit, 120);
}

// Whether a scheduled post `ago` before now is still listed under Upcoming, and that the query is the
// same for every moment of the hour.
void PostsListTest::upcomingLowerBound_data()
{
    QTest::addColumn<QDateTime>("now");
    QTest::addColumn<qint64>("agoSeconds");
    QTest::addColumn<bool>("listed");

    const QDateTime onTheHour = utc(u"2026-03-04T14:00:00Z"_s);
    const QDateTime endOfHour = utc(u"2026-03-04T14:59:59.999Z"_s);
    // At 14:00 the bound is 13:00, the start of the hour less one hour. The post was due at 13:10,
    // so it stays.
    QTest::newRow("50 minutes ago, hour just begun") << onTheHour << qint64(50 * 60) << true;
    QTest::newRow("50 minutes ago, hour nearly over") << endOfHour << qint64(50 * 60) << true;
    // Due at 13:00, exactly on the bound, which is inclusive.
    QTest::newRow("an hour ago exactly") << onTheHour << qint64(3600) << true;
    // Due at 12:59:59, one second before the bound.
    QTest::newRow("just over an hour ago, hour just begun") << onTheHour << qint64(3601) << false;
    // At 14:59:59.999 the bound is still 13:00, and the post was due at 13:00:00.999. The grace
    // period therefore ranges from one hour to almost two.
    QTest::newRow("nearly two hours ago, hour nearly over") << endOfHour << qint64(7199) << true;
    QTest::newRow("just over two hours ago") << endOfHour << qint64(7201) << false;
    // The bound falls on the previous day, 23:00 on 4 March, and the post was due at 23:20.
    QTest::newRow("midnight crossing") << utc(u"2026-03-05T00:10:00Z"_s) << qint64(50 * 60) << true;
}

void PostsListTest::upcomingLowerBound()
{
    QFETCH(QDateTime, now);
    QFETCH(qint64, agoSeconds);
    QFETCH(bool, listed);

    const PostQuery q = queryFor(PostSegment::Upcoming, std::nullopt, 60, now);
    // On failure QVERIFY returns from the slot, so the empty optional is not dereferenced below.
    QVERIFY(q.from.has_value());
    QCOMPARE(Timestamp(now.addSecs(-agoSeconds)) >= *q.from, listed);

    // Cuts `now` down to its hour, 14:59:59.999 to 14:00. Whole queries are compared, so no other
    // field may vary within the hour either, while the next hour must give a different query.
    const QDateTime hourStart(now.date(), QTime(now.time().hour(), 0), Qt::UTC);
    QCOMPARE(queryFor(PostSegment::Upcoming, std::nullopt, 60, hourStart), q);
    QVERIFY(queryFor(PostSegment::Upcoming, std::nullopt, 60, hourStart.addSecs(3600)) != q);
}

void PostsListTest::showMoreVisibility_data()
{
    QTest::addColumn<PostSegment>("segment");
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("limit");
    QTest::addColumn<bool>("shown");

    // A list that fills its limit may have more rows behind it, so the button shows.
    QTest::newRow("upcoming filled its limit") << PostSegment::Upcoming << 60 << 60 << true;
    QTest::newRow("drafts one short") << PostSegment::Drafts << 59 << 60 << false;
    // Rows are measured against the current limit, not the first page's size: 119 would fill 60
    // but falls short of 120.
    QTest::newRow("failed after a rise") << PostSegment::Failed << 119 << 120 << false;
    QTest::newRow("failed filled the raised limit") << PostSegment::Failed << 120 << 120 << true;
    // Published offers the button however few rows there are, even none.
    QTest::newRow("published, few rows") << PostSegment::Published << 3 << 60 << true;
    QTest::newRow("published, empty") << PostSegment::Published << 0 << 60 << true;
}

void PostsListTest::showMoreVisibility()
{
    QFETCH(PostSegment, segment);
    QFETCH(int, rows);
    QFETCH(int, limit);
    QFETCH(bool, shown);
    QCOMPARE(showsLoadMore(segment, rows, limit), shown);
}

void PostsListTest::showMoreQuery_data()
{
    QTest::addColumn<PostSegment>("segment");
    QTest::addColumn<OptText>("clientId");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("order");

    // The Upcoming list covers scheduled and publishing posts, but its paging asks for scheduled
    // ones alone, in the list's own ascending order.
    QTest::newRow("upcoming pages scheduled posts forwards")
        << PostSegment::Upcoming << OptText(u"c1"_s) << u"scheduled"_s << u"asc"_s;
    QTest::newRow("drafts") << PostSegment::Drafts << OptText{} << u"draft"_s << u"desc"_s;
    QTest::newRow("published") << PostSegment::Published << OptText(u"c1"_s) << u"published"_s << u"desc"_s;
    QTest::newRow("failed") << PostSegment::Failed << OptText{} << u"failed"_s << u"desc"_s;
}

void PostsListTest::showMoreQuery()
{
    QFETCH(PostSegment, segment);
    QFETCH(OptText, clientId);
    QFETCH(QString, status);
    QFETCH(QString, order);

    const LoadMoreQuery q = loadMoreQueryFor(segment, clientId);
    QCOMPARE(q.status, QStringList{status});
    QCOMPARE(q.clientId, clientId);
    QCOMPARE(q.order, order);

    // As sent: the one status, the order, and a client key only when one client is shown.
    const ApiQuery keys = apiQueryFor(q);
    QCOMPARE(keys.value(u"status"_s).toStringList(), QStringList{status});
    QCOMPARE(keys.value(u"order"_s).toString(), order);
    // Without a client the key must be absent, not present with an empty value.
    QCOMPARE(keys.contains(u"client_id"_s), clientId.has_value());
    if (clientId)
        QCOMPARE(keys.value(u"client_id"_s).toString(), *clientId);
}

void PostsListTest::emptyStates_data()
{
    QTest::addColumn<PostSegment>("segment");
    QTest::addColumn<bool>("hasActiveClient");
    QTest::addColumn<OptText>("clientName");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("message");
    QTest::addColumn<EmptyState::Action>("action");

    // Having no active client outranks the segment, so Failed shows the first-client prompt
    // instead of its own text.
    QTest::newRow("no active client, failed segment")
        << PostSegment::Failed << false << OptText{} << u"Add your first client"_s
        << u"Each client gets their own accounts, queue and calendar."_s << EmptyState::Action::AddClient;
    QTest::newRow("upcoming for one client")
        << PostSegment::Upcoming << true << OptText(u"Bakery"_s) << u"Nothing scheduled"_s
        << u"Nothing is lined up for Bakery yet."_s << EmptyState::Action::NewPost;
    QTest::newRow("upcoming for all clients")
        << PostSegment::Upcoming << true << OptText{} << u"Nothing scheduled"_s
        << u"Nothing is lined up for any client yet."_s << EmptyState::Action::NewPost;
    QTest::newRow("drafts") << PostSegment::Drafts << true << OptText{} << u"No drafts"_s
                            << u"Posts you save for later show up here."_s << EmptyState::Action::None;
    QTest::newRow("published") << PostSegment::Published << true << OptText{} << u"Nothing published yet"_s
                               << u"Published posts will appear here with links."_s
                               << EmptyState::Action::None;
}

void PostsListTest::emptyStates()
{
    QFETCH(PostSegment, segment);
    QFETCH(bool, hasActiveClient);
    QFETCH(OptText, clientName);
    QFETCH(QString, title);
    QFETCH(QString, message);
    QFETCH(EmptyState::Action, action);

    const EmptyState state = emptyStateFor(segment, hasActiveClient, clientName);
    QCOMPARE(state.title, title);
    QCOMPARE(state.message, message);
    QCOMPARE(state.action, action);
    // A label goes with an action and is empty without one. Only AddClient carries a route;
    // NewPost leaves it empty.
    QCOMPARE(state.actionLabel.isEmpty(), action == EmptyState::Action::None);
    QCOMPARE(state.route, action == EmptyState::Action::AddClient ? u"/settings/clients"_s : QString());
}

void PostsListTest::footerPagesUntilNoCursor()
{
    FakePages pages;
    ManualClock clock(utc(u"2026-03-04T14:37:00Z"_s));
    PostsScreenState state(pages.loader(), clock);
    state.setClientIdText(u"c1"_s);
    state.setSegment(PostSegment::Drafts);

    pages.next = u"page-2"_s;
    state.loadMore();
    QCOMPARE(pages.calls.size(), 1);
    QCOMPARE(pages.calls[0].first, loadMoreQueryFor(PostSegment::Drafts, u"c1"_s));
    // The first page is asked for without a cursor; the answer's cursor is then kept for the
    // second call.
    QCOMPARE(pages.calls[0].second, OptText{});
    QCOMPARE(state.cursor(), OptText(u"page-2"_s));
    QCOMPARE(state.done(), false);
    // Each page that arrives raises the row limit by 60, the last one included: 120 here, 180
    // after the second.
    QCOMPARE(state.limit(), 120);
    QCOMPARE(state.query(), queryFor(PostSegment::Drafts, u"c1"_s, 120, clock.now()));

    pages.next.reset();
    state.loadMore();
    QCOMPARE(pages.calls[1].second, OptText(u"page-2"_s));
    QCOMPARE(state.done(), true);
    QCOMPARE(state.footerText(), u"That's everything"_s);
    QCOMPARE(state.limit(), 180);
    QCOMPARE(state.loading(), false);

    // Nothing more to ask for.
    state.loadMore();
    // Once done, `loadMore()` returns without calling the loader.
    QCOMPARE(pages.calls.size(), 2);

    // Another segment starts again: first page, first limit, the button back.
    state.setSegmentIndex(int(PostSegment::Published));
    QCOMPARE(state.segment(), PostSegment::Published);
    QCOMPARE(state.limit(), postsPageSize);
    QCOMPARE(state.done(), false);
    QCOMPARE(state.cursor(), OptText{});
    QCOMPARE(state.footerText(), u"Show more"_s);
    // Zero rows suffice here because the segment is Published.
    QVERIFY(state.showsFooter(0));

    // So does another client.
    pages.next = u"p"_s;
    // Moves the cursor and limit off their starting values, so that the reset by the client change
    // can be seen.
    state.loadMore();
    QCOMPARE(state.limit(), 120);
    state.setClientIdText(QString());
    QCOMPARE(state.clientId(), OptText{});
    QCOMPARE(state.limit(), postsPageSize);
    QCOMPARE(state.cursor(), OptText{});
}

void PostsListTest::failedLoadKeepsState()
{
    FakePages pages;
    PostsScreenState state(pages.loader());
    QSignalSpy notices(&state, &PostsScreenState::notice);

    // One good page comes first, so the failure has a cursor and a raised limit to preserve.
    pages.next = u"page-2"_s;
    state.loadMore();
    pages.fail = true;
    state.loadMore();

    QCOMPARE(notices.size(), 1);
    QCOMPARE(notices[0][0].toString(), u"Couldn't load more right now."_s);
    QCOMPARE(notices[0][1].toBool(), true);
    QCOMPARE(state.cursor(), OptText(u"page-2"_s));
    QCOMPARE(state.done(), false);
    QCOMPARE(state.limit(), 120);
    QCOMPARE(state.loading(), false);

    // The same page is asked for again.
    pages.fail = false;
    state.loadMore();
    QCOMPARE(pages.calls[2].second, OptText(u"page-2"_s));
}

void PostsListTest::loadEndingAfterSegmentChangeIsDropped()
{
    FakePages pages;
    PostsScreenState state(pages.loader());
    pages.hold = true;
    pages.next = u"drafts-page-2"_s;
    state.setSegment(PostSegment::Drafts);

    state.loadMore();
    QCOMPARE(state.loading(), true);
    // A second press while a load is running is ignored, so the call count stays at one.
    state.loadMore();
    QCOMPARE(pages.calls.size(), 1);

    state.setSegment(PostSegment::Failed);
    // The change of segment ends the loading state at once, though the old load is still waiting.
    QCOMPARE(state.loading(), false);
    pages.letGo();

    QCOMPARE(pages.calls.size(), 1);
    // The late answer carried `drafts-page-2`; keeping it would make Failed continue from a Drafts
    // cursor.
    QCOMPARE(state.cursor(), OptText{});
    QCOMPARE(state.limit(), postsPageSize);
    QCOMPARE(state.done(), false);

    // The new segment pages from its own start.
    pages.hold = false;
    state.loadMore();
    QCOMPARE(pages.calls[1], std::pair(loadMoreQueryFor(PostSegment::Failed, std::nullopt), OptText{}));
    // `next` was not changed, so this text now comes from the new load's own answer.
    QCOMPARE(state.cursor(), OptText(u"drafts-page-2"_s));
}

void PostsListTest::stateGoneBeforeLoadEnds()
{
    FakePages pages;
    pages.hold = true;
    // Held by pointer so that it can be destroyed while its load waits and `pages` lives on.
    auto state = std::make_unique<PostsScreenState>(pages.loader());
    state->loadMore();
    state.reset();
    // Resumes the load after its state is gone; finishing it must neither touch the state nor ask
    // for another page.
    pages.letGo();
    QCOMPARE(pages.calls.size(), 1);
}

QTEST_GUILESS_MAIN(PostsListTest)
#include "tst_posts_list.moc"
