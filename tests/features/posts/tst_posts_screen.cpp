// The posts screen and the post detail on the application state: what they list from the cache, how
// they follow the selected client, the segment and the hour, "Show more" against the stand-in server,
// and where a post opens.
#include "core/clock.h"
#include "data/api/token_store.h"
#include "data/cache/app_db.h"
#include "data/repository.h"
#include "data/api/live_events.h"
#include "features/posts/post_detail_model.h"
#include "features/posts/post_row.h"
#include "features/posts/posts_screen_model.h"
#include "state/app_state.h"
#include "state/navigator.h"
#include "state/notifiers.h"
#include "state/router.h"
#include "support/server_process.h"

#include "data/api/task_outcome.h"
#include "post_fixtures.h"

#include <QJsonArray>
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

// Nothing listens here: requests find no server.
const QString noServer = u"http://127.0.0.1:9"_s;

// A run of the program on a cache of its own, signed in to `server` (so that routes other than the
// sign-in page can be shown) or signed out. Its clock stands still but waits last as long as asked
// (the server's answers take real time).
struct Program
{
    explicit Program(const QString &server, bool signedIn, const QDateTime &now = QDateTime::currentDateTimeUtc())
        : db(folder.path()), store(new MemorySecureStore), tokens(std::unique_ptr<SecureStore>(store)), clock(now, 1.0)
    {
        if (signedIn) {
            finish(store->write(TokenStore::refreshKey, u"stored-refresh"_s));
            finish(tokens.load());
        }
        state = std::make_unique<AppState>(db, tokens, AppSettings{server, ThemeMode::System}, clock);
    }
    // The repository's work must not outlive the program.
    ~Program()
    {
        state->live().stop();
        state->repository()->dispose();
        QTRY_VERIFY(!state->repository()->isSyncing());
    }

    void put(const QList<CachedEntity> &rows) { QVERIFY(finish(db.upsertAll(rows)).value); }

    QTemporaryDir folder;
    AppDb db;
    MemorySecureStore *store;
    TokenStore tokens;
    ManualClock clock;
    std::unique_ptr<AppState> state;
};

CachedEntity clientRow(const QString &id, const QString &name, bool archived = false)
{
    Client c = postfixtures::client(name);
    c.id = id;
    c.archived = archived;
    return CachedEntity{.kind = u"client"_s, .id = id, .json = c.toJson()};
}

CachedEntity accountRow(const Account &a)
{
    return CachedEntity{.kind = u"account"_s, .id = a.id, .clientId = a.clientId, .json = a.toJson()};
}

Post post(const QString &id, const QString &clientId, const QString &status, const std::optional<QString> &when)
{
    Post p = postfixtures::post(status);
    p.id = id;
    p.clientId = clientId;
    if (when)
        p.scheduledAt = at(*when);
    return p;
}

CachedEntity postRow(const Post &p)
{
    return CachedEntity{.kind = u"post"_s, .id = p.id, .clientId = p.clientId, .status = p.status,
                        .sortAt = p.sortAt(), .json = p.toJson()};
}

QStringList rowIds(const PostsScreenViewModel &screen)
{
    QStringList ids;
    for (const Post &p : screen.posts().posts())
        ids.append(p.id);
    return ids;
}

PostRowView rowView(PostsScreenViewModel &screen, int row)
{
    PostRowViewsModel *rows = screen.rows();
    return rows->data(rows->index(row, 0), PostRowViewsModel::ViewRole).value<PostRowView>();
}

} // namespace

Q_DECLARE_METATYPE(corvanel::PostSegment)

class PostsScreenTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void listsBySegmentAndClient_data();
    void listsBySegmentAndClient();
    void upcomingBoundMovesWithTheHour();
    void rowViewFollowsThePost();
    void onlyArchivedClientsAskForAFirstClient();
    void opensByWindowWidth_data();
    void opensByWindowWidth();
    void detailFollowsTheCache();
    void showMoreAgainstTheServer();
};

