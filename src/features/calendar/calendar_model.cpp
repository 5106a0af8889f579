/*
 * Works out what a month or week calendar shows and moves posts between its days. Two watches
 * supply posts, one for the shown period and one for the selected day; their row signals are
 * gathered into a single followPosts, which groups the posts by day and then lets followDay build
 * the selected day's list. Mode, page, client and selection are shared state: a change writes the
 * field first, because the queries and page numbers are computed from it. m_revision goes up
 * before each cellsChanged. Moving and undoing write to the repository and leave the lists here
 * alone.
 */
#include "features/calendar/calendar_model.h"

#include "core/debug_console.h"
#include "core/format.h"
#include "core/post_status.h"
#include "data/repository.h"
#include "features/posts/posts_screen_model.h"
#include "state/app_state.h"
#include "state/navigator.h"
#include "state/notifiers.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace corvanel {

CalendarViewModel::CalendarViewModel(QObject *parent) : CalendarViewModel(AppState::current(), parent) {}

CalendarViewModel::CalendarViewModel(AppState &state, QObject *parent)
    : QObject(parent)
    , m_state(&state)
    , m_todayAt(state.clock().now())
    , m_posts(this, &state)
    , m_selectedPosts(this, &state)
    , m_day(this)
    , m_rows(state, m_day, this)
{
    ClientListModel *active = state.activeClients();
    const auto followActive = [this, active] {
        const bool can = active->count() > 0;
        if (can == m_canCompose)
            return;
        m_canCompose = can;
        Q_EMIT canComposeChanged();
    };
    connect(active, &KeyedListModel::countChanged, this, followActive);
    // countChanged tells of later changes; this call takes the count as it is now.
    followActive();

    ClientListModel *clients = state.clients();
    // A new colour changes no count, so dataChanged is watched as well.
    connect(clients, &QAbstractItemModel::dataChanged, this, &CalendarViewModel::followClients);
    connect(clients, &KeyedListModel::countChanged, this, &CalendarViewModel::followClients);
    connect(state.selectedClientId(), &SelectedClientNotifier::changed, this, &CalendarViewModel::followClient);
    connect(&state, &AppState::selectedClientChanged, this, &CalendarViewModel::followClient);

    // A new answer of the cache comes as a row-by-row change of the list: one signal for each row that
    // came, went, moved or changed, and a moved row still holds its old copy when its move is told.
    // The days are grouped again once the whole answer is in, not at every step.
    for (WatchedPostsModel *posts : {&m_posts, &m_selectedPosts}) {
        connect(posts, &QAbstractItemModel::rowsInserted, this, &CalendarViewModel::postsAnswered);
        connect(posts, &QAbstractItemModel::rowsRemoved, this, &CalendarViewModel::postsAnswered);
        connect(posts, &QAbstractItemModel::rowsMoved, this, &CalendarViewModel::postsAnswered);
        connect(posts, &QAbstractItemModel::dataChanged, this, &CalendarViewModel::postsAnswered);
        connect(posts, &QAbstractItemModel::modelReset, this, &CalendarViewModel::postsAnswered);
    }

    m_selected = today();
    followClients();
    followClient();

    m_minute.setInterval(60 * 1000);
    connect(&m_minute, &QTimer::timeout, this, [this] {
        // Time alone moves the now line, so the day is announced every minute even when no post
        // has changed.
        m_rows.refresh();
        Q_EMIT dayChanged();
    });
    m_minute.start();
}

QDate CalendarViewModel::today() const
{
    // An instant has a date only within a zone: 23:30 UTC on the 4th is already 08:30 on the 5th
    // in Asia/Tokyo. A change of m_zone can therefore change today.
    return inZone(m_todayAt, m_zone).date();
}

QString CalendarViewModel::title() const
{
    return titleFor(m_page);
}

QString CalendarViewModel::titleFor(int page) const
{
    return periodTitle(m_mode, periodStartFor(m_mode, page, today()));
}

QString CalendarViewModel::dayHeading() const
{
    return corvanel::dayHeading(m_selected, today(), m_zone);
}

QString CalendarViewModel::emptyText() const
{
    return emptyDayText(m_selected == today());
}

int CalendarViewModel::nowLine() const
{
    if (m_selected != today() || !m_state)
        return -1;
    return nowLinePosition(m_day.posts(), m_state->clock().now());
}

QString CalendarViewModel::newPostLabel() const
{
    return u"New post on "_s + formatPattern(m_selected, DatePattern::MonthDay);
}

bool CalendarViewModel::selectedInFuture() const
{
    return m_state && newPostTimeFor(m_selected, m_zone, m_state->clock().now()).has_value();
}

