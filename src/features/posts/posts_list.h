#pragma once

#include "core/clock.h"
#include "core/latest_call.h"
#include "data/api/api_client.h"
#include "data/models.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

namespace corvanel {

// The four parts of the posts list, in the order the segmented control shows them.
enum class PostSegment
{
    Upcoming,
    Drafts,
    Published,
    Failed
};
inline constexpr int postSegmentCount = 4;

// "Upcoming", "Drafts", "Published", "Failed".
QString segmentLabel(PostSegment segment);
QStringList segmentLabels();

// Rows asked for at first, and added by each "Show more".
inline constexpr int postsPageSize = 60;

// The watched list of a segment. Upcoming lists scheduled and publishing posts from one hour before
// now, oldest first; the bound is cut to the whole hour in UTC so that the query, and with it the
// watched list, stays the same for an hour instead of changing on every rebuild. The other segments
// list their one status, newest first. `clientId` absent: all clients.
PostQuery queryFor(PostSegment segment, const std::optional<QString> &clientId, int limit,
                   const QDateTime &now);

// The "Show more" footer follows a list that filled its limit, and always follows Published, whose
// older pages the cache may never have held.
bool showsLoadMore(PostSegment segment, qsizetype rowCount, int limit);

// The server-side list that "Show more" pages through: one status, the client (absent: all) and the
// order ("asc" for upcoming, "desc" otherwise).
struct LoadMoreQuery
{
    QStringList status{};
    std::optional<QString> clientId{};
    QString order{};

    friend bool operator==(const LoadMoreQuery &, const LoadMoreQuery &) = default;
};
LoadMoreQuery loadMoreQueryFor(PostSegment segment, const std::optional<QString> &clientId);
// The query keys of that list as the server reads them: `status` (repeated), `client_id` (left out for
// all clients) and `order`.
ApiQuery apiQueryFor(const LoadMoreQuery &query);

// What an empty list shows.
struct EmptyState
{
    Q_GADGET
    QML_ANONYMOUS
    Q_PROPERTY(QString icon MEMBER icon)
    Q_PROPERTY(QString title MEMBER title)
    Q_PROPERTY(QString message MEMBER message)
    Q_PROPERTY(QString actionLabel MEMBER actionLabel)
    Q_PROPERTY(Action action MEMBER action)
    Q_PROPERTY(QString route MEMBER route)

public:
    enum class Action
    {
        None,
        // Go to `route`.
        AddClient,
        // Open the composer for a new post.
        NewPost,
    };
    Q_ENUM(Action)

    QString icon{};
    QString title{};
    QString message{};
    // Empty when there is no action.
    QString actionLabel{};
    Action action = Action::None;
    QString route{};

    friend bool operator==(const EmptyState &, const EmptyState &) = default;
};

// Without any active client every segment asks for one; otherwise each segment has its own words.
// `clientName` is the selected client's name, absent when all clients are shown.
EmptyState emptyStateFor(PostSegment segment, bool hasActiveClient, const std::optional<QString> &clientName);

// The posts screen's state: the segment, the selected client it lists, how many rows it asks for and
// the "Show more" footer. The limit and the footer's cursor and "done" belong to one segment and client:
// changing either starts them again.
class PostsScreenState : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int segment READ segmentIndex WRITE setSegmentIndex NOTIFY segmentChanged)
    Q_PROPERTY(QStringList segmentLabels READ segmentLabels CONSTANT)
    // Empty: all clients.
    Q_PROPERTY(QString clientId READ clientIdText WRITE setClientIdText NOTIFY clientChanged)
    // The selected client's name; empty when all clients are shown or the client is unknown.
    Q_PROPERTY(QString clientName READ clientName WRITE setClientName NOTIFY clientNameChanged)
    Q_PROPERTY(
        bool hasActiveClient READ hasActiveClient WRITE setHasActiveClient NOTIFY hasActiveClientChanged)
    Q_PROPERTY(int limit READ limit NOTIFY limitChanged)
    Q_PROPERTY(bool done READ done NOTIFY footerChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY footerChanged)
    Q_PROPERTY(QString footerText READ footerText NOTIFY footerChanged)
    Q_PROPERTY(corvanel::EmptyState emptyState READ emptyState NOTIFY emptyStateChanged)
    Q_PROPERTY(bool showsBulkSchedule READ showsBulkSchedule NOTIFY clientChanged)
    Q_PROPERTY(bool showsClientOnRows READ showsClientOnRows NOTIFY clientChanged)
    Q_PROPERTY(bool canCompose READ hasActiveClient NOTIFY hasActiveClientChanged)

public:
    // Fetches the next server page of the query after the cursor (none: the first page), stores it,
    // and returns the next cursor (none at the end). Throws on failure. The task may outlive this
    // state (and its copy of the loader), so it must not rely on the loader's own captures.
    using Loader = std::function<QCoro::Task<std::optional<QString>>(LoadMoreQuery query,
                                                                     std::optional<QString> cursor)>;

    explicit PostsScreenState(Loader loader, const Clock &clock = Clock::system(), QObject *parent = nullptr);

    PostSegment segment() const { return m_segment; }
    void setSegment(PostSegment segment);
    int segmentIndex() const { return static_cast<int>(m_segment); }
    // Out-of-range indexes are ignored.
    void setSegmentIndex(int index);
    QStringList segmentLabels() const { return corvanel::segmentLabels(); }

    const std::optional<QString> &clientId() const { return m_clientId; }
    void setClientId(const std::optional<QString> &clientId);
    QString clientIdText() const { return m_clientId.value_or(QString()); }
    void setClientIdText(const QString &clientId);
    QString clientName() const { return m_clientName; }
    void setClientName(const QString &name);
    bool hasActiveClient() const { return m_hasActiveClient; }
    void setHasActiveClient(bool has);

    int limit() const { return m_limit; }
    const std::optional<QString> &cursor() const { return m_cursor; }
    bool done() const { return m_done; }
    bool loading() const { return m_loading; }
    // "That's everything" once the server has no more; otherwise the button's "Show more".
    QString footerText() const;

    EmptyState emptyState() const;
    bool showsBulkSchedule() const { return m_clientId.has_value(); }
    bool showsClientOnRows() const { return !m_clientId.has_value(); }

    // The watched list to show, as of the clock's now.
    PostQuery query() const;

    // Whether the footer follows a list of `rowCount` rows.
    Q_INVOKABLE bool showsFooter(int rowCount) const;

    // "Show more": fetches the next server page, then raises the limit by a page. On failure the
    // notice signal reports it and the cursor, "done" and the limit stay. Ignored while a load runs
    // or once everything is loaded. A load that ends after the segment or client changed is dropped.
    Q_INVOKABLE void loadMore();
    QCoro::Task<> loadMoreTask();

Q_SIGNALS:
    void segmentChanged();
    void clientChanged();
    void clientNameChanged();
    void hasActiveClientChanged();
    void limitChanged();
    void footerChanged();
    void emptyStateChanged();
    // The query changed through the segment, the client or the limit.
    void queryChanged();
    void notice(const QString &message, bool error);

private:
    void restart();

    Loader m_loader;
    const Clock &m_clock;
    PostSegment m_segment = PostSegment::Upcoming;
    std::optional<QString> m_clientId{};
    QString m_clientName{};
    bool m_hasActiveClient = false;
    int m_limit = postsPageSize;
    std::optional<QString> m_cursor{};
    bool m_done = false;
    bool m_loading = false;
    // A restart drops the page on its way, so that a load started before one is recognised when it ends.
    LatestCall m_latest;
};

} // namespace corvanel
