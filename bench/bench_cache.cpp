// The two cache paths the user waits on: a full sync writes up to 25 pages of 200 posts, and the
// calendar watches one client's posts over a seven-week window. Figures for a cache file on disk.

#include "data/cache/app_db.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

using namespace Qt::StringLiterals;
using namespace corvanel;

namespace {

const Timestamp start = Timestamp::parse(u"2025-01-01T00:00:00Z").value();
constexpr qint64 day = 24LL * 3600 * 1000;

// A post as the server sends it: two accounts, one image, a caption of a few sentences.
CachedEntity makePost(int n, int clients, qint64 spreadMs)
{
    const QString client = u"client-%1"_s.arg(n % clients);
    const Timestamp created = Timestamp::fromMSecsSinceEpoch(start.toMSecsSinceEpoch() - 30 * day);
    // A multiplicative walk spreads the posts evenly but out of order over the span.
    const Timestamp scheduled =
        Timestamp::fromMSecsSinceEpoch(start.toMSecsSinceEpoch() + (qint64(n) * 7919 * 60000) % spreadMs);
    Post post{
        .id = QString::number(quint64(n) * 0x9E3779B97F4A7C15ULL, 16).rightJustified(32, u'0'),
        .clientId = client,
        .status = n % 5 == 0 ? u"published"_s : u"scheduled"_s,
        .caption =
            u"Spring menu is live! Come by the shop on Main Street this weekend and try the new "
            "seasonal plates. Book a table at https://example.com/reservations #spring #food %1"_s.arg(n),
        .timezone = u"Europe/Oslo"_s,
        .version = 3,
        .createdAt = created,
        .updatedAt = created,
        .scheduledAt = scheduled,
        .targets = {PostTarget{.id = u"t%1a"_s.arg(n),
                               .accountId = client + u"-ig"_s,
                               .options = QJsonObject{{u"format"_s, u"feed"_s}}},
                    PostTarget{.id = u"t%1b"_s.arg(n),
                               .accountId = client + u"-x"_s,
                               .captionOverride = u"Spring menu is live at Main Street"_s}},
        .media = {PostMedia{.mediaId = u"m%1"_s.arg(n),
                            .position = 0,
                            .crop = u"4:5"_s,
                            .item = MediaBrief{.kind = u"image"_s,
                                               .storageKey = u"media/%1.jpg"_s.arg(n),
                                               .thumbKey = u"media/%1-thumb.jpg"_s.arg(n),
                                               .width = 1080,
                                               .height = 1350}}},
    };
    return CachedEntity{.kind = u"post"_s,
                        .id = post.id,
                        .clientId = post.clientId,
                        .status = post.status,
                        .sortAt = post.sortAt(),
                        .json = post.toJson()};
}

// `count` posts in batches of 200, as a sync stores its pages.
QList<QList<CachedEntity>> pages(int count, int clients, qint64 spreadMs)
{
    QList<QList<CachedEntity>> batches;
    for (int first = 0; first < count; first += 200) {
        QList<CachedEntity> batch;
        for (int n = first; n < std::min(count, first + 200); ++n)
            batch.append(makePost(n, clients, spreadMs));
        batches.append(batch);
    }
    return batches;
}

// Milliseconds of wall time and of processor time of the whole process (both threads). On a busy
// machine the first includes waiting for a core; the second does not.
struct Times
{
    double wall = 0;
    double cpu = 0;
};

class Stopwatch
{
public:
    Stopwatch() : m_cpu(std::clock()) { m_wall.start(); }

