#include "repository_harness.h"
#include "support/server_process.h"

#include <QEventLoop>
#include <QHash>
#include <QProcess>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>

using namespace Qt::StringLiterals;
using namespace corvanel;
using namespace corvanel::test;

namespace {

// Passes HTTP between the program and the server a whole request at a time. It can stand in for a
// server that knows nothing of idempotency keys (it drops the header on the way), and it can swallow
// the answer to the first request that creates a post: the server gets the request and answers, the
// program never hears of it, as if it died the moment the answer arrived.
class Relay : public QObject
{
    Q_OBJECT

public:
    enum class Mode
    {
        Plain,
        DropIdempotencyKey,
        HoldFirstCreate,
    };

    Relay(quint16 serverPort, Mode mode) : m_serverPort(serverPort), m_mode(mode)
    {
        if (!m_listener.listen(QHostAddress::LocalHost, 0))
            qFatal("No free port");
        connect(&m_listener, &QTcpServer::newConnection, this, &Relay::accept);
    }
    QString url() const { return u"http://127.0.0.1:%1"_s.arg(m_listener.serverPort()); }
    bool held() const { return m_held; }

private:
    void accept()
    {
        while (QTcpSocket *program = m_listener.nextPendingConnection()) {
            auto *server = new QTcpSocket(program);
            server->connectToHost(QHostAddress::LocalHost, m_serverPort);
            if (!server->waitForConnected(5000))
                qFatal("The server is not there");
            connect(program, &QTcpSocket::readyRead, this, [this, program, server] {
                m_pending[program] += program->readAll();
                while (const auto request = takeRequest(m_pending[program])) {
                    if (m_mode == Mode::HoldFirstCreate && !m_holding &&
                        request->startsWith("POST /api/posts HTTP"))
                        m_holding = program;
                    server->write(*request);
                }
            });
            connect(server, &QTcpSocket::readyRead, this, [this, program, server] {
                const QByteArray bytes = server->readAll();
                if (program == m_holding)
                    m_held = true;
                else
                    program->write(bytes);
            });
            connect(program, &QTcpSocket::disconnected, this, [this, program] {
                m_pending.remove(program);
                program->deleteLater();
            });
        }
    }

    // The first whole request in `buffer`, taken out of it, as it goes on to the server.
    std::optional<QByteArray> takeRequest(QByteArray &buffer) const
    {
        const qsizetype headEnd = buffer.indexOf("\r\n\r\n");
        if (headEnd < 0)
            return std::nullopt;
        QList<QByteArray> lines = buffer.left(headEnd).split('\n');
        qsizetype bodyLength = 0;
        for (const QByteArray &line : std::as_const(lines)) {
            if (line.toLower().startsWith("content-length:"))
                bodyLength = line.mid(line.indexOf(':') + 1).trimmed().toLongLong();
        }
        const qsizetype length = headEnd + 4 + bodyLength;
        if (buffer.size() < length)
            return std::nullopt;
        const QByteArray body = buffer.mid(headEnd + 4, bodyLength);
        buffer.remove(0, length);
        if (m_mode == Mode::DropIdempotencyKey)
            lines.removeIf(
                [](const QByteArray &line) { return line.toLower().startsWith("idempotency-key:"); });
        return lines.join('\n') + "\r\n\r\n" + body;
    }

    quint16 m_serverPort;
    Mode m_mode;
    QTcpServer m_listener;
    QHash<QTcpSocket *, QByteArray> m_pending;
    QTcpSocket *m_holding = nullptr;
    bool m_held = false;
};

// The owner's sign-in answer as JSON text, signing in anew (tokens outlive no restart of this test's
// processes).
QString ownerSignIn(const QString &baseUrl)
{
    return QString::fromUtf8(httpRequest("POST", baseUrl + u"/api/auth/login"_s,
                                         QJsonDocument(QJsonObject{{u"password"_s, ownerPassword}}).toJson())
                                 .body);
}

QString ownerToken(const QString &baseUrl)
{
    return QJsonDocument::fromJson(ownerSignIn(baseUrl).toUtf8())
        .object()
        .value(u"access_token"_s)
        .toString();
}

QString createClient(const QString &baseUrl, const QString &token)
{
    return httpRequest("POST", baseUrl + u"/api/clients"_s,
                       "{\"name\":\"Acme\",\"color\":\"#123456\",\"timezone\":\"Europe/Oslo\"}", token)
        .json()
        .value(u"id"_s)
        .toString();
}

// Every post the server lists (at most 200), by id.
QHash<QString, Post> serverPosts(const QString &baseUrl, const QString &token)
{
    QHash<QString, Post> posts;
    const auto page = httpRequest("GET", baseUrl + u"/api/posts?limit=200"_s, {}, token).json();
    for (const QJsonValue &item : page.value(u"items"_s).toArray()) {
        const Post post = Post::fromJson(item.toObject());
        posts.insert(post.id, post);
    }
    return posts;
}

// A stand-in server with its owner and one client. The drivers get the owner's sign-in.
struct Workspace
{
    Workspace()
    {
        if (!server.start())
            qFatal("The server did not start: %s", qPrintable(server.lastError()));
        if (!setupOwner(server.baseUrl()))
            qFatal("No owner");
        signIn = ownerSignIn(server.baseUrl());
        token = QJsonDocument::fromJson(signIn.toUtf8()).object().value(u"access_token"_s).toString();
        clientId = createClient(server.baseUrl(), token);
    }
    QHash<QString, Post> posts() const { return serverPosts(server.baseUrl(), token); }

