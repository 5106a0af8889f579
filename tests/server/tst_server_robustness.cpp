// Bad requests are refused with a readable message and the server keeps serving; the request log
// never holds a secret; a started server leaves its database open to other connections.
#include "local_server.h"

#include <QLoggingCategory>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>

using namespace Qt::StringLiterals;
using namespace corvanel::test;

namespace {

// Kept at file level because a Qt message handler is a plain function and cannot carry a pointer
// to the test object.
QStringList capturedLog;

// While installed, this replaces Qt's own output: request lines are kept for the test and messages
// of other categories are dropped.
void capture(QtMsgType, const QMessageLogContext &context, const QString &message)
{
    if (QLatin1String(context.category) == QLatin1String("corvanel.server.requests"))
        capturedLog.append(message);
}

} // namespace

// One server, set up with an owner, a client and a draft, serves the bad requests and the log
// test, so each bad request also meets a server that has already refused the ones before it. The
// transaction test starts a server of its own. The log test swaps the process-wide message handler
// and filter rules for a moment and puts them back before it checks anything.
class TestServerRobustness : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<LocalServer> m_server;
    // The ids of the client and the draft, put in place of %c and %p in the rows of
    // malformedBodies.
    QString m_client;
    QString m_post;

private Q_SLOTS:
    void initTestCase()
    {
        // The request log is quiet here except while logHoldsNoSecret reads it.
        QLoggingCategory::setFilterRules(u"corvanel.server.requests=false"_s);
        m_server = std::make_unique<LocalServer>();
        QVERIFY(m_server->startWithOwner());
        m_client = m_server->addClient(u"Robust"_s);
        m_post = m_server
                     ->asOwner("POST", u"/api/posts"_s,
                               QJsonObject{{u"client_id"_s, m_client}, {u"action"_s, u"draft"_s}})
                     .json()
                     .value(u"id"_s)
                     .toString();
        // With an empty id the %p paths would name no post, and the rows would be refused for the
        // wrong reason.
        QVERIFY(!m_post.isEmpty());
    }

    // Eleven endpoints with four bodies each give 44 rows, and 14 single rows follow for faults
    // inside otherwise readable requests. Paths and bodies keep their placeholders here, so the
    // row names stay the same from run to run.
    void malformedBodies_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("body");

        // Valid JSON of just over 2 MiB: 2,097,152 letters plus 15 bytes for the key, quotes and
        // braces.
        const QByteArray huge = "{\"caption\": \"" + QByteArray(2 * 1024 * 1024, 'a') + "\"}";
        const struct
        {
            const char *method;
            QString path;
        } endpoints[] = {
            {"POST", u"/api/auth/login"_s},
            {"POST", u"/api/auth/refresh"_s},
            {"POST", u"/api/auth/password"_s},
            {"POST", u"/api/clients"_s},
            {"PATCH", u"/api/clients/%c"_s},
            {"POST", u"/api/posts"_s},
            {"PATCH", u"/api/posts/%p"_s},
            {"POST", u"/api/posts/%p/schedule"_s},
            {"POST", u"/api/posts/preview"_s},
            {"POST", u"/api/presence/heartbeat"_s},
            {"POST", u"/api/clients/%c/accounts/dev"_s},
        };
        for (const auto &e : endpoints) {
            const QString name = QString::fromLatin1(e.method) + u' ' + e.path;
            QTest::newRow(qPrintable(name + u": not JSON"_s))
                << QByteArray(e.method) << e.path << QByteArray("{nope");
            // This one parses, but the top level is an array, so a handler that checks only for
            // parse errors would let it through.
            QTest::newRow(qPrintable(name + u": a list"_s))
                << QByteArray(e.method) << e.path << QByteArray("[1, 2]");
            QTest::newRow(qPrintable(name + u": empty"_s)) << QByteArray(e.method) << e.path << QByteArray();
            QTest::newRow(qPrintable(name + u": huge"_s)) << QByteArray(e.method) << e.path << huge;
        }
        QTest::newRow("login without password")
            << QByteArray("POST") << u"/api/auth/login"_s << QByteArray("{}");
        // The number is right but its type is not: text must not be converted silently to a
        // version.
        QTest::newRow("version as text")
            << QByteArray("PATCH") << u"/api/posts/%p"_s << QByteArray(R"({"version": "1"})");
        QTest::newRow("version with a fraction")
            << QByteArray("PATCH") << u"/api/posts/%p"_s << QByteArray(R"({"version": 1.5})");
        // From here the fault moves inwards step by step: the list itself, an entry of it, a field
        // missing from the entry, then the type of a field within it.
        QTest::newRow("targets as object") << QByteArray("POST") << u"/api/posts"_s
                                           << QByteArray(R"({"client_id": "%c", "targets": {"a": 1}})");
        QTest::newRow("target not an object")
            << QByteArray("POST") << u"/api/posts"_s << QByteArray(R"({"client_id": "%c", "targets": [3]})");
        QTest::newRow("target without account")
            << QByteArray("POST") << u"/api/posts"_s << QByteArray(R"({"client_id": "%c", "targets": [{}]})");
        QTest::newRow("options as text")
            << QByteArray("POST") << u"/api/posts/preview"_s
            << QByteArray(R"({"client_id": "%c", "targets": [{"account_id": "a", "options": "x"}]})");
        QTest::newRow("caption as number")
            << QByteArray("POST") << u"/api/posts"_s << QByteArray(R"({"client_id": "%c", "caption": 5})");
        QTest::newRow("unknown action") << QByteArray("POST") << u"/api/posts"_s
                                        << QByteArray(R"({"client_id": "%c", "action": "launch"})");
        QTest::newRow("heartbeat state unknown")
            << QByteArray("POST") << u"/api/presence/heartbeat"_s << QByteArray(R"({"state": "asleep"})");
        // The GET rows have an empty body, as their fault is in the query string.
        QTest::newRow("list limit not a number")
            << QByteArray("GET") << u"/api/posts?limit=lots"_s << QByteArray();
        QTest::newRow("list with unknown status")
            << QByteArray("GET") << u"/api/posts?status=lost"_s << QByteArray();
        QTest::newRow("list from not a time")
            << QByteArray("GET") << u"/api/posts?from=yesterday"_s << QByteArray();
        QTest::newRow("list order sideways") << QByteArray("GET") << u"/api/posts?order=up"_s << QByteArray();
    }

    void malformedBodies()
    {
        QFETCH(QByteArray, method);
        QFETCH(QString, path);
        QFETCH(QByteArray, body);
        // Placeholders are filled before sending. Bodies refer only to the client, so %p is
        // replaced in the path alone.
        path.replace(u"%c"_s, m_client).replace(u"%p"_s, m_post);
        body.replace("%c", m_client.toUtf8());
        // The owner's token goes with each request, so a 400 is about the content and not about a
        // missing sign-in.
        const HttpResult r = m_server->callRaw(method, path, body, m_server->owner.accessToken);
        QCOMPARE(r.status, 400);
        const QJsonObject error = r.json()[u"error"_s].toObject();
        QVERIFY(!error[u"code"_s].toString().isEmpty());
        QVERIFY(!error[u"message"_s].toString().isEmpty());
        // Asked after each row, so a request that brings the server down is reported under its own
        // name.
        QCOMPARE(m_server->call("GET", u"/api/health"_s).status, 200);
    }

    // Once started, the server has committed its schema and holds no transaction open: another
    // connection (sqlite3 on the file, a backup) reads the schema and may write.
    void startedServerHoldsNoTransaction()
    {
        LocalServer fresh;
        // The inner block destroys the query and the database handle before removeDatabase, which
        // needs the connection to be out of use.
        QVERIFY(fresh.start());
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"other-connection"_s);
            db.setDatabaseName(fresh.databasePath());
            // A lock held by the server makes the statements below fail after half a second
            // instead of at once, so a brief write does not upset the test.
            db.setConnectOptions(u"QSQLITE_BUSY_TIMEOUT=500"_s);
            QVERIFY(db.open());
            QSqlQuery q(db);
            QVERIFY(q.exec(u"PRAGMA user_version"_s) && q.next());
            // A new SQLite file has user_version 0, so a higher number shows that the schema step
            // was committed and is visible from outside.
            QVERIFY(q.value(0).toInt() > 0);
            // Ends the read, so that this connection's own open statement does not get in the way
            // of the transaction.
            q.finish();
            // IMMEDIATE takes the write lock right away. A plain BEGIN waits until the first write
            // and would succeed even while another connection held the lock.
            QVERIFY2(q.exec(u"BEGIN IMMEDIATE"_s), qPrintable(q.lastError().text()));
            QVERIFY(q.exec(u"ROLLBACK"_s));
        }
        QSqlDatabase::removeDatabase(u"other-connection"_s);
    }

    void logHoldsNoSecret()
    {
        QLoggingCategory::setFilterRules(u"corvanel.server.requests=true"_s);
        // No check stands between here and the restore: a failed QVERIFY returns from the function
        // and would leave the handler installed.
        const QtMessageHandler previous = qInstallMessageHandler(capture);
        const QJsonObject tokens =
            m_server->call("POST", u"/api/auth/login"_s, QJsonObject{{u"password"_s, ownerPassword}}).json();
        const QString refresh = tokens[u"refresh_token"_s].toString();
        m_server->call("POST", u"/api/auth/refresh"_s, QJsonObject{{u"refresh_token"_s, refresh}});
        const QString access = tokens[u"access_token"_s].toString();
        // The token is sent in the query as well as in the header, so a log line that copied the
        // full URL would give it away.
        m_server->call("GET", u"/api/auth/me?token=%1"_s.arg(access), {}, access);
        const QString link =
            m_server->call("POST", u"/api/clients/%1/accounts/connect/x"_s.arg(m_client), {}, access)
                .json()[u"authorize_url"_s]
                .toString();
        // The link carries its secret in the path, not in the query, so leaving out the query is
        // not enough to hide it.
        httpRequest("GET", link);
        qInstallMessageHandler(previous);
        QLoggingCategory::setFilterRules(u"corvanel.server.requests=false"_s);

        // One line for each request: login, refresh, me, connect and the opened link.
        QCOMPARE(capturedLog.size(), 5);
        QVERIFY2(capturedLog[0].startsWith(u"POST /api/auth/login 200 "_s), qPrintable(capturedLog[0]));
        QVERIFY(capturedLog[0].endsWith(u" ms"_s));
        const QString linkToken = link.section(u'/', -1);
        for (const QString &line : std::as_const(capturedLog)) {
            // An empty string is contained in every line, so a token that never arrived fails this
            // check instead of passing unnoticed.
            for (const QString &secret : {ownerPassword, refresh, access, linkToken})
                QVERIFY2(!line.contains(secret), qPrintable(line));
        }
    }
};

QTEST_GUILESS_MAIN(TestServerRobustness)
#include "tst_server_robustness.moc"
