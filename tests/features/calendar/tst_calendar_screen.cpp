// The calendar's view model on the application state: the posts of the shown period from the cache,
// grouped in the selected client's zone, the day list with its now line, the layouts and the pager,
// and the composer it opens.
#include "core/clock.h"
#include "data/api/live_events.h"
#include "data/api/token_store.h"
#include "data/cache/app_db.h"
#include "data/repository.h"
#include "features/calendar/calendar_model.h"
#include "state/app_state.h"
#include "state/navigator.h"
#include "state/notifiers.h"

#include "../posts/post_fixtures.h"
#include "data/api/task_outcome.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;
using namespace corvanel;
using namespace corvanel::test;
using postfixtures::at;
using postfixtures::utc;

namespace {

// A signed-out program on a cache of its own, its clock standing at Wednesday 4 March 2026, 14:00 UTC
// (15:00 in Paris).
struct Program
{
    Program() : db(folder.path()), tokens(std::make_unique<MemorySecureStore>()), clock(utc(u"2026-03-04T14:00:00Z"_s))
    {
        state = std::make_unique<AppState>(db, tokens, AppSettings{u"http://127.0.0.1:9"_s, ThemeMode::System}, clock);
    }
    ~Program()
    {
        state->live().stop();
        state->repository()->dispose();
        QTRY_VERIFY(!state->repository()->isSyncing());
    }

    void put(const QList<CachedEntity> &rows) { QVERIFY(finish(db.upsertAll(rows)).value); }

    QTemporaryDir folder;
    AppDb db;
    TokenStore tokens;
    ManualClock clock;
    std::unique_ptr<AppState> state;
};

CachedEntity clientRow(const QString &id, const QString &zone)
{
    Client c = postfixtures::client(id, zone);
    c.id = id;
    return CachedEntity{.kind = u"client"_s, .id = id, .json = c.toJson()};
}

CachedEntity postRow(const QString &id, const QString &clientId, const QString &status,
                     const std::optional<QString> &when)
{
    Post p = postfixtures::post(status);
    p.id = id;
    p.clientId = clientId;
    if (when)
        p.scheduledAt = at(*when);
    return CachedEntity{.kind = u"post"_s, .id = id, .clientId = clientId, .status = status, .sortAt = p.sortAt(),
                        .json = p.toJson()};
}

QStringList dayIds(const CalendarViewModel &calendar)
{
    QStringList ids;
    for (const Post &p : calendar.dayPosts())
        ids.append(p.id);
    return ids;
}

} // namespace

class CalendarScreenTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void daysInTheClientsZone();
    void layoutsAndPager();
    void newPostOnTheSelectedDay();
    void dragToAnotherDayAndUndo();
};

