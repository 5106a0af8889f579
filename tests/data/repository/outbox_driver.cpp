// A separate process for the crash tests: it queues changes into a cache, or sends what a cache holds,
// so that a test can kill it at the worst moment and start it again on the same cache.
//
//   outbox_driver queue <cache dir> <server> <client id> <label> <posts> <rounds>
//       Creates <posts> drafts captioned "<label> post <i>", then edits each of them <rounds> times,
//       one round after the other; after the second round every third post is scheduled, after the
//       third every sixth is moved back to drafts, and at the end every fourth is deleted. Prints
//       what the server must end up with, one line a post ("expect <id> <version> <status>
//       <caption>", or "expect <id> deleted"), then "queued <n>", and keeps trying to send until it
//       is killed.
//   outbox_driver create <cache dir> <server> <tokens> <client id>
//       Creates one draft, prints "created <id>" and keeps sending until killed.
//   outbox_driver drain <cache dir> <server> <tokens>
//       Prints "draining", sends everything queued, prints every notice and then "outbox <n>". Exits
//       with 0 when the outbox is empty and nothing was refused.
//
// <tokens> is the server's answer to a sign-in, as JSON text: signing in anew at every start would
// cost the server a password hash each time.

#include "core/clock.h"
#include "data/api/api_client.h"
#include "data/api/live_events.h"
#include "data/api/token_store.h"
#include "data/cache/app_db.h"
#include "data/repository.h"

#include "../api/task_outcome.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QTextStream>

using namespace Qt::StringLiterals;
using namespace corvanel;
using namespace corvanel::test;

namespace {

QTextStream out(stdout);

void say(const QString &line)
{
    out << line << Qt::endl;
}

bool signIn(TokenStore &tokens, const QString &answer)
{
    if (finish(tokens.save(QJsonDocument::fromJson(answer.toUtf8()).object())).result())
        return true;
    say(u"these are no tokens: "_s + answer);
    return false;
}

// The post as the screen shows it now: each change starts from it, as the composer's do.
std::optional<Post> shown(Repository &repo, const QString &id)
{
    const auto watch = repo.watchPost(id);
    if (!QTest::qWaitFor([&watch] { return watch->hasValue(); }))
        return std::nullopt;
    return watch->value();
}

// Queues the changes described at the top; false when a post went missing from the cache.
bool queueChanges(Repository &repo, const Client &client, const QString &label, int posts, int rounds)
{
    struct Plan
    {
        QString id;
        int version = 1;
        QString status = u"draft"_s;
        QString caption;
        bool deleted = false;
    };
    QList<Plan> plans;
    for (int i = 0; i < posts; ++i) {
        const QString caption = u"%1 post %2"_s.arg(label).arg(i);
        const Post post = finish(repo.createPost(u"draft"_s, caption, client, {}, {}, u"UTC"_s)).result();
        plans.append(Plan{post.id, 1, post.status, caption});
    }
    const Timestamp later(QDateTime::currentDateTimeUtc().addDays(30));
    for (int round = 1; round <= rounds; ++round) {
        for (int i = 0; i < posts; ++i) {
            Plan &plan = plans[i];
            const std::optional<Post> post = shown(repo, plan.id);
            if (!post)
                return false;
            plan.caption = u"%1 post %2 edit %3"_s.arg(label).arg(i).arg(round);
            finish(repo.updatePost(*post, plan.caption, {}, std::nullopt, {})).result();
            ++plan.version;
            const bool scheduleNow = round == 2 && i % 3 == 0;
            const bool unscheduleNow = round == 3 && i % 6 == 0;
            if (!scheduleNow && !unscheduleNow)
                continue;
            const std::optional<Post> edited = shown(repo, plan.id);
            if (!edited)
                return false;
            if (scheduleNow) {
                finish(repo.schedule(*edited, Timestamp(later.toDateTime().addSecs(3600 * i)))).result();
                plan.status = u"scheduled"_s;
            } else {
                finish(repo.unschedule(*edited)).result();
                plan.status = u"draft"_s;
            }
            ++plan.version;
        }
    }
    for (int i = 3; i < posts; i += 4) {
        const std::optional<Post> post = shown(repo, plans[i].id);
        if (!post)
            return false;
        finish(repo.deletePost(*post)).result();
        plans[i].deleted = true;
    }
    for (const Plan &plan : std::as_const(plans)) {
        if (plan.deleted)
            say(u"expect %1 deleted"_s.arg(plan.id));
        else
            say(u"expect %1 %2 %3 %4"_s.arg(plan.id).arg(plan.version).arg(plan.status, plan.caption));
    }
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.size() < 3) {
        say(u"usage: outbox_driver queue|create|drain <cache dir> <server> ..."_s);
        return 2;
    }
    const QString &mode = args[0];

    AppDb db(args[1]);
    TokenStore tokens(std::make_unique<MemorySecureStore>());
    ApiClient api(tokens, args[2], Clock::system());
    LiveEvents events(api, Clock::system());
    Repository repo(db, api, events, Clock::system());
    bool refused = false;
    QObject::connect(&repo, &Repository::notice, &repo, [&refused](const Notice &notice) {
        say(u"notice: "_s + notice.message);
        refused = refused || notice.error;
    });

    if (mode == u"queue" && args.size() == 7) {
        Client client;
        client.id = args[3];
        if (!queueChanges(repo, client, args[4], args[5].toInt(), args[6].toInt()))
            return 3;
        say(u"queued %1"_s.arg(finish(db.pendingOps()).result().size()));
        return app.exec();
    }
    if (mode == u"create" && args.size() == 5) {
        if (!signIn(tokens, args[3]))
            return 3;
        Client client;
        client.id = args[4];
        const Post post =
            finish(repo.createPost(u"draft"_s, u"only once"_s, client, {}, {}, u"UTC"_s)).result();
        say(u"created "_s + post.id);
        return app.exec();
    }
    if (mode == u"drain" && args.size() == 4) {
        if (!signIn(tokens, args[3]))
            return 3;
        say(u"draining"_s);
        finish(repo.drainOutbox(), 60000);
        const auto left = finish(db.pendingOps()).result().size();
        say(u"outbox %1"_s.arg(left));
        return left == 0 && !refused ? 0 : 1;
    }
    say(u"unknown mode or wrong arguments"_s);
    return 2;
}
