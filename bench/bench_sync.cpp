// A full sync against the stand-in server with a full window: 5,000 posts, 25 pages of 200, each
// post for two accounts. Figures: wall time of syncAll into an empty cache and again into the filled
// one, and the process's peak resident memory. Targets: under 3 s and under 120 MB.

#include "core/clock.h"
#include "data/api/api_client.h"
#include "data/api/live_events.h"
#include "data/api/token_store.h"
#include "data/cache/app_db.h"
#include "data/repository.h"
#include "seed_posts.h"
#include "support/server_process.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <cstdio>

#include <qcoro/qcorotask.h>

#if defined(Q_OS_UNIX)
#include <sys/resource.h>
#endif

using namespace Qt::StringLiterals;
using namespace corvanel;
using namespace corvanel::test;

namespace {

constexpr int postCount = 5000;

// The peak resident memory of this process so far, in megabytes; 0 where it cannot be read.
double peakMegabytes()
{
#if defined(Q_OS_UNIX)
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0; // kilobytes on Linux
#else
    return 0;
#endif
}

// Ids only: decoding every post would weigh more than the sync itself.
int cachedPosts(AppDb &db)
{
    const Timestamp from = Timestamp::parse(u"2000-01-01T00:00:00Z").value();
    const Timestamp to = Timestamp::parse(u"2100-01-01T00:00:00Z").value();
    return int(QCoro::waitFor(db.postIdsInWindow(from, to)).size());
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);

    ServerProcess server;
    if (!server.start())
        bench::fail("bench_sync", server.lastError());
    const auto owner = setupOwner(server.baseUrl());
    if (!owner)
        bench::fail("bench_sync", u"the server refused to set up the owner"_s);
    QElapsedTimer seeding;
    seeding.start();
    bench::seedPosts(server.baseUrl(), owner->accessToken, postCount);
    std::printf("seeded %d posts through the API in %.1f s\n", postCount, double(seeding.elapsed()) / 1000.0);

    QTemporaryDir cache;
    AppDb db(cache.path());
    TokenStore tokens(std::make_unique<MemorySecureStore>());
    ApiClient api(tokens, server.baseUrl(), Clock::system());
    LiveEvents events(api, Clock::system());
    Repository repo(db, api, events, Clock::system());
    QCoro::waitFor(api.signIn(QString(), ownerPassword, false, u"UTC"_s));
    QCoro::waitFor(db.getKv(u"warm-up"_s)); // the cache file is opened and created outside the measurement
    const double before = peakMegabytes();

    QElapsedTimer wall;
    wall.start();
    QCoro::waitFor(repo.syncAll());
    const double firstMs = double(wall.nsecsElapsed()) / 1e6;
    const double afterFirst = peakMegabytes();
    const int stored = cachedPosts(db);
    if (stored != postCount || !repo.isOnline())
        bench::fail("bench_sync", u"the sync stored %1 posts"_s.arg(stored));

    wall.restart();
    QCoro::waitFor(repo.syncAll());
    const double secondMs = double(wall.nsecsElapsed()) / 1e6;
    const double afterSecond = peakMegabytes();

    std::printf(
        "syncAll of a window of %d posts (25 pages of 200; targets under 3000 ms and 120 MB):\n"
        "  into an empty cache   %.0f ms\n"
        "  again, cache filled   %.0f ms\n"
        "  peak resident memory  %.1f MB before the syncs, %.1f MB after the first, %.1f MB after both\n",
        postCount, firstMs, secondMs, before, afterFirst, afterSecond);
    return 0;
}