// Paris is an hour ahead: the post at 23:30 UTC on the 4th is the 5th's. Today's list puts the now
// line after the two posts before 14:00 UTC; the draft without a time is nowhere.
void CalendarScreenTest::daysInTheClientsZone()
{
    Program program;
    program.put({clientRow(u"c1"_s, u"Europe/Paris"_s), clientRow(u"c2"_s, u"America/New_York"_s),
                 postRow(u"late"_s, u"c1"_s, u"scheduled"_s, u"2026-03-04T23:30:00Z"_s),
                 postRow(u"after"_s, u"c1"_s, u"scheduled"_s, u"2026-03-04T16:00:00Z"_s),
                 postRow(u"morning"_s, u"c1"_s, u"published"_s, u"2026-03-04T07:00:00Z"_s),
                 postRow(u"noon"_s, u"c1"_s, u"failed"_s, u"2026-03-04T11:00:00Z"_s),
                 postRow(u"other"_s, u"c2"_s, u"scheduled"_s, u"2026-03-04T15:00:00Z"_s),
                 postRow(u"untimed"_s, u"c1"_s, u"draft"_s, std::nullopt),
                 postRow(u"far"_s, u"c1"_s, u"scheduled"_s, u"2026-06-04T10:00:00Z"_s)});
    program.state->selectedClientId()->select(u"c1"_s);

    CalendarViewModel calendar(*program.state);
    QTRY_COMPARE(calendar.zone(), u"Europe/Paris"_s);
    QCOMPARE(calendar.posts().query().clientId, std::optional(u"c1"_s));
    QCOMPARE(calendar.posts().query().limit, 3000);
    QTRY_COMPARE(dayIds(calendar), (QStringList{u"morning"_s, u"noon"_s, u"after"_s}));
    QCOMPARE(calendar.nowLine(), 2);
    QCOMPARE(calendar.dayHeading(), u"Today · Paris time"_s);
    QVERIFY(!calendar.rows()->showClient());

    calendar.select(QDate(2026, 3, 5));
    QCOMPARE(dayIds(calendar), QStringList{u"late"_s});
    QCOMPARE(calendar.nowLine(), -1);
    QCOMPARE(calendar.emptyText(), u"Nothing on this day."_s);

    // The pager moving far away keeps the selected day's list.
    calendar.settle(1206);
    QTRY_VERIFY(calendar.posts().posts().isEmpty());
    QCOMPARE(dayIds(calendar), QStringList{u"late"_s});
    calendar.settle(1200);
    QTRY_COMPARE(calendar.posts().count(), 5);

    const QList<DayCellView> cells = calendar.cells(calendar.page());
    QCOMPARE(cells.size(), 42);
    const DayCellView fourth = cells.at(9); // from Monday 23 February
    QCOMPARE(fourth.date, QDate(2026, 3, 4));
    QCOMPARE(fourth.accessibleLabel, u"Wednesday, March 4, 3 posts, one failed"_s);
    QCOMPARE(fourth.mark, CalendarDay::Mark::Today);
    QCOMPARE(cells.at(10).mark, CalendarDay::Mark::Selected);

    // All clients: the machine's zone and rows that name their client.
    program.state->selectedClientId()->select(std::nullopt);
    QTRY_VERIFY(calendar.rows()->showClient());
    QCOMPARE(calendar.zone(), QString());
    QVERIFY(!calendar.posts().query().clientId);
    QTRY_VERIFY(!calendar.dayHeading().contains(u"time"_s));
}

// The week layout lands on the selected day's week, the month layout on its month; arrows past the
// period's end move the pager, and "Today" brings it home.
void CalendarScreenTest::layoutsAndPager()
{
    Program program;
    program.put({clientRow(u"c1"_s, u"Europe/Paris"_s)});
    program.state->selectedClientId()->select(u"c1"_s);
    CalendarViewModel calendar(*program.state);
    QTRY_COMPARE(calendar.zone(), u"Europe/Paris"_s);
    QSignalSpy pager(&calendar, &CalendarViewModel::pageRequested);
    QCOMPARE(calendar.title(), u"March 2026"_s);

    calendar.select(QDate(2026, 3, 25));
    calendar.setMode(int(CalMode::Week));
    QCOMPARE(calendar.page(), 1203);
    QCOMPARE(pager.takeLast().at(0).toInt(), 1203);
    QCOMPARE(calendar.title(), u"Mar 23 – Mar 29"_s);
    QCOMPARE(calendar.cells(calendar.page()).size(), 7);

    calendar.moveSelection(4); // Sunday the 29th: the same week
    QVERIFY(pager.isEmpty());
    calendar.moveSelection(1);
    QCOMPARE(pager.takeLast().at(0).toInt(), 1204);

    calendar.setMode(int(CalMode::Month));
    QCOMPARE(calendar.page(), 1200);
    QCOMPARE(calendar.title(), u"March 2026"_s);

    calendar.goToday();
    QCOMPARE(calendar.selected(), QDate(2026, 3, 4));
    QCOMPARE(pager.takeLast().at(0).toInt(), 1200);
}

