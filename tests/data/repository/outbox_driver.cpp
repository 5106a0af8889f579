// A separate process for the crash tests: it queues changes into a cache, or sends what a cache holds,
// so that a test can kill it at the worst moment and start it again on the same cache.
//
//   outbox_driver queue <cache dir> <server> <client id> <posts> <rounds>
//       Creates <posts> drafts, then edits each of them <rounds> times, one round after the other;
//       prints "queued <n>" and keeps trying to send until it is killed.
//   outbox_driver create <cache dir> <server> <client id>
//       Signs in as the owner, creates one draft, prints "created <id>" and keeps sending until killed.
//   outbox_driver drain <cache dir> <server>
//       Signs in as the owner, sends everything queued, prints every notice and then "outbox <n>".
//       Exits with 0 when the outbox is empty and nothing was refused.

#include "core/clock.h"
#include "data/api/api_client.h"
#include "data/api/live_events.h"
#include "data/api/token_store.h"
#include "data/cache/app_db.h"
#include "data/repository.h"
#include "support/server_process.h"

#include "../api/task_outcome.h"

#include <QCoreApplication>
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

bool signIn(ApiClient &api)
{
    const auto outcome = finish(api.signIn(QString(), ownerPassword, false, u"UTC"_s));
    if (!outcome.value)
        say(u"sign-in failed"_s);
    return outcome.value.has_value();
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

    if (mode == u"queue" && args.size() == 6) {
        Client client;
        client.id = args[3];
        const int posts = args[4].toInt();
        const int rounds = args[5].toInt();
        QStringList ids;
        for (int i = 0; i < posts; ++i)
            ids.append(finish(repo.createPost(u"draft"_s, u"post %1"_s.arg(i), client, {}, {}, u"UTC"_s))
                           .result()
                           .id);
        for (int round = 1; round <= rounds; ++round) {
            for (int i = 0; i < posts; ++i) {
                // Each edit starts from the copy on screen, as the composer does.
                const auto shown = repo.watchPost(ids[i]);
                if (!QTest::qWaitFor([&shown] { return shown->hasValue(); }) || !shown->value())
                    return 3;
                const Post post = *shown->value();
                finish(repo.updatePost(post, u"post %1 edit %2"_s.arg(i).arg(round), {}, std::nullopt, {}))
                    .result();
            }
        }
        say(u"queued %1"_s.arg(finish(db.pendingOps()).result().size()));
        return app.exec();
    }
    if (mode == u"create" && args.size() == 4) {
        if (!signIn(api))
            return 3;
        Client client;
        client.id = args[3];
        const Post post =
            finish(repo.createPost(u"draft"_s, u"only once"_s, client, {}, {}, u"UTC"_s)).result();
        say(u"created "_s + post.id);
        return app.exec();
    }
    if (mode == u"drain" && args.size() == 3) {
        if (!signIn(api))
            return 3;
        finish(repo.drainOutbox(), 60000);
        const auto left = finish(db.pendingOps()).result().size();
        say(u"outbox %1"_s.arg(left));
        return left == 0 && !refused ? 0 : 1;
    }
    say(u"unknown mode or wrong arguments"_s);
    return 2;
}
