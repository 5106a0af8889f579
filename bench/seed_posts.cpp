/*
 * Fills a server for a benchmark through its HTTP API alone, with one request finished before the
 * next begins. The client comes first, then its two accounts, then the posts, because each step
 * needs ids taken from earlier answers. An answer outside 200 to 299 ends the process in post(),
 * so no later step runs on the empty id of a refused one.
 */
#include "seed_posts.h"

#include "support/server_process.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdio>
#include <cstdlib>

using namespace Qt::StringLiterals;

namespace corvanel::bench {

namespace {

QJsonObject post(const QString &url, const QString &path, const QJsonObject &body, const QString &token)
{
    const test::HttpResult r =
        test::httpRequest("POST", url + path, QJsonDocument(body).toJson(QJsonDocument::Compact), token);
    // The answer's body goes into the message, since the status alone would not tell which field
    // the server refused.
    if (r.status < 200 || r.status > 299)
        fail("seed", u"POST %1 answered %2: %3"_s.arg(path).arg(r.status).arg(QString::fromUtf8(r.body)));
    return r.json();
}

} // namespace

void fail(const char *bench, const QString &what)
{
    // std::exit does not unwind the stack, so destructors of the callers' local objects do not run
    // after this.
    std::fprintf(stderr, "%s: %s\n", bench, qPrintable(what));
    std::exit(1);
}

void seedPosts(const QString &url, const QString &accessToken, int count)
{
    const QString client = post(url, u"/api/clients"_s,
                                QJsonObject{{u"name"_s, u"Bloom Bakery"_s},
                                            {u"color"_s, u"#D9480F"_s},
                                            {u"timezone"_s, u"Europe/London"_s},
                                            {u"posting_times"_s, QJsonArray{u"09:00"_s, u"17:00"_s}}},
                                accessToken)
                               .value(u"id"_s)
                               .toString();
    const QString accounts = u"/api/clients/"_s + client + u"/accounts/dev"_s;
    const QString instagram =
        post(url, accounts, QJsonObject{{u"platform"_s, u"instagram"_s}, {u"handle"_s, u"bloombakery"_s}},
             accessToken)
            .value(u"id"_s)
            .toString();
    const QString x =
        post(url, accounts, QJsonObject{{u"platform"_s, u"x"_s}, {u"handle"_s, u"bloom_bakery"_s}}, accessToken)
            .value(u"id"_s)
            .toString();

    // The first post is due an hour ahead, which leaves time for the seeding itself before
    // anything falls due.
    const QDateTime first = QDateTime::currentDateTimeUtc().addSecs(3600);
    // 148 days are 12,787,200 seconds. The LL suffix makes the sum 64-bit, and so the product with
    // `i` below.
    const qint64 spreadSecs = 148LL * 24 * 3600;
    for (int i = 0; i < count; ++i) {
        const QJsonObject body{
            {u"client_id"_s, client},
            {u"caption"_s,
             u"Fresh sourdough and cardamom buns are out of the oven! Come by the shop on Main Street "
             "this weekend and try the new seasonal bakes. #bakery #sourdough #weekend %1"_s.arg(i)},
            {u"targets"_s, QJsonArray{QJsonObject{{u"account_id"_s, instagram},
                                                  {u"options"_s, QJsonObject{{u"format"_s, u"feed"_s}}}},
                                      QJsonObject{{u"account_id"_s, x},
                                                  {u"caption_override"_s, u"Fresh bakes at Bloom today"_s}}}},
            {u"scheduled_at"_s, first.addSecs(spreadSecs * i / count).toString(Qt::ISODate)},
            {u"action"_s, u"schedule"_s},
        };
        post(url, u"/api/posts"_s, body, accessToken);
    }
}

} // namespace corvanel::bench
