// The server's event stream: changes arrive as they happen, and a signed-out session's stream ends.
#include "local_server.h"

#include <QtTest>

using namespace Qt::StringLiterals;
using namespace corvanel::test;

// Listens to the server's event stream through EventReader while changing data with ordinary
// requests, and checks which events arrive and when a stream ends. The tests share one
// LocalServer, and the client made in initTestCase owns the post and the account that
// changesArriveOnTheStream creates.
class TestServerEvents : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<LocalServer> m_server;
    QString m_client;

private Q_SLOTS:
    void initTestCase()
    {
        m_server = std::make_unique<LocalServer>();
        QVERIFY(m_server->startWithOwner());
        m_client = m_server->addClient(u"Events"_s);
    }

    void changesArriveOnTheStream()
    {
        EventReader stream(m_server->url(u"/api/events"_s), m_server->owner.accessToken);
        // Waits for the 200 first, so the post is created while the stream is already open.
        QTRY_COMPARE(stream.status(), 200);

        const QString id = m_server
                               ->asOwner("POST", u"/api/posts"_s,
                                         QJsonObject{{u"client_id"_s, m_client}, {u"action"_s, u"draft"_s}})
                               .json()
                               .value(u"id"_s)
                               .toString();
        // Ties the wait to this post, so an event about another one cannot satisfy it.
        const auto byId = [&id](const QJsonObject &d) {
            return d[u"id"_s].toString() == id;
        };
        QVERIFY(stream.waitFor(u"post.updated"_s, byId));

        QCOMPARE(m_server->asOwner("DELETE", u"/api/posts/%1?version=1"_s.arg(id)).status, 200);
        QVERIFY(stream.waitFor(u"post.deleted"_s, byId));

        QCOMPARE(m_server
                     ->asOwner("POST", u"/api/clients/%1/accounts/dev"_s.arg(m_client),
                               QJsonObject{{u"platform"_s, u"x"_s}, {u"handle"_s, u"events_x1"_s}})
                     .status,
                 201);
        QVERIFY(stream.waitFor(u"account.updated"_s));
    }

    void endedSessionLosesItsStream()
    {
        // A separate sign-in, so the session being ended is not the owner's, which sends the
        // DELETE.
        const ServerTokens other = m_server->signIn();
        EventReader stream(m_server->url(u"/api/events"_s), other.accessToken);
        QTRY_COMPARE(stream.status(), 200);
        QCOMPARE(m_server->asOwner("DELETE", u"/api/auth/sessions/"_s + other.sessionId).status, 200);
        QVERIFY(stream.waitForEnd());

        // The ended session's token cannot open a new stream either.
        EventReader again(m_server->url(u"/api/events"_s), other.accessToken);
        QVERIFY(again.waitForEnd());
        QCOMPARE(again.status(), 401);
    }

    void streamNeedsASignedInCaller()
    {
        EventReader stream(m_server->url(u"/api/events"_s), u"not-a-token"_s);
        // Waits for the end first, so the status is read once the answer is complete.
        QVERIFY(stream.waitForEnd());
        QCOMPARE(stream.status(), 401);
    }
};

QTEST_GUILESS_MAIN(TestServerEvents)
#include "tst_server_events.moc"
