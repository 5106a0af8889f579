// A full sync against the stand-in server with a full window: 5,000 posts, 25 pages of 200, each
// post for two accounts. Figures: wall time of syncAll into an empty cache and again into the filled
// one, and the process's peak resident memory. Targets: under 3 s and under 120 MB.

#include "core/clock.h"
#include "data/api/api_client.h"
#include "data/api/live_events.h"
#include "data/api/token_store.h"
#include "data/cache/app_db.h"
#include "data/repository.h"
#include "support/server_process.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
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

[[noreturn]] void fail(const char *what)
{
    std::fprintf(stderr, "bench_sync: %s\n", what);
    std::exit(1);
}

QJsonObject post(const QString &url, const QString &path, const QJsonObject &body, const QString &token)
{
    const HttpResult r =
        httpRequest("POST", url + path, QJsonDocument(body).toJson(QJsonDocument::Compact), token);
    if (r.status < 200 || r.status > 299)
        fail(qPrintable(u"POST %1 answered %2: %3"_s.arg(path).arg(r.status).arg(QString::fromUtf8(r.body))));
    return r.json();
}

// A client with an Instagram and an X account and `postCount` scheduled posts spread over the window.
void seed(const QString &url, const QString &token)
{
    const QString client = post(url, u"/api/clients"_s,
                                QJsonObject{{u"name"_s, u"Bloom Bakery"_s},
                                            {u"color"_s, u"#D9480F"_s},
                                            {u"timezone"_s, u"Europe/London"_s},
                                            {u"posting_times"_s, QJsonArray{u"09:00"_s, u"17:00"_s}}},
                                token)
                               .value(u"id"_s)
                               .toString();
    const QString accounts = u"/api/clients/"_s + client + u"/accounts/dev"_s;
    const QString instagram =
        post(url, accounts, QJsonObject{{u"platform"_s, u"instagram"_s}, {u"handle"_s, u"bloombakery"_s}},
             token)
            .value(u"id"_s)
            .toString();
    const QString x =
        post(url, accounts, QJsonObject{{u"platform"_s, u"x"_s}, {u"handle"_s, u"bloom_bakery"_s}}, token)
            .value(u"id"_s)
            .toString();

    const QDateTime first = QDateTime::currentDateTimeUtc().addSecs(3600);
    const qint64 spreadSecs = 148LL * 24 * 3600;
    for (int i = 0; i < postCount; ++i) {
        const QJsonObject body{
            {u"client_id"_s, client},
            {u"caption"_s,
             u"Fresh sourdough and cardamom buns are out of the oven! Come by the shop on Main Street "
             "this weekend and try the new seasonal bakes. #bakery #sourdough #weekend %1"_s.arg(i)},
            {u"targets"_s, QJsonArray{QJsonObject{{u"account_id"_s, instagram},
                                                  {u"options"_s, QJsonObject{{u"format"_s, u"feed"_s}}}},
                                      QJsonObject{{u"account_id"_s, x},
                                                  {u"caption_override"_s, u"Fresh bakes at Bloom today"_s}}}},
            {u"scheduled_at"_s, first.addSecs(spreadSecs * i / postCount).toString(Qt::ISODate)},
            {u"action"_s, u"schedule"_s},
        };
        post(url, u"/api/posts"_s, body, token);
    }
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
        fail(qPrintable(server.lastError()));
    const auto owner = setupOwner(server.baseUrl());
    if (!owner)
        fail("the server refused to set up the owner");
    QElapsedTimer seeding;
    seeding.start();
    seed(server.baseUrl(), owner->accessToken);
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
        fail(qPrintable(u"the sync stored %1 posts"_s.arg(stored)));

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