void PostsScreenTest::listsBySegmentAndClient_data()
{
    QTest::addColumn<PostSegment>("segment");
    QTest::addColumn<QString>("client");
    QTest::addColumn<QStringList>("ids");
    QTest::addColumn<QString>("emptyTitle");

    QTest::newRow("upcoming, all clients, oldest first")
        << PostSegment::Upcoming << QString() << QStringList{u"s2"_s, u"s1"_s} << QString();
    QTest::newRow("upcoming, one client") << PostSegment::Upcoming << u"c1"_s << QStringList{u"s1"_s} << QString();
    QTest::newRow("drafts") << PostSegment::Drafts << QString() << QStringList{u"d1"_s} << QString();
    QTest::newRow("published, client without any")
        << PostSegment::Published << u"c1"_s << QStringList{} << u"Nothing published yet"_s;
}

// The rows are the watched list of the segment's query for the selected client; rows name their
// client only while every client is shown.
void PostsScreenTest::listsBySegmentAndClient()
{
    QFETCH(PostSegment, segment);
    QFETCH(QString, client);
    QFETCH(QStringList, ids);
    QFETCH(QString, emptyTitle);

    Program program(noServer, false, utc(u"2026-03-04T14:37:00Z"_s));
    program.put({clientRow(u"c1"_s, u"Bakery"_s), clientRow(u"c2"_s, u"Gym"_s),
                 postRow(post(u"s1"_s, u"c1"_s, u"scheduled"_s, u"2026-03-06T09:00:00Z"_s)),
                 postRow(post(u"s2"_s, u"c2"_s, u"scheduled"_s, u"2026-03-05T09:00:00Z"_s)),
                 postRow(post(u"d1"_s, u"c1"_s, u"draft"_s, std::nullopt)),
                 postRow(post(u"p1"_s, u"c2"_s, u"published"_s, u"2026-03-01T09:00:00Z"_s))});
    program.state->selectedClientId()->select(client.isEmpty() ? std::nullopt : std::optional(client));

    PostsScreenViewModel screen(*program.state);
    QVERIFY(screen.placeholder());
    screen.setSegment(segment);
    QTRY_VERIFY(!screen.placeholder());
    QTRY_COMPARE(rowIds(screen), ids);
    QCOMPARE(screen.empty(), ids.isEmpty());
    if (ids.isEmpty()) {
        QTRY_COMPARE(screen.emptyState().title, emptyTitle);
        return;
    }
    QTRY_VERIFY(rowView(screen, 0).showsClient == client.isEmpty());
    QVERIFY(!screen.footerShown());
}

// A row's view is what the delegate shows: a change of its post (here the change reaching the server,
// which clears "pending") must be announced on the view's role too, or the row keeps the old view.
void PostsScreenTest::rowViewFollowsThePost()
{
    Program program(noServer, false, utc(u"2026-03-04T14:37:00Z"_s));
    Post shown = post(u"s1"_s, u"c1"_s, u"scheduled"_s, u"2026-03-06T09:00:00Z"_s);
    shown.pending = true;
    program.put({clientRow(u"c1"_s, u"Bakery"_s), postRow(shown)});
    PostsScreenViewModel screen(*program.state);
    QTRY_COMPARE(rowIds(screen), QStringList{u"s1"_s});
    QVERIFY(rowView(screen, 0).pending);

    QSignalSpy changes(screen.rows(), &QAbstractItemModel::dataChanged);
    shown.pending = false;
    program.put({postRow(shown)});
    const auto rolesOf = [](const QList<QVariant> &change) { return change.at(2).value<QList<int>>(); };
    // The change of the record's own roles arrives; each change the rows announce names the view.
    QTRY_VERIFY(std::any_of(changes.cbegin(), changes.cend(), [&](const QList<QVariant> &change) {
        return rolesOf(change) != QList<int>{PostRowViewsModel::ViewRole};
    }));
    for (const QList<QVariant> &change : changes) {
        const QList<int> roles = rolesOf(change);
        QVERIFY2(roles.isEmpty() || roles.contains(PostRowViewsModel::ViewRole), "a change left the view out");
    }
    QVERIFY(!rowView(screen, 0).pending);
}

