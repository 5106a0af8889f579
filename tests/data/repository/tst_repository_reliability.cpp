#include "repository_harness.h"
#include "support/server_process.h"

#include <QHash>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace corvanel;
using namespace corvanel::test;

namespace {

// Passes HTTP between the program and the server untouched, except the answer to the first request
// that creates a post: the server gets the request and answers, the program never hears of it, as if
// it died the moment the answer arrived.
class HoldingProxy : public QObject
{
    Q_OBJECT

public:
    explicit HoldingProxy(quint16 serverPort) : m_serverPort(serverPort)
    {
        if (!m_listener.listen(QHostAddress::LocalHost, 0))
            qFatal("No free port");
        connect(&m_listener, &QTcpServer::newConnection, this, &HoldingProxy::accept);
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
                const QByteArray bytes = program->readAll();
                m_sent[program] += bytes;
                if (m_sent[program].contains("POST /api/posts HTTP"))
                    m_holding.insert(program);
                server->write(bytes);
            });
            connect(server, &QTcpSocket::readyRead, this, [this, program, server] {
                const QByteArray bytes = server->readAll();
                if (m_holding.contains(program))
                    m_held = true;
                else
                    program->write(bytes);
            });
            connect(program, &QTcpSocket::disconnected, program, &QObject::deleteLater);
        }
    }

    quint16 m_serverPort;
    QTcpServer m_listener;
    QHash<QTcpSocket *, QByteArray> m_sent;
    QSet<QTcpSocket *> m_holding;
    bool m_held = false;
};

// The owner's access token, signing in anew (tokens outlive no restart of this test's processes).
QString ownerToken(const QString &baseUrl)
{
    return httpRequest("POST", baseUrl + u"/api/auth/login"_s,
                       QJsonDocument(QJsonObject{{u"password"_s, ownerPassword}}).toJson())
        .json()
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

// Starts the driver and waits for a line of its output that begins with `prefix`; returns that line.
// The event loop runs meanwhile, so that a proxy in this process keeps working.
QString startDriver(QProcess &driver, const QStringList &args, const QString &prefix)
{
    driver.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    driver.start(QStringLiteral(OUTBOX_DRIVER), args);
    QByteArray output;
    QString found;
    const bool said = QTest::qWaitFor(
        [&] {
            output += driver.readAllStandardOutput();
            for (const QByteArray &line : output.split('\n')) {
                if (line.startsWith(prefix.toUtf8()))
                    found = QString::fromUtf8(line);
            }
            return !found.isEmpty() || driver.state() == QProcess::NotRunning;
        },
        60000);
    if (!said || found.isEmpty())
        qWarning("The driver said: %s", output.constData());
    return found;
}

// Runs the driver to its end; its output.
QString runDriver(const QStringList &args, int *exitCode)
{
    QProcess driver;
    driver.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    driver.start(QStringLiteral(OUTBOX_DRIVER), args);
    if (!driver.waitForFinished(90000))
        driver.kill();
    *exitCode = driver.exitStatus() == QProcess::NormalExit ? driver.exitCode() : -1;
    return QString::fromUtf8(driver.readAllStandardOutput());
}

void kill(QProcess &driver)
{
    driver.kill(); // SIGKILL: no clean-up of any kind
    driver.waitForFinished(10000);
}

} // namespace

class RepositoryReliabilityTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Fifty changes queued while the server is down, the process killed, started again once the
    // server is back: every change arrives, in order (an edit sent out of order or twice carries a
    // version the server refuses).
    void queuedChangesSurviveAKill()
    {
        ServerProcess server;
        QVERIFY2(server.start(), qPrintable(server.lastError()));
        QVERIFY(setupOwner(server.baseUrl()));
        const QString clientId = createClient(server.baseUrl(), ownerToken(server.baseUrl()));
        QVERIFY(!clientId.isEmpty());
        server.stop();

        QTemporaryDir cache;
        QProcess first;
        QCOMPARE(startDriver(first, {u"queue"_s, cache.path(), server.baseUrl(), clientId, u"10"_s, u"4"_s},
                             u"queued"_s),
                 u"queued 50"_s);
        kill(first);
        QCOMPARE(first.exitStatus(), QProcess::CrashExit);

        QVERIFY(server.start());
        int exitCode = 0;
        const QString output = runDriver({u"drain"_s, cache.path(), server.baseUrl()}, &exitCode);
        QVERIFY2(exitCode == 0, qPrintable(output));
        QVERIFY(output.contains(u"outbox 0"_s));

        const QHash<QString, Post> posts = serverPosts(server.baseUrl(), ownerToken(server.baseUrl()));
        QCOMPARE(posts.size(), 10);
        QStringList captions;
        for (const Post &post : posts) {
            QCOMPARE(post.version, 5);
            captions.append(post.caption);
        }
        captions.sort();
        for (int i = 0; i < 10; ++i)
            QCOMPARE(captions[i], u"post %1 edit 4"_s.arg(i));
    }

    // The process dies after the server created the post and before the change left the outbox: the
    // create is sent again at the next start and the server answers it with the post it has.
    void createResentAfterACrashMakesNoSecondPost()
    {
        ServerProcess server;
        QVERIFY2(server.start(), qPrintable(server.lastError()));
        QVERIFY(setupOwner(server.baseUrl()));
        const QString token = ownerToken(server.baseUrl());
        const QString clientId = createClient(server.baseUrl(), token);

        HoldingProxy proxy(server.port());
        QTemporaryDir cache;
        QProcess first;
        const QString created =
            startDriver(first, {u"create"_s, cache.path(), proxy.url(), clientId}, u"created"_s);
        QVERIFY(!created.isEmpty());
        const QString id = created.mid(QStringLiteral("created ").size());
        QVERIFY(QTest::qWaitFor([&proxy] { return proxy.held(); }, 20000));
        kill(first);
        QCOMPARE(serverPosts(server.baseUrl(), token).keys(), QStringList{id});

        int exitCode = 0;
        const QString output = runDriver({u"drain"_s, cache.path(), server.baseUrl()}, &exitCode);
        QVERIFY2(exitCode == 0, qPrintable(output));
        const auto posts = serverPosts(server.baseUrl(), token);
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
