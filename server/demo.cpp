/*
 * Fills an empty store with a demo agency: four clients with two accounts each, drawn pictures,
 * and posts that are published, failed, scheduled or drafts. seedDemo walks through the fixed
 * client table, saves the client and its accounts first, then the pictures, and then builds posts
 * that refer to their ids. All dates are counted from the given time, so the demo looks current
 * whenever it is made. The rows are written in one transaction, and nothing is added when a client
 * already exists.
 */
#include "server/demo.h"

#include "server/inbox.h"
#include "server/media.h"
#include "server/scheduler.h"
#include "server/secrets.h"
#include "server/store.h"
#include "server/tables.h"
#include "server/times.h"

#include <QBuffer>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QRandomGenerator>

using namespace Qt::StringLiterals;

namespace corvanel::server {

namespace {

// One day fits an int, but 40 days are 3,456,000,000 ms and don't, so the constant is 64 bits wide
// to keep the products below from overflowing.
constexpr qint64 dayMs = qint64(24) * 3600 * 1000;

// The fixed part of an account; demoAccount adds the id, the client and the expiry date. The
// pointers refer to string literals, which live as long as the program.
struct DemoAccount
{
    const char16_t *platform;
    const char16_t *handle;
    const char16_t *displayName;
    const char16_t *status;
    const char16_t *detail;
    // Counted from the time of seeding; 0 means that no expiry is stored.
    int expiresInDays;
};

struct DemoClient
{
    const char16_t *name;
    const char16_t *color;
    const char16_t *zone;
    // Written as HH:MM in the client's own zone, as postingTimeOn gets them together with that
    // zone.
    QStringList times;
    const char16_t *notes;
    DemoAccount instagram;
    DemoAccount x;
    // Must not be empty: makePost takes the post's number modulo the size of this list.
    QStringList captions;
};

// The Instagram accounts cover three states (connected, expiring and reconnect_required), while
// the X accounts are all connected. Kumo Ramen's reconnect_required also decides which of its
// recent posts seedDemo marks as failed, so changing it changes the post history.
QList<DemoClient> demoClients()
{
    return {
        {u"Bloom Bakery",
         u"#FF9500",
         u"Europe/London",
         {u"08:30"_s, u"12:00"_s, u"17:30"_s},
         u"Warm and playful. Always tag #bloombakes. No discount talk on Instagram.",
         {u"instagram", u"bloombakery", u"Bloom Bakery", u"connected", u"", 52},
         {u"x", u"bloombakes", u"Bloom Bakes", u"connected", u"", 40},
         {u"Fresh out of the oven: cardamom buns 🥐 Come early, they go fast! #bloombakes"_s,
          u"Sourdough Saturday is back. Pre-order yours at bloombakery.com/order"_s,
          u"Meet Ana, who has been folding croissants with us since day one. #bloombakes #team"_s,
          u"Rainy day? Hot chocolate and a cinnamon roll fix most things ☔"_s,
          u"New seasonal tart: rhubarb & custard. Available until the end of the month."_s,
          u"Behind the scenes at 5 a.m. — the quietest, best-smelling hour of the day."_s,
          u"We're hiring a weekend baker! Details: bloombakery.com/jobs"_s,
          u"Your favourite from our menu? Tell us below 👇"_s}},
        {u"Harbor Fitness",
         u"#34C759",
         u"America/New_York",
         {u"06:30"_s, u"12:15"_s, u"18:00"_s},
         u"Energetic, inclusive, never shaming. Use #HarborStrong.",
         {u"instagram", u"harborfit", u"Harbor Fitness", u"expiring", u"", 5},
         {u"x", u"harborfitness", u"Harbor Fitness NYC", u"connected", u"", 45},
         {u"6:30 a.m. crew, you are unstoppable 💪 #HarborStrong"_s,
          u"New spin schedule is live: harborfit.com/classes"_s,
          u"Member spotlight: Dev ran his first half marathon this weekend! 🏃"_s,
          u"Mobility Monday: 10 minutes, no equipment, big difference."_s,
          u"Bring a friend free all week. No strings, just sweat."_s,
          u"Coach tip: progress beats perfection. Every single time."_s,
          u"Holiday hours: we open at 8 on Monday. See you there!"_s}},
        {u"Kumo Ramen",
         u"#FF3B30",
         u"Asia/Tokyo",
         {u"11:00"_s, u"18:30"_s},
         u"Short captions, one emoji at most, Japanese and English.",
         {u"instagram", u"kumoramen", u"Kumo Ramen", u"reconnect_required",
          u"Instagram asked to sign in again.", 0},
         {u"x", u"kumo_ramen", u"Kumo Ramen 雲", u"connected", u"", 30},
         {u"本日の限定：柚子塩ラーメン 🍜 Limited yuzu shio today."_s, u"Open until midnight this Friday."_s,
          u"Our broth simmers for 18 hours. Worth every minute."_s, u"New: spicy miso tsukemen. 辛い！"_s,
          u"Reservations for groups: kumoramen.jp/reserve"_s, u"Thank you for 5 years, Shibuya. 感謝！"_s}},
        {u"Alpine Outfitters",
         u"#5856D6",
         u"Europe/Zurich",
         {u"07:45"_s, u"16:00"_s},
         u"Outdoor gear, calm and expert voice. Safety first in every trail post.",
         {u"instagram", u"alpineoutfitters", u"Alpine Outfitters", u"connected", u"", 58},
         {u"x", u"alpine_out", u"Alpine Outfitters", u"connected", u"", 58},
         {u"First snow on the Säntis ❄️ Time to check your layers."_s,
          u"Repair café this Saturday: bring your worn gear, we fix it for free."_s,
          u"Trail of the week: Aescher to Seealpsee. Start early, pack water."_s,
          u"The new ultralight tent is in store. Specs: alpineoutfitters.ch/tents"_s,
          u"Avalanche bulletin first, summit second. Always."_s,
          u"Staff pick: merino socks that survived 400 km."_s}},
    };
}

// Draws a gradient in the client's colour with pale circles on it and returns it as JPEG data. The
// variant, 0 to 3 here, widens the contrast and adds circles, so that a client's pictures differ
// from each other.
QByteArray demoPicture(const QColor &base, int variant, int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    QPainter p(&image);
    QLinearGradient g(0, 0, width, height);
    g.setColorAt(0, base.lighter(140 + 10 * variant));
    g.setColorAt(1, base.darker(110 + 15 * variant));
    // A new QImage of this kind holds undefined pixels, so the gradient has to cover the whole
    // area before the circles are drawn.
    p.fillRect(image.rect(), g);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    for (int i = 0; i < 3 + variant; ++i) {
        // Later circles are smaller and more opaque. With variant 3 there are six, and the last
        // has an alpha of 40 + 20 * 5 = 140, well within 255. For a width of 1080 the radius
        // starts at 1080 / 4 = 270.
        p.setBrush(QColor(255, 255, 255, 40 + 20 * i));
        const int r = width / (4 + i);
        p.drawEllipse(QPoint(width * (i + 1) / (5 + variant), height * (variant + i + 1) / (6 + i)), r, r);
    }
    // The painter has to be finished before the image is saved, since it may still hold the image
    // while active.
    p.end();
    QByteArray jpeg;
    QBuffer out(&jpeg);
    out.open(QIODevice::WriteOnly);
    image.save(&out, "JPEG", 85);
    return jpeg;
}

Account demoAccount(const QString &clientId, const DemoAccount &d, qint64 now)
{
    Account a;
    a.id = randomHex();
    a.clientId = clientId;
    a.platform = QString::fromUtf16(d.platform);
    a.handle = QString::fromUtf16(d.handle);
    a.displayName = QString::fromUtf16(d.displayName);
    a.status = QString::fromUtf16(d.status);
    a.statusDetail = QString::fromUtf16(d.detail);
    // An account at 0 days, like Kumo Ramen's Instagram, is left without an expiry date instead of
    // with one that falls on this moment.
    if (d.expiresInDays > 0)
        a.tokenExpiresAt = Timestamp::fromMSecsSinceEpoch(now + d.expiresInDays * dayMs);
    return a;
}

// The instant of a posting time on a day counted from today in the client's zone.
qint64 slot(const QString &zone, const QDateTime &now, int dayOffset, const QString &time)
{
    // Today is taken from the client's zone: at 20:00 UTC it is already 05:00 the next day in
    // Tokyo, so offset 0 means that next day. Days are added to the date, not as 24-hour steps, so
    // 08:30 stays 08:30 across a clock change.
    return postingTimeOn(dateInZone(now.toMSecsSinceEpoch(), zone).addDays(dayOffset), time, zone);
}

} // namespace

// Returns false without writing when the store has any client, archived ones included, so demo
// data doesn't mix with real clients. Returns true once everything is committed.
bool seedDemo(Store &store, Tables &tables, const QDateTime &nowTime)
{
    if (store.scalar(u"SELECT COUNT(*) FROM clients"_s).toInt() > 0)
        return false;
    const qint64 now = nowTime.toMSecsSinceEpoch();
    // A fixed seed gives every demo the same mix of posts.
    QRandomGenerator random(20250301);

    Store::Transaction tx(store);
    // OR IGNORE leaves a workspace name that is already set as it is.
    store.exec(u"INSERT OR IGNORE INTO workspace (key, value) VALUES ('name', 'Northwind Social')"_s);
    const QList<DemoClient> clients = demoClients();
    for (const DemoClient &d : clients) {
        Client c;
        c.id = randomHex();
        c.name = QString::fromUtf16(d.name);
        c.color = QString::fromUtf16(d.color);
        c.timezone = QString::fromUtf16(d.zone);
        c.postingTimes = d.times;
        c.notes = QString::fromUtf16(d.notes);
        tables.saveClient(c, now);
        const Account ig = demoAccount(c.id, d.instagram, now);
        const Account x = demoAccount(c.id, d.x, now);
        tables.saveAccount(ig, now);
        // One millisecond later than the Instagram account, so the two don't share a timestamp.
        tables.saveAccount(x, now + 1);

        QList<MediaItem> pictures;
        for (int v = 0; v < 4; ++v) {
            // Pictures 0 and 2 are square at 1080 by 1080; 1 and 3 are 864 by 1080, which is 4:5.
            const bool portrait = v % 2 == 1;
            // Dated 40 to 37 days back, before the oldest publishing day at 35 days. The pictures
            // are saved ahead of the posts because makePost needs their ids.
            MediaItem m = storeMediaFile(
                store.mediaDir(), c.id, u"%1-%2.jpg"_s.arg(QString::fromUtf16(d.instagram.handle)).arg(v + 1),
                demoPicture(QColor(c.color), v, portrait ? 864 : 1080, 1080), now - (40 - v) * dayMs);
            tables.saveMedia(m);
            pictures.append(m);
        }

        const QString &zone = c.timezone;
        // Kept outside makePost and raised by it, so the numbering runs on through published,
        // scheduled and draft posts of this client and starts again at the next one.
        int n = 0;
        // Builds a post without saving it, so that the caller can still fill in the results of
        // publishing. An empty time makes a draft: scheduledAt stays unset.
        auto makePost = [&](const QString &status, std::optional<qint64> at, qint64 created) {
            Post p;
            p.id = randomHex();
            p.clientId = c.id;
            p.status = status;
            // Captions repeat in turn: with 8 of them, post 9 takes the one at index 1.
            p.caption = d.captions[n % d.captions.size()];
            p.timezone = c.timezone;
            p.version = 1 + int(random.bounded(3));
            p.createdAt = Timestamp::fromMSecsSinceEpoch(created);
            // Never later than now: a published post gets its posting time, a scheduled one the
            // time of seeding because its own lies ahead, and a draft its creation time.
            p.updatedAt = Timestamp::fromMSecsSinceEpoch(std::min(now, at.value_or(created)));
            if (at)
                p.scheduledAt = Timestamp::fromMSecsSinceEpoch(*at);
            // Every third post goes to both accounts, the others to one of them.
            const int mix = n % 3;
            // A remainder of 0 gives both accounts, 1 Instagram alone and 2 X alone.
            if (mix != 2)
                p.targets.append(
                    PostTarget{randomHex(), ig.id, {}, QJsonObject{{u"ig_format"_s, u"feed"_s}}});
            if (mix != 1)
                p.targets.append(PostTarget{randomHex(), x.id, {}, {}});
            // The same test as for the Instagram target, so a post for Instagram has a picture and
            // one for X alone is text.
            if (mix != 2) {
                const MediaItem &m = pictures[n % pictures.size()];
                p.media.append(PostMedia{m.id, 0, u"4:5"_s, m.brief()});
            }
            ++n;
            return p;
        };

        // Published and failed posts over the past five weeks.
        for (int day = -35; day < 0; ++day) {
            for (const QString &t : d.times) {
                // Keeps about a third of the posting times; for three times a day that is roughly
                // 35 posts in 35 days.
                if (random.bounded(100) >= 33)
                    continue;
                const qint64 at = slot(zone, nowTime, day, t);
                // Written two to seven days before its posting time.
                Post p = makePost(u"published"_s, at, at - (2 + random.bounded(6)) * dayMs);
                // Since the Instagram account asked to sign in again, its posts have been failing.
                const bool igBroken = ig.status == u"reconnect_required"_s && day >= -4;
                // A broken account fails without a draw; otherwise one post in ten is chosen. The
                // result touches the Instagram target alone, so a post for X alone is published
                // even when this is true.
                const bool fails = igBroken || random.bounded(100) < 10;
                for (PostTarget &target : p.targets) {
                    const bool onX = target.accountId == x.id;
                    if (fails && !onX) {
                        target.status = u"failed"_s;
                        target.errorMessage =
                            igBroken
                                ? publishProblem(ig)
                                : u"Instagram couldn't process the picture. Try another crop, then retry."_s;
                        continue;
                    }
                    target.status = u"published"_s;
                    // Adding 2^60 puts the number between 2^60 and 2^61 - 1, which has 19 digits
                    // throughout, so left(11) below has enough to cut from.
                    const QString id = QString::number(random.bounded(qint64(1) << 60) + (qint64(1) << 60));
                    target.platformPostId = id;
                    target.permalink = onX ? u"https://x.com/%1/status/%2"_s.arg(x.handle, id)
                                           : u"https://www.instagram.com/p/%1/"_s.arg(id.left(11));
                    target.publishedAt = Timestamp::fromMSecsSinceEpoch(at + 2000);
                }
                // One failed target makes the whole post failed, even if X took it. Such a post
                // keeps the X target's link and time but gets no publishedAt of its own.
                const bool anyFailed =
                    std::any_of(p.targets.begin(), p.targets.end(),
                                [](const PostTarget &t) { return t.status == u"failed"_s; });
                if (anyFailed) {
                    p.status = u"failed"_s;
                    for (const PostTarget &target : std::as_const(p.targets)) {
                        // The post repeats its target's message as lastError; at most one target
                        // can have one here, the Instagram one.
                        if (target.errorMessage)
                            p.lastError = *target.errorMessage;
                    }
                } else {
                    p.publishedAt = Timestamp::fromMSecsSinceEpoch(at + 2000);
                }
                tables.savePost(p);
            }
        }
        // Scheduled posts: most posting times of the next two weeks, then a few a week.
        for (int day = 0; day < 150; ++day) {
            for (const QString &t : d.times) {
                // Days 0 to 13 keep about 55 in 100 posting times, later days 5 in 100. With three
                // times a day that is about one post a week from then on.
                const int chance = day < 14 ? 55 : 5;
                const qint64 at = slot(zone, nowTime, day, t);
                // Today's times may have passed already, and one less than two minutes ahead would
                // fall due almost at once, so both are left out.
                if (at <= now + 120000 || int(random.bounded(100)) >= chance)
                    continue;
                tables.savePost(makePost(u"scheduled"_s, at, now - random.bounded(10) * dayMs));
            }
        }
        // Drafts written over the past weeks, without a time yet.
        for (int i = 0; i < 12; ++i)
            tables.savePost(
                makePost(u"draft"_s, std::nullopt, now - (1 + random.bounded(34)) * dayMs - i * 3600000));
    }
    // Runs before the commit, so the inbox data is kept or dropped together with the clients and
    // posts it comes after.
    seedInboxDemo(store, tables, now);
    tx.commit();
    return true;
}

} // namespace corvanel::server