// A post due 50 minutes ago is still upcoming; two hours later the list has moved past it.
void PostsScreenTest::upcomingBoundMovesWithTheHour()
{
    Program program(noServer, false, utc(u"2026-03-04T14:50:00Z"_s));
    program.put({clientRow(u"c1"_s, u"Bakery"_s),
                 postRow(post(u"late"_s, u"c1"_s, u"scheduled"_s, u"2026-03-04T14:00:00Z"_s)),
                 postRow(post(u"next"_s, u"c1"_s, u"scheduled"_s, u"2026-03-04T18:00:00Z"_s))});
    PostsScreenViewModel screen(*program.state);
    QTRY_COMPARE(rowIds(screen), (QStringList{u"late"_s, u"next"_s}));

    program.clock.advance(std::chrono::hours(2));
    screen.followTime();
    QTRY_COMPARE(rowIds(screen), QStringList{u"next"_s});
}

// With only archived clients every segment asks for a first client, whose action leads to the
// clients; "New post" is off.
void PostsScreenTest::onlyArchivedClientsAskForAFirstClient()
{
    Program program(noServer, true);
    program.put({clientRow(u"c1"_s, u"Old shop"_s, true),
                 postRow(post(u"d1"_s, u"c1"_s, u"draft"_s, std::nullopt))});
    PostsScreenViewModel screen(*program.state);
    QTRY_VERIFY(program.state->clients()->count() == 1);
    QVERIFY(!screen.hasActiveClient());
    for (int segment = 0; segment < postSegmentCount; ++segment) {
        screen.setSegmentIndex(segment);
        QCOMPARE(screen.emptyState().title, u"Add your first client"_s);
    }
    screen.runEmptyAction();
    QCOMPARE(program.state->router()->location(), u"/settings/clients"_s);

    program.put({clientRow(u"c2"_s, u"New shop"_s)});
    QTRY_VERIFY(screen.hasActiveClient());
    QCOMPARE(screen.emptyState().title, u"All good"_s);
}

void PostsScreenTest::opensByWindowWidth_data()
{
    QTest::addColumn<double>("width");
    QTest::addColumn<bool>("pane");
    QTest::newRow("1099: a page") << 1099.0 << false;
    QTest::newRow("1100: the side pane") << 1100.0 << true;
}

void PostsScreenTest::opensByWindowWidth()
{
    QFETCH(double, width);
    QFETCH(bool, pane);
    Program program(noServer, true);
    program.state->navigator()->openPost(u"p1"_s, width);
    QCOMPARE(program.state->selectedPostId()->postIdText(), pane ? u"p1"_s : QString());
    QCOMPARE(program.state->router()->overlayStack(), pane ? QStringList{} : QStringList{u"/post/p1"_s});
}

// The detail is remade when its post, its client or the accounts change, and turns into "gone" when
// the post leaves the cache.
void PostsScreenTest::detailFollowsTheCache()
{
    Program program(noServer, false);
    Post shown = post(u"p1"_s, u"c1"_s, u"scheduled"_s, u"2026-03-06T09:00:00Z"_s);
    shown.targets = {postfixtures::target(u"a1"_s)};
    program.put({clientRow(u"c1"_s, u"Bakery"_s), postRow(shown)});

    PostDetailViewModel detail(*program.state);
    detail.setPostId(u"p1"_s);
    QVERIFY(detail.loading());
    QTRY_VERIFY(!detail.loading());
    QVERIFY(!detail.gone());
    QCOMPARE(detail.view().title, u"Scheduled"_s);
    QTRY_COMPARE(detail.view().clientName, u"Bakery"_s);
    QCOMPARE(detail.view().targets.first().value<TargetTile>().title, u"Removed account"_s);

    program.put({accountRow(postfixtures::account(u"a1"_s, u"instagram"_s, u"bakery"_s))});
    QTRY_COMPARE(detail.view().targets.first().value<TargetTile>().title, u"@bakery"_s);

    shown.status = u"draft"_s;
    program.put({postRow(shown)});
    QTRY_COMPARE(detail.view().title, u"Draft"_s);
    QCOMPARE(detail.post().value<Post>().status, u"draft"_s);

    QVERIFY(finish(program.db.deleteEntity(u"post"_s, u"p1"_s)).value);
    QTRY_VERIFY(detail.gone());
    QVERIFY(!detail.post().isValid());
}

