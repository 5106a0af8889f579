/*
 * Decides what the posts screen lists for a segment and client, and runs its "Show more" paging.
 * Free functions map a segment to its label, cache query, server query and empty state;
 * PostsScreenState holds the current choice and calls them with it. A new segment or client goes
 * through restart(), which takes paging back to the start and emits queryChanged, the cue to read
 * query() again. loadMoreTask() fetches one server page at a time and uses the result only if no
 * restart came in between.
 */
#include "features/posts/posts_list.h"

#include "core/post_status.h"

using namespace Qt::StringLiterals;

namespace corvanel {

namespace {

constexpr qint64 hourMs = 3600 * 1000;

// The whole UTC hour that `ms` falls in (rounded down, before 1970 too).
qint64 hourFloor(qint64 ms)
{
    // The remainder takes the sign of `ms`, so a negative one is moved up by an hour first: for -1
    // it becomes 3599999, and the result is -3600000, the hour before 1970.
    const qint64 r = ms % hourMs;
    return ms - (r < 0 ? r + hourMs : r);
}

// The one status "Show more" pages through for each segment.
QString serverStatus(PostSegment segment)
{
    switch (segment) {
    case PostSegment::Upcoming:
        return postStatusValue(PostStatus::Scheduled);
    case PostSegment::Drafts:
        return postStatusValue(PostStatus::Draft);
    case PostSegment::Published:
        return postStatusValue(PostStatus::Published);
    case PostSegment::Failed:
        return postStatusValue(PostStatus::Failed);
    }
    // A value outside the enum is undefined behaviour here, so an index must be checked before it
    // is cast, as setSegmentIndex() does.
    Q_UNREACHABLE();
}

} // namespace

QString segmentLabel(PostSegment segment)
{
    switch (segment) {
    case PostSegment::Upcoming:
        return u"Upcoming"_s;
    case PostSegment::Drafts:
        return u"Drafts"_s;
    case PostSegment::Published:
        return u"Published"_s;
    case PostSegment::Failed:
        return u"Failed"_s;
    }
    Q_UNREACHABLE();
}

QStringList segmentLabels()
{
    QStringList labels{};
    // The cast relies on the segments being numbered from 0 without gaps, and on postSegmentCount
    // matching them.
    for (int i = 0; i < postSegmentCount; ++i)
        labels.append(segmentLabel(static_cast<PostSegment>(i)));
    return labels;
}

PostQuery queryFor(PostSegment segment, const std::optional<QString> &clientId, int limit,
                   const QDateTime &now)
{
    PostQuery query{.clientId = clientId, .limit = limit};
    if (segment == PostSegment::Upcoming) {
        query.statuses = u"scheduled,publishing"_s;
        // At 14:37 UTC, an hour back is 13:37, cut to 13:00; the bound stays there until 15:00 and
        // then becomes 14:00. The list thus reaches back between one and two hours.
        query.from = Timestamp::fromMSecsSinceEpoch(hourFloor(now.toMSecsSinceEpoch() - hourMs));
        query.descending = false;
    } else {
        query.statuses = serverStatus(segment);
        query.descending = true;
    }
    return query;
}

bool showsLoadMore(PostSegment segment, qsizetype rowCount, int limit)
{
    // A full list may have more behind it: 60 rows at a limit of 60 show the footer, 59 do not,
    // except in Published.
    return segment == PostSegment::Published || rowCount >= limit;
}

LoadMoreQuery loadMoreQueryFor(PostSegment segment, const std::optional<QString> &clientId)
{
    return LoadMoreQuery{
        .status = {serverStatus(segment)},
        .clientId = clientId,
        .order = segment == PostSegment::Upcoming ? u"asc"_s : u"desc"_s,
    };
}

ApiQuery apiQueryFor(const LoadMoreQuery &query)
{
    ApiQuery keys{{u"status"_s, query.status}, {u"order"_s, query.order}};
    if (query.clientId)
        keys.insert(u"client_id"_s, *query.clientId);
    return keys;
}

EmptyState emptyStateFor(PostSegment segment, bool hasActiveClient, const std::optional<QString> &clientName)
{
    if (!hasActiveClient) {
        return EmptyState{
            .icon = u"person_2"_s,
            .title = u"Add your first client"_s,
            .message = u"Each client gets their own accounts, queue and calendar."_s,
            .actionLabel = u"Add client"_s,
            .action = EmptyState::Action::AddClient,
            .route = u"/settings/clients"_s,
        };
    }
    switch (segment) {
    case PostSegment::Upcoming:
        return EmptyState{
            .icon = u"calendar_badge_plus"_s,
            .title = u"Nothing scheduled"_s,
            .message = u"Nothing is lined up for "_s + clientName.value_or(u"any client"_s) + u" yet."_s,
            .actionLabel = u"New post"_s,
            .action = EmptyState::Action::NewPost,
        };
    case PostSegment::Drafts:
        return EmptyState{
            .icon = u"doc_text"_s,
            .title = u"No drafts"_s,
            .message = u"Posts you save for later show up here."_s,
        };
    case PostSegment::Published:
        return EmptyState{
            .icon = u"checkmark_seal"_s,
            .title = u"Nothing published yet"_s,
            .message = u"Published posts will appear here with links."_s,
        };
    case PostSegment::Failed:
        return EmptyState{
            .icon = u"hand_thumbsup"_s,
            .title = u"All good"_s,
            .message = u"No failed posts. When something fails, it shows here with a Retry button."_s,
        };
    }
    Q_UNREACHABLE();
}

// The clock is kept by reference and must outlive this object. Nothing is emitted here, so the
// owner has to read query() once itself before it relies on queryChanged.
PostsScreenState::PostsScreenState(Loader loader, const Clock &clock, QObject *parent)
    : QObject(parent), m_loader(std::move(loader)), m_clock(clock)
{}

void PostsScreenState::setSegment(PostSegment segment)
{
    if (segment == m_segment)
        return;
    m_segment = segment;
    Q_EMIT segmentChanged();
    Q_EMIT emptyStateChanged();
    // Last, so that queryChanged goes out when both the segment and the limit are the new ones.
    restart();
}

void PostsScreenState::setSegmentIndex(int index)
{
    if (index >= 0 && index < postSegmentCount)
        setSegment(static_cast<PostSegment>(index));
}

void PostsScreenState::setClientId(const std::optional<QString> &clientId)
{
    if (clientId == m_clientId)
        return;
    m_clientId = clientId;
    Q_EMIT clientChanged();
    Q_EMIT emptyStateChanged();
    restart();
}

void PostsScreenState::setClientIdText(const QString &clientId)
{
    // An empty string must become "absent"; kept as an id, it would filter the list by an empty
    // client instead of showing all.
    setClientId(clientId.isEmpty() ? std::nullopt : std::optional<QString>(clientId));
}

void PostsScreenState::setClientName(const QString &name)
{
    if (name == m_clientName)
        return;
    // The name appears only in the empty state's words, so the paging is left alone.
    m_clientName = name;
    Q_EMIT clientNameChanged();
    Q_EMIT emptyStateChanged();
}

void PostsScreenState::setHasActiveClient(bool has)
{
    if (has == m_hasActiveClient)
        return;
    m_hasActiveClient = has;
    Q_EMIT hasActiveClientChanged();
    Q_EMIT emptyStateChanged();
}

QString PostsScreenState::footerText() const
{
    return m_done ? u"That's everything"_s : u"Show more"_s;
}

EmptyState PostsScreenState::emptyState() const
{
    // A name left set while all clients are shown is ignored, and a selected client without a name
    // also reads as "any client".
    const std::optional<QString> name =
        m_clientId && !m_clientName.isEmpty() ? std::optional<QString>(m_clientName) : std::nullopt;
    return emptyStateFor(m_segment, m_hasActiveClient, name);
}

PostQuery PostsScreenState::query() const
{
    // The time is read on each call, and no signal tells when Upcoming's hour turns: whoever
    // watches the list has to ask again as time passes.
    return queryFor(m_segment, m_clientId, m_limit, m_clock.now());
}

bool PostsScreenState::showsFooter(int rowCount) const
{
    return showsLoadMore(m_segment, rowCount, m_limit);
}

void PostsScreenState::restart()
{
    // A load still running finds its ticket void and returns before it clears m_loading, so the
    // flag is cleared here; otherwise "Show more" would stay blocked for the new list.
    m_latest.drop();
    m_cursor.reset();
    m_done = false;
    m_loading = false;
    m_limit = postsPageSize;
    Q_EMIT limitChanged();
    Q_EMIT footerChanged();
    Q_EMIT queryChanged();
}

void PostsScreenState::loadMore()
{
    // Runs on by itself; the task guards against this object ending first.
    loadMoreTask();
}

QCoro::Task<> PostsScreenState::loadMoreTask()
{
    if (m_loading || m_done)
        co_return;
    // Set before the first wait, so that a second press meanwhile returns at the check above.
    m_loading = true;
    Q_EMIT footerChanged();

    // Taken before the wait. Afterwards this object may have been restarted or destroyed, so no
    // member may be touched until the ticket has been checked.
    const LatestCall::Ticket ticket = m_latest.start(this);
    std::optional<QString> next{};
    bool failed = false;
    try {
        next = co_await m_loader(loadMoreQueryFor(m_segment, m_clientId), m_cursor);
    } catch (...) {
        // Only a local is set: the failure of a dropped load must not raise a notice over another
        // list.
        failed = true;
    }
    // The page belongs to a segment and client no longer shown: its posts are cached, but its cursor
    // would page the wrong list.
    if (!ticket)
        co_return;

    m_loading = false;
    if (failed) {
        Q_EMIT footerChanged();
        Q_EMIT notice(u"Couldn't load more right now."_s, true);
        co_return;
    }
    // Without a next cursor this was the last page. The limit still grows, so that the page's
    // posts have room in the list: 60, then 120, then 180. queryChanged comes last, once the new
    // limit is in place.
    m_cursor = next;
    m_done = !next.has_value();
    m_limit += postsPageSize;
    Q_EMIT footerChanged();
    Q_EMIT limitChanged();
    Q_EMIT queryChanged();
}

} // namespace corvanel