QList<DayCellView> CalendarViewModel::cells(int page) const
{
    const QDate start = periodStartFor(m_mode, page, today());
    const CellContext context{
        .today = today(),
        .selected = m_selected,
        .byDay = &m_byDay,
        .clientColors = m_clientColors,
        .zone = m_zone,
        .chipLimit = m_mode == CalMode::Month ? monthChipLimit : weekChipLimit,
    };
    return corvanel::cellsFor(m_mode, start, context);
}

QVariantList CalendarViewModel::cellsFor(int page) const
{
    QVariantList list;
    for (const DayCellView &cell : cells(page))
        list.append(QVariant::fromValue(cell));
    return list;
}

void CalendarViewModel::setMode(int mode)
{
    if (mode != int(CalMode::Month) && mode != int(CalMode::Week))
        return;
    m_mode = CalMode(mode);
    // The old page number belongs to the old mode, so it is worked out again to hold the selected
    // day.
    m_page = pageFor(m_mode, m_selected, today());
    Q_EMIT pageRequested(m_page, false);
    followQuery();
    // The cells change shape even when the page number stays.
    Q_EMIT periodChanged();
    ++m_revision;
    Q_EMIT cellsChanged();
}

void CalendarViewModel::settle(int page)
{
    // step, moveSelection and goToday only request a page; m_page and the period's query follow
    // when settle is called with it.
    if (page == m_page)
        return;
    m_page = page;
    followQuery();
    Q_EMIT periodChanged();
}

void CalendarViewModel::select(QDate day)
{
    if (!day.isValid() || day == m_selected)
        return;
    m_selected = day;
    followDay();
}

void CalendarViewModel::moveSelection(int days)
{
    select(m_selected.addDays(days));
    // In month mode, going from 31 March to 1 April leaves the shown page, so the page that holds
    // the new day is requested. A move within the page requests nothing.
    const int holding = pageFor(m_mode, m_selected, today());
    if (holding != m_page)
        Q_EMIT pageRequested(holding, true);
}

void CalendarViewModel::step(int periods)
{
    Q_EMIT pageRequested(m_page + periods, true);
}

void CalendarViewModel::goToday()
{
    if (!m_state)
        return;
    m_todayAt = m_state->clock().now();
    m_selected = today();
    followDay();
    Q_EMIT pageRequested(calendarHomePage, true);
}

void CalendarViewModel::newPost()
{
    if (!m_state || !m_canCompose)
        return;
    const std::optional<QDateTime> at = newPostTimeFor(m_selected, m_zone, m_state->clock().now());
    m_state->navigator()->newPost(at.value_or(QDateTime()));
}

void CalendarViewModel::openFirst(double windowWidth)
{
    if (!m_state || m_day.posts().isEmpty())
        return;
    m_state->navigator()->openPost(m_day.posts().first().id, windowWidth);
}

void CalendarViewModel::followClients()
{
    if (!m_state)
        return;
    m_clientColors.clear();
    for (const Client &client : m_state->clients()->clients())
        m_clientColors.insert(client.id, client.color);
    ++m_revision;
    Q_EMIT cellsChanged();
}

void CalendarViewModel::followClient()
{
    if (!m_state)
        return;
    const ClientView client = m_state->selectedClient();
    m_clientId = m_state->selectedClientId()->id();
    // A client not read yet has no zone to show its days in; the machine's stands in until it is.
    m_zone = m_clientId && client.valid ? client.timezone : QString();
    m_rows.setShowClient(!m_clientId.has_value());
    followQuery();
    // Posts already held are regrouped at once, since the new zone can put them on other days
    // before the new query has answered.
    followPosts();
    Q_EMIT periodChanged();
}

void CalendarViewModel::followQuery()
{
    m_posts.setQuery(calendarQuery(m_mode, periodStartFor(m_mode, m_page, today()), m_clientId, m_zone));
}

void CalendarViewModel::postsAnswered()
{
    // One queued call serves a burst: ten row signals in one answer set the flag once and lead to
    // one followPosts, run when control is back in the event loop.
    if (m_postsPending)
        return;
    m_postsPending = true;
    QMetaObject::invokeMethod(this, &CalendarViewModel::followPosts, Qt::QueuedConnection);
}

void CalendarViewModel::followPosts()
{
    // Cleared before the work, so a row signal raised while grouping queues another pass instead
    // of being lost.
    m_postsPending = false;
    m_byDay = postsByDay(m_posts.posts(), m_zone);
    followDay();
}