// "Show more" pages the server's list of the segment's status into the cache until it has no more,
// and starts again for another client. Pull to refresh lasts as long as the sync it joins.
void PostsScreenTest::showMoreAgainstTheServer()
{
    ServerProcess server({u"--demo"_s});
    QVERIFY2(server.start(), qPrintable(server.lastError()));
    QVERIFY(setupOwner(server.baseUrl()));

    Program program(QString(), false);
    AppState &state = *program.state;
    const auto signedIn = finish(state.auth()->signIn(QString(), ownerPassword, server.baseUrl(), false, u"UTC"_s));
    QVERIFY2(signedIn.value, signedIn.apiError ? qPrintable(signedIn.apiError->toString()) : "no answer");
    PostsScreenViewModel screen(state);
    // Sign-in started a sync; a refresh joins it and ends with it.
    QTRY_VERIFY(state.repository()->isSyncing());
    screen.refresh();
    QVERIFY(screen.refreshing());
    QTRY_VERIFY_WITH_TIMEOUT(!screen.refreshing(), 30000);
    QVERIFY(!state.repository()->isSyncing());
    // Live events (and the resync each connection asks for) would bring back what this test takes out
    // of the cache; "Show more" still works without them.
    state.live().stop();
    state.repository()->dispose();
    QTest::qWait(500);
    QTRY_VERIFY_WITH_TIMEOUT(!state.repository()->isSyncing(), 30000);

    const HttpResult listed = httpRequest(
        "GET", server.baseUrl() + u"/api/posts?status=published&order=desc&limit=200"_s, {}, *program.tokens.accessToken());
    QCOMPARE(listed.status, 200);
    const QJsonArray published = listed.json().value(u"items"_s).toArray();
    QVERIFY2(published.size() > 60, "the demo has more published posts than one page of the list");
    QVERIFY(listed.json().value(u"next_cursor"_s).isNull());
    // The cache keeps the newest only: what "Show more" lists can only have come from the server.
    for (qsizetype i = 1; i < published.size(); ++i)
        QVERIFY(finish(program.db.deleteEntity(u"post"_s, published.at(i)[u"id"_s].toString())).value);

    screen.setSegment(PostSegment::Published);
    QTRY_COMPARE(rowIds(screen).size(), 1);
    QVERIFY(screen.footerShown());
    QCOMPARE(screen.footerText(), u"Show more"_s);

    int pages = 0;
    while (!screen.done() && pages < 10) {
        QVERIFY(finish(screen.loadMoreTask()).value);
        ++pages;
        // Each page brings up to 100 posts into the cache, and each press shows up to 60 more rows.
        const qsizetype cached = std::min<qsizetype>(published.size(), 100 * pages);
        QTRY_COMPARE(rowIds(screen).size(), std::min<qsizetype>(cached, screen.limit()));
    }
    QVERIFY(screen.done());
    QCOMPARE(screen.footerText(), u"That's everything"_s);
    for (const Post &p : screen.posts().posts())
        QCOMPARE(p.status, u"published"_s);

    // One client: the footer and the limit start again, and the rows are that client's.
    const QString client = published.at(0)[u"client_id"_s].toString();
    state.selectedClientId()->select(client);
    QVERIFY(!screen.done());
    QCOMPARE(screen.limit(), postsPageSize);
    const auto onlyThatClient = [&screen, &client] {
        const QList<Post> &rows = screen.posts().posts();
        return !rows.isEmpty()
               && std::all_of(rows.cbegin(), rows.cend(), [&client](const Post &p) { return p.clientId == client; });
    };
    QTRY_VERIFY(onlyThatClient());
}

QTEST_GUILESS_MAIN(PostsScreenTest)
#include "tst_posts_screen.moc"