// 09:00 of the selected day in the client's zone, and no time for a day already past.
void CalendarScreenTest::newPostOnTheSelectedDay()
{
    Program program;
    program.put({clientRow(u"c1"_s, u"Europe/Paris"_s)});
    program.state->selectedClientId()->select(u"c1"_s);
    CalendarViewModel calendar(*program.state);
    QTRY_VERIFY(calendar.canCompose());
    QTRY_COMPARE(calendar.zone(), u"Europe/Paris"_s);
    QSignalSpy composer(program.state->navigator(), &Navigator::composerRequested);

    calendar.select(QDate(2026, 3, 6));
    QCOMPARE(calendar.newPostLabel(), u"New post on Mar 6"_s);
    QVERIFY(calendar.selectedInFuture());
    calendar.newPost();
    QCOMPARE(composer.takeFirst().at(0).toDateTime(), utc(u"2026-03-06T08:00:00Z"_s));

    calendar.select(QDate(2026, 3, 4));
    QVERIFY(!calendar.selectedInFuture());
    calendar.newPost();
    QVERIFY(!composer.takeFirst().at(0).isValid());
}

// A post dropped on another day keeps its time of day, shows there at once, and "Undo" brings it
// back; a draft keeps being a draft; a drop on a past day is refused and changes nothing.
void CalendarScreenTest::dragToAnotherDayAndUndo()
{
    Program program;
    program.put({clientRow(u"c1"_s, u"Europe/Paris"_s),
                 postRow(u"s1"_s, u"c1"_s, u"scheduled"_s, u"2026-03-06T09:00:00Z"_s),
                 postRow(u"d1"_s, u"c1"_s, u"draft"_s, u"2026-03-07T09:00:00Z"_s),
                 postRow(u"p1"_s, u"c1"_s, u"published"_s, u"2026-03-02T09:00:00Z"_s)});
    program.state->selectedClientId()->select(u"c1"_s);
    CalendarViewModel calendar(*program.state);
    QTRY_COMPARE(calendar.posts().count(), 3);
    QTRY_COMPARE(calendar.zone(), u"Europe/Paris"_s);
    QVERIFY(calendar.canMovePost(u"s1"_s));
    QVERIFY(!calendar.canMovePost(u"p1"_s));
    QSignalSpy notices(&calendar, &CalendarViewModel::notice);
    const auto timeOf = [&](const QString &id) {
        for (const Post &p : calendar.posts().posts()) {
            if (p.id == id)
                return std::pair(p.scheduledAt.value_or(Timestamp()).toDateTime(), p.status);
        }
        return std::pair(QDateTime(), QString());
    };

    // The cache's answer moves the post past the draft of the 7th: the cells are laid out once, with
    // the post already on its new day (not once for each row the list reports, the first time with
    // the post still on the 6th).
    QList<bool> laidOutMoved;
    const QMetaObject::Connection rebuilds = connect(&calendar, &CalendarViewModel::cellsChanged, [&] {
        for (const DayCellView &cell : calendar.cells(calendar.page())) {
            if (cell.date == QDate(2026, 3, 10))
                laidOutMoved.append(cell.chips.size() == 1);
        }
    });
    calendar.movePost(u"s1"_s, QDate(2026, 3, 10));
    QTRY_COMPARE(timeOf(u"s1"_s).first, utc(u"2026-03-10T09:00:00Z"_s));
    QTRY_COMPARE(laidOutMoved, QList<bool>{true});
    disconnect(rebuilds);
    QTRY_COMPARE(notices.size(), 1);
    QCOMPARE(notices.first().at(0).toString(), u"Moved to Tuesday, March 10."_s);
    QCOMPARE(notices.first().at(2).toBool(), true);
    calendar.undoMove();
    QTRY_COMPARE(timeOf(u"s1"_s).first, utc(u"2026-03-06T09:00:00Z"_s));

    calendar.movePost(u"d1"_s, QDate(2026, 3, 12));
    QTRY_COMPARE(timeOf(u"d1"_s), std::pair(utc(u"2026-03-12T09:00:00Z"_s), u"draft"_s));

    notices.clear();
    calendar.movePost(u"s1"_s, QDate(2026, 3, 3));
    QTRY_COMPARE(notices.size(), 1);
    QCOMPARE(notices.first().at(1).toBool(), true);
    QCOMPARE(timeOf(u"s1"_s).first, utc(u"2026-03-06T09:00:00Z"_s));
}

QTEST_GUILESS_MAIN(CalendarScreenTest)
#include "tst_calendar_screen.moc"