    ServerProcess server;
    QString signIn;
    QString token;
    QString clientId;
};

// Runs the event loop until `done` holds, the driver ends, or `ms` pass; whether one of the first two
// came. The relays in this process answer meanwhile, without the pauses that QTest::qWait makes.
bool runUntil(
    QProcess &driver, int ms, const std::function<bool()> &done = [] { return false; })
{
    const auto over = [&] {
        return done() || driver.state() == QProcess::NotRunning;
    };
    if (over())
        return true;
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    QObject::connect(&driver, &QProcess::readyReadStandardOutput, &loop, [&] {
        if (done())
            loop.quit();
    });
    QObject::connect(&driver, &QProcess::finished, &loop, &QEventLoop::quit);
    QObject::connect(&driver, &QProcess::errorOccurred, &loop, &QEventLoop::quit);
    loop.exec();
    return over();
}

// Starts the driver and waits for a line of its output that begins with `prefix`, or for its end;
// returns everything it said until then.
QString startDriver(QProcess &driver, const QStringList &args, const QString &prefix)
{
    driver.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    driver.start(QStringLiteral(OUTBOX_DRIVER), args);
    QByteArray output;
    const QByteArray wanted = '\n' + prefix.toUtf8();
    const bool said = runUntil(driver, 60000, [&] {
        output += driver.readAllStandardOutput();
        return ('\n' + output).contains(wanted);
    });
    output += driver.readAllStandardOutput();
    if (!said)
        qWarning("The driver said: %s", output.constData());
    return QString::fromUtf8(output);
}

// The line of `output` that begins with `prefix`, empty when there is none.
QString lineOf(const QString &output, const QString &prefix)
{
    const QStringList lines = output.split(u'\n');
    const auto found = std::find_if(lines.cbegin(), lines.cend(),
                                    [&prefix](const QString &line) { return line.startsWith(prefix); });
    return found == lines.cend() ? QString() : *found;
}

// Runs the driver to its end; its output.
QString runDriver(const QStringList &args, int *exitCode)
{
    QProcess driver;
    driver.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    driver.start(QStringLiteral(OUTBOX_DRIVER), args);
    if (!runUntil(driver, 90000))
        driver.kill();
    driver.waitForFinished(10000);
    *exitCode = driver.exitStatus() == QProcess::NormalExit ? driver.exitCode() : -1;
    return QString::fromUtf8(driver.readAllStandardOutput());
}

void kill(QProcess &driver)
{
    driver.kill(); // SIGKILL: no clean-up of any kind
    driver.waitForFinished(10000);
}

// What the server must end up with, as the queueing driver said: per post id its version, status
// and caption, or none for a post deleted.
struct Expected
{
    std::optional<int> version;
    QString status;
    QString caption;
};

QHash<QString, Expected> expectationsIn(const QString &output)
{
    QHash<QString, Expected> expected;
    for (const QString &line : output.split(u'\n')) {
        if (!line.startsWith(u"expect "_s))
            continue;
        const QStringList parts = line.split(u' ');
        if (parts.value(2) == u"deleted")
            expected.insert(parts[1], Expected{});
        else
            expected.insert(parts[1], Expected{parts[2].toInt(), parts[3], parts.mid(4).join(u' ')});
    }
    return expected;
}

// Queues the driver's changes of `posts` posts while no server can be reached, and kills it once
// they are all in the cache.
QHash<QString, Expected> queueOffline(const QString &cacheDir, const QString &clientId, const QString &label,
                                      int posts)
{
    QProcess driver;
    const QString output = startDriver(
        driver, {u"queue"_s, cacheDir, refusingUrl(), clientId, label, QString::number(posts), u"4"_s},
        u"queued"_s);
    kill(driver);
    if (lineOf(output, u"queued"_s).isEmpty())
        qWarning("The driver queued nothing: %s", qPrintable(output));
    return expectationsIn(output);
}

// How the server's posts differ from what was expected, one line per difference; empty when they
// agree: every post that was not deleted is there once, with its caption, status and version, and
// no other post is.
QString differences(const QHash<QString, Expected> &expected, const QHash<QString, Post> &onServer)
{
    QStringList found;
    for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
        const Expected &e = it.value();
        if (!e.version) {
            if (onServer.contains(it.key()))
                found.append(u"%1 should be deleted"_s.arg(it.key()));
            continue;
        }
        if (!onServer.contains(it.key())) {
            found.append(u"%1 (%2) is missing"_s.arg(it.key(), e.caption));
            continue;
        }
        const Post &p = onServer[it.key()];
        if (p.caption != e.caption || p.status != e.status || p.version != *e.version)
            found.append(u"%1: \"%2\" %3 version %4, expected \"%5\" %6 version %7"_s.arg(
                it.key(), p.caption, p.status, QString::number(p.version), e.caption, e.status,
                QString::number(*e.version)));
    }
    for (auto it = onServer.cbegin(); it != onServer.cend(); ++it) {
        if (!expected.contains(it.key()))
            found.append(u"%1 (%2) should not exist"_s.arg(it.key(), it->caption));
    }
    return found.join(u'\n');
}

