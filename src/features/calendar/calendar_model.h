#pragma once

#include "features/calendar/calendar_rules.h"
#include "features/posts/post_rows_model.h"
#include "state/family_models.h"
#include "state/record_models.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

namespace corvanel {

class AppState;

// The calendar screen on the application state: the layout, the pager's settled page and the selected
// day; the watched posts of the shown period (with margins) grouped by day in the zone of the selected
// client, or of the machine for all clients; the selected day's list with the now line; and the
// new-post time. The views only lay these out and report taps, keys and where the pager settles.
class CalendarViewModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    // 0: month, 1: week.
    Q_PROPERTY(int mode READ modeIndex NOTIFY periodChanged)
    Q_PROPERTY(int page READ page NOTIFY periodChanged)
    Q_PROPERTY(QString title READ title NOTIFY periodChanged)
    Q_PROPERTY(QDate today READ today NOTIFY dayChanged)
    Q_PROPERTY(QDate selected READ selected NOTIFY dayChanged)
    Q_PROPERTY(QString dayHeading READ dayHeading NOTIFY dayChanged)
    Q_PROPERTY(QString emptyText READ emptyText NOTIFY dayChanged)
    // Where the now line goes among the day's rows; -1 when the selected day is not today.
    Q_PROPERTY(int nowLine READ nowLine NOTIFY dayChanged)
    // "New post on Mar 4".
    Q_PROPERTY(QString newPostLabel READ newPostLabel NOTIFY dayChanged)
    // The selected day still has its 09:00 ahead.
    Q_PROPERTY(bool selectedInFuture READ selectedInFuture NOTIFY dayChanged)
    Q_PROPERTY(bool canCompose READ canCompose NOTIFY canComposeChanged)
    // The selected client's zone; empty for all clients (the machine's zone, never named).
    Q_PROPERTY(QString zone READ zone NOTIFY periodChanged)
    Q_PROPERTY(corvanel::PostRowViewsModel *rows READ rows CONSTANT)
    // Bumped whenever a cell may show something else: the posts, the clients, today or the selection.
    Q_PROPERTY(int revision READ revision NOTIFY cellsChanged)
    Q_PROPERTY(bool refreshing READ refreshing NOTIFY refreshingChanged)
    Q_PROPERTY(QStringList weekdays READ weekdays CONSTANT)

public:
    // On the state main made.
    explicit CalendarViewModel(QObject *parent = nullptr);
    CalendarViewModel(AppState &state, QObject *parent = nullptr);

    CalMode mode() const { return m_mode; }
    int modeIndex() const { return int(m_mode); }
    int page() const { return m_page; }
    QString title() const;
    QDate today() const;
    QDate selected() const { return m_selected; }
    QString dayHeading() const;
    QString emptyText() const;
    int nowLine() const;
    QString newPostLabel() const;
    bool selectedInFuture() const;
    bool canCompose() const { return m_canCompose; }
    QString zone() const { return m_zone; }
    PostRowViewsModel *rows() { return &m_rows; }
    int revision() const { return m_revision; }
    bool refreshing() const { return m_refreshing; }
    QStringList weekdays() const { return weekdayLabels(); }

    const WatchedPostsModel &posts() const { return m_posts; }
    const QList<Post> &dayPosts() const { return m_day.posts(); }
    // The cells of a page in the current layout.
    QList<DayCellView> cells(int page) const;
    Q_INVOKABLE QVariantList cellsFor(int page) const;
    Q_INVOKABLE QString titleFor(int page) const;

    // The layout by index; the pager jumps to the period that holds the selected day.
    Q_INVOKABLE void setMode(int mode);
    // The pager came to rest on a page: the query follows its period.
    Q_INVOKABLE void settle(int page);
    // A tapped day becomes the selected one; the pager stays.
    Q_INVOKABLE void select(QDate day);
    // The arrow keys: the selected day moves by `days`, and the pager follows when the day leaves the
    // shown period.
    Q_INVOKABLE void moveSelection(int days);
    // "Previous" and "Next", Page Up and Page Down.
    Q_INVOKABLE void step(int periods);
    // "Today": today is read anew and selected, and the pager goes home.
    Q_INVOKABLE void goToday();
    // "New post on …": the composer at 09:00 of the selected day, or without a time for a past day.
    Q_INVOKABLE void newPost();
    // Return: the selected day's first post.
    Q_INVOKABLE void openFirst(double windowWidth);
    Q_INVOKABLE void refresh();
    QCoro::Task<> refreshTask();

    // Drag to reschedule: whether the post can be picked up.
    Q_INVOKABLE bool canMovePost(const QString &postId) const;
    // Drops the post on a day, at the same time of day in the zone, through the repository's change
    // path (shown at once, queued while offline). A refused drop says why through `notice`.
    Q_INVOKABLE void movePost(const QString &postId, QDate day);
    // Moves the last moved post back to its old time, while that time is still ahead.
    Q_INVOKABLE void undoMove();
    QCoro::Task<> moveTask(QString postId, QDate day);
    QCoro::Task<> undoTask();

Q_SIGNALS:
    void periodChanged();
    void dayChanged();
    void cellsChanged();
    void canComposeChanged();
    void refreshingChanged();
    // The pager is to show `page`, sliding there when `animated`.
    void pageRequested(int page, bool animated);
    // The result of a move; `undoable` when its notice offers "Undo".
    void notice(const QString &message, bool error, bool undoable);

private:
    void followClient();
    void followClients();
    // The watched posts changed; they are grouped again once the change has been told in full.
    void postsAnswered();
    void followPosts();
    void followQuery();
    void followDay();
    void setRefreshing(bool refreshing);
    std::optional<Post> cachedPost(const QString &postId) const;
    // Sets the post's time the way its status allows: a draft stays a draft, a scheduled or failed
    // post is scheduled for the new time.
    QCoro::Task<> reschedule(Post post, QDateTime at);

    QPointer<AppState> m_state;
    CalMode m_mode = CalMode::Month;
    int m_page = calendarHomePage;
    // The moment "today" was last read; today is its date in the zone.
    QDateTime m_todayAt;
    QDate m_selected;
    std::optional<QString> m_clientId;
    QString m_zone;
    bool m_canCompose = false;
    QHash<QString, QString> m_clientColors;
    QHash<QDate, QList<Post>> m_byDay;
    WatchedPostsModel m_posts;
    // The selected day's posts, whichever period the pager shows.
    WatchedPostsModel m_selectedPosts;
    PostRecordsModel m_day;
    PostRowViewsModel m_rows;
    // The posts are to be grouped again (postsAnswered).
    bool m_postsPending = false;
    int m_revision = 0;
    bool m_refreshing = false;
    // The last move, for "Undo".
    QString m_movedId;
    QDateTime m_movedFrom;
    // The now line and the future of the selected day follow the clock.
    QTimer m_minute;
};

} // namespace corvanel