void CalendarViewModel::followDay()
{
    m_selectedPosts.setQuery(dayQuery(m_selected, m_clientId, m_zone));
    // Whichever watch has answered for the day: the shown period's holds it unless the pager moved
    // away, and the day's own may still hold another day's posts until it answers.
    QList<Post> posts = m_byDay.value(m_selected);
    // Joins both watches by id. If the period holds A and B and the day's watch B and C, B is not
    // repeated, and C is added if it falls on the selected day. Appending works on a copy and
    // leaves m_byDay as it was.
    for (const Post &post : m_selectedPosts.posts()) {
        const bool listed = std::any_of(posts.cbegin(), posts.cend(), [&](const Post &p) { return p.id == post.id; });
        if (!listed && dayOf(post, m_zone) == m_selected)
            posts.append(post);
    }
    m_day.setPosts(dayList(posts));
    Q_EMIT dayChanged();
    ++m_revision;
    Q_EMIT cellsChanged();
}

void CalendarViewModel::setRefreshing(bool refreshing)
{
    if (refreshing == m_refreshing)
        return;
    m_refreshing = refreshing;
    Q_EMIT refreshingChanged();
}

void CalendarViewModel::refresh()
{
    runDetached(refreshTask());
}

QCoro::Task<> CalendarViewModel::refreshTask()
{
    // A refresh asked for while one is running is dropped.
    if (m_refreshing || !m_state)
        co_return;
    setRefreshing(true);
    QPointer<CalendarViewModel> self(this);
    co_await synchronise(m_state->repository());
    if (self)
        self->setRefreshing(false);
}


// Returns a copy, which stays whole when a watch changes its list during a later await. A post
// held by both watches comes from the period's.
std::optional<Post> CalendarViewModel::cachedPost(const QString &postId) const
{
    for (const WatchedPostsModel *posts : {&m_posts, &m_selectedPosts}) {
        for (const Post &post : posts->posts()) {
            if (post.id == postId)
                return post;
        }
    }
    return std::nullopt;
}

bool CalendarViewModel::canMovePost(const QString &postId) const
{
    const std::optional<Post> post = cachedPost(postId);
    return post && canMove(*post);
}

void CalendarViewModel::movePost(const QString &postId, QDate day)
{
    runDetached(moveTask(postId, day));
}

// The id is taken by value because the caller's string may be gone while this coroutine is
// suspended.
QCoro::Task<> CalendarViewModel::moveTask(QString postId, QDate day)
{
    const std::optional<Post> post = cachedPost(postId);
    if (!m_state || !post || !canMove(*post) || dayOf(*post, m_zone) == day)
        co_return;
    const std::optional<QDateTime> at = movedTime(*post, day, m_zone);
    if (!at)
        co_return;
    // Read once, so the refusal and the test of the old time below judge by the same moment.
    const QDateTime now = m_state->clock().now();
    if (const QString refusal = moveRefusal(day, today(), *at, now); !refusal.isEmpty()) {
        Q_EMIT notice(refusal, true, false);
        co_return;
    }
    const QDateTime from = post->scheduledAt->toDateTime();
    QPointer<CalendarViewModel> self(this);
    co_await reschedule(*post, *at);
    if (!self)
        co_return;
    // One move is remembered, the latest. The notice's last argument is true while the old time is
    // still ahead: for a move made at 10:00, an old time of 11:00 gives true and 09:00 false.
    // undoTask tests this again, since time may have passed.
    m_movedId = postId;
    m_movedFrom = from;
    Q_EMIT notice(u"Moved to "_s + formatPattern(day, DatePattern::WeekdayMonthDay) + u"."_s, false, from > now);
}

void CalendarViewModel::undoMove()
{
    runDetached(undoTask());
}

QCoro::Task<> CalendarViewModel::undoTask()
{
    const std::optional<Post> post = cachedPost(m_movedId);
    if (!m_state || !post || !m_movedFrom.isValid() || m_movedFrom <= m_state->clock().now())
        co_return;
    // Copied and cleared before the await, so a second undo finds no valid time and returns.
    const QDateTime from = m_movedFrom;
    m_movedId.clear();
    m_movedFrom = QDateTime();
    co_await reschedule(*post, from);
}

QCoro::Task<> CalendarViewModel::reschedule(Post post, QDateTime at)
{
    QPointer<Repository> repository = m_state ? m_state->repository() : nullptr;
    if (!repository)
        co_return;
    try {
        // A draft is updated with its own caption, media and targets, so only the time differs; a
        // post of another status is given its new time through schedule.
        if (postStatusOf(post.status) == PostStatus::Draft) {
            QCoro::Task<> update = repository->updatePost(post, post.caption, post.media, Timestamp(at), post.targets);
            co_await std::move(update);
        } else {
            QCoro::Task<> schedule = repository->schedule(post, Timestamp(at));
            co_await std::move(schedule);
        }
    } catch (...) {
        // The repository reports what the server refused; a failure here is a fault of the cache.
        reportUncaught(std::current_exception());
    }
}

} // namespace corvanel