// Kills come at a random moment within this long after the sender starts sending.
constexpr quint32 killWindowMs = 100;

// The seed of the kills' random moments: $CORVANEL_CRASH_SEED when set, to replay a failed run.
quint32 crashSeed()
{
    bool given = false;
    quint32 seed = qEnvironmentVariable("CORVANEL_CRASH_SEED").toUInt(&given);
    if (!given)
        seed = QRandomGenerator::system()->generate();
    qInfo("Kill moments from seed %u: CORVANEL_CRASH_SEED=%u repeats them", seed, seed);
    return seed;
}

} // namespace

class RepositoryReliabilityTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Changes queued while the server is down, the process killed, started again once the server is
    // back: every change arrives, in order (an edit sent out of order or twice carries a version the
    // server refuses).
    void queuedChangesSurviveAKill()
    {
        Workspace w;
        QTemporaryDir cache;
        const QHash<QString, Expected> expected = queueOffline(cache.path(), w.clientId, u"once"_s, 10);
        QCOMPARE(expected.size(), 10);

        int exitCode = 0;
        const QString output = runDriver({u"drain"_s, cache.path(), w.server.baseUrl(), w.signIn}, &exitCode);
        QVERIFY2(exitCode == 0, qPrintable(output));
        QVERIFY(output.contains(u"outbox 0"_s));
        const QString wrong = differences(expected, w.posts());
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
    }

    void sendingSurvivesKillsAtAnyMoment_data()
    {
        QTest::addColumn<bool>("keyDropped");
        QTest::newRow("the server knows the change again by its key") << false;
        QTest::newRow("a server that ignores the key") << true;
    }

    // Creates, edits, schedule changes and deletions of a dozen posts queued offline, then sent while
    // the sender is killed at random moments, over and over, and started again each time on the same
    // cache: every change reaches the server once and in order, no change is reported as made on
    // another device, and the outbox ends empty. Rounds of new changes are queued until the kills
    // number at least a hundred.
    void sendingSurvivesKillsAtAnyMoment()
    {
        QFETCH(bool, keyDropped);
        QRandomGenerator random(crashSeed());
        Workspace w;
        Relay relay(w.server.port(), keyDropped ? Relay::Mode::DropIdempotencyKey : Relay::Mode::Plain);
        QTemporaryDir cache;

        QHash<QString, Expected> expected;
        QString said;
        int kills = 0;
        int round = 0;
        while (kills < 100) {
            QVERIFY2(++round <= 20, "Twenty rounds of changes and still not a hundred kills");
            const QHash<QString, Expected> queued =
                queueOffline(cache.path(), w.clientId, u"r%1"_s.arg(round), 12);
            QCOMPARE(queued.size(), 12);
            expected.insert(queued);
            for (;;) {
                QProcess driver;
                const QString started =
                    startDriver(driver, {u"drain"_s, cache.path(), relay.url(), w.signIn}, u"draining"_s);
                QVERIFY2(!lineOf(started, u"draining"_s).isEmpty(), qPrintable(started));
                if (!runUntil(driver, int(random.bounded(killWindowMs)))) {
                    kill(driver);
                    ++kills;
                    said += started + QString::fromUtf8(driver.readAllStandardOutput());
                    continue;
                }
                driver.waitForFinished(10000);
                const QString output = started + QString::fromUtf8(driver.readAllStandardOutput());
                said += output;
                QVERIFY2(driver.exitCode() == 0, qPrintable(output));
                break;
            }
        }
        qInfo("%d kills over %d rounds", kills, round);

        QVERIFY2(lineOf(said, u"notice:"_s).isEmpty(), qPrintable(said));
        const QString wrong = differences(expected, w.posts());
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
    }

    void realConflictDropsThatPostsChanges_data() { sendingSurvivesKillsAtAnyMoment_data(); }

    // Someone changes one of the posts on the server while its changes wait, between two kills of the
    // sender: that post's waiting changes are dropped with the notice that says so, and every other
    // change arrives.
    void realConflictDropsThatPostsChanges()
    {
        QFETCH(bool, keyDropped);
        QRandomGenerator random(crashSeed());
        Workspace w;
        Relay relay(w.server.port(), keyDropped ? Relay::Mode::DropIdempotencyKey : Relay::Mode::Plain);
        QTemporaryDir cache;
        QHash<QString, Expected> expected = queueOffline(cache.path(), w.clientId, u"c"_s, 12);
        QCOMPARE(expected.size(), 12);

        // Kill the sender until the server holds a post that still has changes to come.
        QString changed;
        while (changed.isEmpty()) {
            QProcess driver;
            const QString started =
                startDriver(driver, {u"drain"_s, cache.path(), relay.url(), w.signIn}, u"draining"_s);
            QVERIFY2(!lineOf(started, u"draining"_s).isEmpty(), qPrintable(started));
            QVERIFY2(!runUntil(driver, int(random.bounded(killWindowMs))),
                     "The whole queue went out before a kill");
            kill(driver);
            const QHash<QString, Post> onServer = w.posts();
            for (auto it = onServer.cbegin(); it != onServer.cend() && changed.isEmpty(); ++it) {
                const Expected &e = expected.value(it.key());
                if (!e.version || it->version < *e.version)
                    changed = it.key();
            }
        }
        const Post before = w.posts().value(changed);
        const QJsonObject edit{{u"caption"_s, u"theirs"_s}, {u"version"_s, before.version}};
        QCOMPARE(httpRequest("PATCH", w.server.baseUrl() + u"/api/posts/"_s + changed,
                             QJsonDocument(edit).toJson(), w.token)
                     .status,
                 200);
        expected[changed] = Expected{before.version + 1, before.status, u"theirs"_s};

        int exitCode = 0;
        const QString output = runDriver({u"drain"_s, cache.path(), relay.url(), w.signIn}, &exitCode);
        QVERIFY2(exitCode == 1 && output.contains(u"outbox 0"_s), qPrintable(output)); // a change was refused
        QStringList notices;
        for (const QString &line : output.split(u'\n')) {
            if (line.startsWith(u"notice: "_s))
                notices.append(line);
        }
        QCOMPARE(notices,
                 QStringList{u"notice: This post was changed on another device, so your change wasn't saved. "
                             u"The latest version is shown now."_s});
        const QString wrong = differences(expected, w.posts());
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
    }

    // The process dies after the server created the post and before the change left the outbox: the
    // create is sent again at the next start and the server answers it with the post it has.
    void createResentAfterACrashMakesNoSecondPost()
    {
        Workspace w;
        Relay relay(w.server.port(), Relay::Mode::HoldFirstCreate);
        QTemporaryDir cache;
        QProcess first;
        const QString created = lineOf(
            startDriver(first, {u"create"_s, cache.path(), relay.url(), w.signIn, w.clientId}, u"created"_s),
            u"created"_s);
        QVERIFY(!created.isEmpty());
        const QString id = created.mid(QStringLiteral("created ").size());
        QVERIFY(runUntil(first, 20000, [&relay] { return relay.held(); }) && relay.held());
        kill(first);
        QCOMPARE(w.posts().keys(), QStringList{id});

        int exitCode = 0;
        const QString output = runDriver({u"drain"_s, cache.path(), w.server.baseUrl(), w.signIn}, &exitCode);
        QVERIFY2(exitCode == 0, qPrintable(output));
        const auto posts = w.posts();
        QCOMPARE(posts.keys(), QStringList{id});
        QCOMPARE(posts.value(id).version, 1);
    }

    // The server goes away in the middle of a sync and comes back: the sync ends quietly and offline,
    // the cache keeps every local change and everything the sync had not reached, and the next sync
    // sends the changes.
    void serverRestartedDuringASync()
    {
        ServerProcess server;
        QVERIFY2(server.start(), qPrintable(server.lastError()));
        // Waits stretched a thousandfold: only the syncs send the queue here.
        Harness h(server.baseUrl(), 1000.0);
        QVERIFY(h.setUpOwner());
        const QString token = h.tokens.accessToken().value();
        const QString clientId = createClient(server.baseUrl(), token);
        const QDateTime start = QDateTime::currentDateTimeUtc().addDays(1);
        for (int i = 0; i < 450; ++i) {
            const QJsonObject body{{u"client_id"_s, clientId},
                                   {u"caption"_s, u"Post %1"_s.arg(i)},
                                   {u"scheduled_at"_s, start.addSecs(i * 3600).toString(Qt::ISODate)},
                                   {u"action"_s, u"schedule"_s}};
            QCOMPARE(
                httpRequest("POST", server.baseUrl() + u"/api/posts"_s, QJsonDocument(body).toJson(), token)
                    .status,
                201);
        }
        finish(h.repo.syncAll()).result();
        QList<Post> posts = h.posts();
        QCOMPARE(posts.size(), 450);

        server.stop();
        Client client;
        client.id = clientId;
        QStringList edited;
        for (int i : {0, 1, 220, 300, 449}) { // on the first page and beyond it
            finish(h.repo.updatePost(posts[i], u"offline %1"_s.arg(i), {}, std::nullopt, {})).result();
            edited.append(posts[i].id);
        }
        QStringList created;
        for (int i = 0; i < 2; ++i)
            created.append(finish(h.repo.createPost(u"draft"_s, u"new %1"_s.arg(i), client, {}, {}, u"UTC"_s))
                               .result()
                               .id);
        // Let every kick of those changes meet the missing server before it comes back.
        QTest::qWait(200);
        QVERIFY(QTest::qWaitFor([&h] { return !h.repo.isOnline() && !h.repo.isDraining(); }));
        QVERIFY(server.start());

        // The server stops as soon as the first page of the window is stored.
        int writes = 0;
        const auto cut = QObject::connect(&h.db, &AppDb::tablesChanged, &h.db, [&](AppDb::Tables tables) {
            if (h.repo.isSyncing() && tables.testFlag(AppDb::Table::Entities) && ++writes == 2)
                server.stop();
        });
        h.onlineSeen.clear();
        finish(h.repo.syncAll()).result();
        QObject::disconnect(cut);
        QVERIFY(!server.isRunning());
        QVERIFY(!h.repo.isOnline());
        QCOMPARE(h.outbox().size(), 7);
        posts = h.posts();
        QCOMPARE(posts.size(), 452);
        for (const Post &p : posts) {
            const bool changedHere = edited.contains(p.id) || created.contains(p.id);
            QCOMPARE(p.pending, changedHere);
            if (edited.contains(p.id))
                QVERIFY(p.caption.startsWith(u"offline"_s));
        }

        QVERIFY(server.start());
        finish(h.repo.syncAll()).result();
        QVERIFY(h.repo.isOnline());
        QVERIFY(h.waitForEmptyOutbox());
        QVERIFY(QTest::qWaitFor([&h] { return !h.repo.isDraining(); }));
        QVERIFY(h.notices.isEmpty());
        QCOMPARE(h.onlineSeen, (QList<bool>{true}));

        const QString fresh = ownerToken(server.baseUrl());
        for (const QString &id : edited) {
            const auto answer = httpRequest("GET", server.baseUrl() + u"/api/posts/"_s + id, {}, fresh);
            QVERIFY(Post::fromJson(answer.json()).caption.startsWith(u"offline"_s));
        }
        for (const QString &id : created)
            QCOMPARE(httpRequest("GET", server.baseUrl() + u"/api/posts/"_s + id, {}, fresh).status, 200);
        posts = h.posts();
        QCOMPARE(posts.size(), 452);
        QVERIFY(std::none_of(posts.cbegin(), posts.cend(), [](const Post &p) { return p.pending; }));
    }
};

QTEST_GUILESS_MAIN(RepositoryReliabilityTest)
#include "tst_repository_reliability.moc"