    Times elapsed() const
    {
        return {double(m_wall.nsecsElapsed()) / 1e6, double(std::clock() - m_cpu) * 1000.0 / CLOCKS_PER_SEC};
    }

private:
    QElapsedTimer m_wall;
    std::clock_t m_cpu;
};

// Writes the batches one after another.
Times fill(AppDb &db, const QList<QList<CachedEntity>> &batches)
{
    const Stopwatch watch;
    for (const QList<CachedEntity> &batch : batches)
        QCoro::waitFor(db.upsertAll(batch));
    return watch.elapsed();
}

// From asking for the watch to holding its first result; `rows` gets the row count.
template <typename R> Times firstResult(AppDb &db, const PostsFilter &filter, qsizetype &rows)
{
    const Stopwatch stopwatch;
    const auto watch = db.watchPosts<R>(filter);
    QEventLoop loop;
    QObject::connect(watch.get(), &WatchBase::updated, &loop, &QEventLoop::quit);
    QObject::connect(watch.get(), &WatchBase::failed, &loop, &QEventLoop::quit);
    loop.exec();
    const Times times = stopwatch.elapsed();
    if (!watch->error().isEmpty())
        qFatal("watch failed: %s", qPrintable(watch->error()));
    rows = watch->value().size();
    return times;
}

void printPlan(const QString &file, const PostsFilter &filter)
{
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"plan"_s);
        db.setDatabaseName(file);
        db.open();
        QSqlQuery query(db);
        query.prepare(u"EXPLAIN QUERY PLAN "_s + AppDb::postsQuery(filter));
        // The values in the statement's order: kind, client, after, to, limit.
        query.addBindValue(u"post"_s);
        query.addBindValue(*filter.clientId);
        query.addBindValue(filter.after->toMSecsSinceEpoch());
        query.addBindValue(filter.to->toMSecsSinceEpoch());
        query.addBindValue(*filter.limit);
        if (!query.exec())
            qFatal("EXPLAIN failed");
        std::printf("  %s\n  query plan:\n", qPrintable(AppDb::postsQuery(filter)));
        while (query.next())
            std::printf("    %s\n", qPrintable(query.value(3).toString()));
    }
    QSqlDatabase::removeDatabase(u"plan"_s);
}

// "median M ms (min A, max B)" of one kind of time over several runs.
QByteArray spread(const std::vector<Times> &runs, double Times::*kind, const char *format)
{
    std::vector<double> v;
    for (const Times &t : runs)
        v.push_back(t.*kind);
    std::sort(v.begin(), v.end());
    const QByteArray f = QByteArray("median ") + format + " ms (min " + format + ", max " + format + ")";
    return QString::asprintf(f.constData(), v[v.size() / 2], v.front(), v.back()).toUtf8();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);

    // 5,000 posts in 25 batches of 200 into an empty cache, five times, each into a new file.
    const QList<QList<CachedEntity>> sync = pages(5000, 20, 185 * day);
    std::vector<Times> upserts;
    for (int run = 0; run < 5; ++run) {
        QTemporaryDir dir;
        AppDb db(dir.path());
        QCoro::waitFor(db.getKv(u"warm-up"_s)); // open and create the file outside the measurement
        upserts.push_back(fill(db, sync));
    }
    std::printf("upsertAll: 5,000 posts in 25 batches of 200 (5 runs; target under 500 ms):\n"
                "  wall      %s\n  processor %s\n",
                spread(upserts, &Times::wall, "%.0f").constData(),
                spread(upserts, &Times::cpu, "%.0f").constData());

    // 50,000 posts of 20 clients over a year; one client's seven weeks, as the calendar asks.
    QTemporaryDir dir;
    AppDb db(dir.path());
    const Times filled = fill(db, pages(50000, 20, 365 * day));
    std::printf("filling 50,000 posts of 20 clients in batches of 200: %.0f ms (processor %.0f ms)\n",
                filled.wall, filled.cpu);

    std::vector<Times> raw, posts;
    qsizetype rows = 0;
    for (int q = 0; q < 40; ++q) {
        const PostsFilter filter{
            .clientId = u"client-%1"_s.arg(q % 20),
            .after = Timestamp::fromMSecsSinceEpoch(start.toMSecsSinceEpoch() + q * 7 * day),
            .limit = 3000,
            .to = Timestamp::fromMSecsSinceEpoch(start.toMSecsSinceEpoch() + (q + 7) * 7 * day)};
        raw.push_back(firstResult<QJsonObject>(db, filter, rows));
        posts.push_back(firstResult<Post>(db, filter, rows));
    }
    std::printf("watchPosts: one client, 7 weeks, limit 3,000, over 50,000 posts (%lld rows per result; 40 "
                "queries; target under 20 ms):\n"
                "  as JSON objects: wall %s; processor %s\n"
                "  read as Post:    wall %s; processor %s\n",
                static_cast<long long>(rows), spread(raw, &Times::wall, "%.1f").constData(),
                spread(raw, &Times::cpu, "%.1f").constData(), spread(posts, &Times::wall, "%.1f").constData(),
                spread(posts, &Times::cpu, "%.1f").constData());

    printPlan(db.filePath(), {.clientId = u"client-3"_s,
                              .after = start,
                              .limit = 3000,
                              .to = Timestamp::fromMSecsSinceEpoch(start.toMSecsSinceEpoch() + 49 * day)});
    return 0;
}
