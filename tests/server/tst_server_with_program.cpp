// The program's own API client, event stream and uploads against the corvanel-server executable:
// the two speak the same protocol from set-up to sign-out.
#include "core/clock.h"
#include "data/api/api_client.h"
#include "data/api/live_events.h"
#include "data/api/task_outcome.h"
#include "data/api/token_store.h"
#include "data/models.h"
#include "data/uploads.h"
#include "local_server.h"
#include "support/server_process.h"

#include <QJsonArray>
#include <QTemporaryDir>
#include <QtTest>

using namespace Qt::StringLiterals;
using namespace corvanel;
using namespace corvanel::test;

namespace {

// One device of the program: its token store and API client on the server.
struct Device
{
    // Members are built in the order they are declared, so the token store exists before the
    // client that is given it. Each device has a store of its own, which lets two of them hold
    // separate sessions on one server.
    explicit Device(const QString &server)
        : tokens(std::make_unique<MemorySecureStore>()), api(tokens, server, Clock::system())
    {
        // The callback keeps a pointer to this object, so a Device must stay where it was built.
        api.setOnSignedOut([this] { ++signedOut; });
    }

    TokenStore tokens;
    ApiClient api;
    // Counts the calls, so a test can tell one sign-out from a repeated one.
    int signedOut = 0;
};

} // namespace

// The tests form one story on a single server and depend on their order, which Qt Test takes from
// the declarations. The first sign-in sets up the owner, whose device is kept for the rest; the
// next test creates the client and the post that the event and upload tests go on to use. Other
// devices are made where a second session is needed. The owner signs out at the very end, so a
// test that needs that session has to come before it.
class TestServerWithProgram : public QObject
{
    Q_OBJECT

private:
    // Access tokens last 40 seconds, so the program (which refreshes 30 seconds before the end)
    // refreshes at most every 10 seconds.
    ServerProcess m_server{{u"--browser-sign-in"_s, u"--access-ttl"_s, u"40"_s}};
    // Created in the first test and not with the class, because the server's address is known only
    // once it has started.
    std::unique_ptr<Device> m_owner;
    QString m_client;

private Q_SLOTS:
    void initTestCase() { QVERIFY2(m_server.start(), qPrintable(m_server.lastError())); }

    void setUpThenSignIn()
    {
        m_owner = std::make_unique<Device>(m_server.baseUrl());
        // finish waits for the client's asynchronous call, so the steps run one after another.
        const ServerAuthStatus status = finish(m_owner->api.authStatus()).result();
        QVERIFY(status.setupRequired);
        QVERIFY(status.clerk);
        // The server still needs set-up, so this same sign-in call also creates the owner; the
        // role read below confirms it.
        QVERIFY(finish(m_owner->api.signIn({}, ownerPassword, true, u"Europe/Paris"_s)).value);
        QVERIFY(m_owner->tokens.refreshToken().has_value());

        const Me me = Me::fromJson(finish(m_owner->api.get(u"/api/auth/me"_s)).result().toObject());
        QCOMPARE(me.role, u"owner"_s);
        QVERIFY(me.isPlatform);

        Device second(m_server.baseUrl());
        // The outcome is kept whole, since here the error is the expected answer and its status
        // and message are checked.
        const auto refused = finish(second.api.signIn({}, u"a-wrong-password"_s, false, u"UTC"_s));
        QVERIFY(refused.apiError);
        QCOMPARE(refused.apiError->status(), 401);
        QVERIFY(!refused.apiError->message().isEmpty());
        // A name of nothing but spaces counts as no name, so this signs in the owner as the empty
        // one did.
        QVERIFY(finish(second.api.signIn(u"  "_s, ownerPassword, false, u"UTC"_s)).value);
    }

    void syncReadsEveryRecord()
    {
        const QJsonValue created =
            finish(
                m_owner->api.post(u"/api/clients"_s, QJsonObject{{u"name"_s, u"Bloom"_s},
                                                                 {u"color"_s, u"#FF9500"_s},
                                                                 {u"timezone"_s, u"Europe/London"_s},
                                                                 {u"posting_times"_s, QJsonArray{u"09:00"_s}},
                                                                 {u"notes"_s, u""_s}}))
                .result();
        m_client = created[u"id"_s].toString();
        finish(m_owner->api.post(u"/api/clients/%1/accounts/dev"_s.arg(m_client),
                                 QJsonObject{{u"platform"_s, u"x"_s}, {u"handle"_s, u"bloom_x1"_s}}))
            .result();
        // The id is chosen by the caller and fixed, so the event test can name this post without
        // passing it on. The post has no time and no targets, yet with the schedule action it is
        // expected back as scheduled and within the period asked for below.
        finish(
            m_owner->api.post(u"/api/posts"_s, QJsonObject{{u"id"_s, u"00000000000000000000000000000001"_s},
                                                           {u"client_id"_s, m_client},
                                                           {u"caption"_s, u"Hi"_s},
                                                           {u"targets"_s, QJsonArray()},
                                                           {u"media"_s, QJsonArray()},
                                                           {u"scheduled_at"_s, QJsonValue::Null},
                                                           {u"timezone"_s, u"Europe/London"_s},
                                                           {u"action"_s, u"schedule"_s}}))
            .result();

        const auto clients = recordsFromJson<Client>(
            finish(m_owner->api.get(u"/api/clients"_s, {{u"include_archived"_s, u"true"_s}}))
                .result()
                .toArray());
        // Exactly one record, as the server started empty and only this test has added to it.
        QCOMPARE(clients.size(), 1);
        const auto accounts = recordsFromJson<Account>(
            finish(m_owner->api.get(u"/api/clients/-/accounts"_s)).result().toArray());
        QCOMPARE(accounts.size(), 1);
        const QDateTime now = QDateTime::currentDateTimeUtc();
        const QJsonObject page =
            finish(m_owner->api.get(u"/api/posts"_s, {{u"from"_s, Timestamp(now.addDays(-35)).toIso()},
                                                      {u"to"_s, Timestamp(now.addDays(150)).toIso()},
                                                      {u"limit"_s, 200},
                                                      {u"cursor"_s, QVariant()}}))
                .result()
                .toObject();
        const auto posts = recordsFromJson<Post>(page[u"items"_s].toArray());
        QCOMPARE(posts.size(), 1);
        QCOMPARE(posts[0].status, u"scheduled"_s);
        QVERIFY(!posts[0].pending);
        // isNull is false for a missing field, so the server has to send next_cursor as an
        // explicit null on the last page.
        QVERIFY(page[u"next_cursor"_s].isNull());
        // Two statuses in one request, passed as a list. The only post is scheduled, so neither of
        // them matches.
        const QJsonObject drafts =
            finish(m_owner->api.get(u"/api/posts"_s, {{u"status"_s, QVariantList{u"draft"_s, u"failed"_s}},
                                                      {u"order"_s, u"desc"_s},
                                                      {u"limit"_s, 200}}))
                .result()
                .toObject();
        QVERIFY(drafts[u"items"_s].toArray().isEmpty());
    }

    void eventsReachTheProgram()
    {
        ManualClock clock;
        LiveEvents live(m_owner->api, clock);
        QList<LiveEvent> received;
        connect(&live, &LiveEvents::received, this, [&](const LiveEvent &e) { received.append(e); });
        live.start();
        // The first event shows that the stream is open. Changing the post before that could let
        // its event pass before anyone listens.
        QTRY_VERIFY(!received.isEmpty());
        QCOMPARE(received.first().type, u"resync"_s);
        // Version 1 is that of a post nobody has changed since it was created. A test added
        // earlier that edits this post would have to raise the number here.
        finish(m_owner->api.patch(u"/api/posts/00000000000000000000000000000001"_s,
                                  QJsonObject{{u"caption"_s, u"Changed"_s}, {u"version"_s, 1}}))
            .result();
        // Searches all events received so far, since others may arrive before or after the one for
        // this post.
        QTRY_VERIFY(std::any_of(received.begin(), received.end(), [](const LiveEvent &e) {
            return e.type == u"post.updated"_s &&
                   e.data[u"id"_s].toString() == u"00000000000000000000000000000001"_s;
        }));
        live.stop();
    }

    void uploadsReachTheLibrary()
    {
        QTemporaryDir dir;
        // The upper-case extension checks that the file type is recognised regardless of case.
        const QString path = dir.filePath(u"menu.PNG"_s);
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(testPicture("PNG", 200, 100));
        // Closing writes out the buffered bytes, so the upload reads a complete picture.
        file.close();
        UploadManager uploads(m_owner->api, Clock::system());
        UploadTask *task = uploads.start(m_client, path);
        QVERIFY(task);
        // Waits for the upload to leave its running state, whatever the result, so a failure shows
        // up in the comparison below and not as a timeout.
        QTRY_VERIFY(task->state() != UploadState::Uploading);
        QCOMPARE(task->state(), UploadState::Done);
        QCOMPARE(task->result()->brief.width, 200);
        const QJsonArray library =
            finish(m_owner->api.get(u"/api/clients/%1/media"_s.arg(m_client), {{u"limit"_s, 300}}))
                .result()
                .toArray();
        // The id the program got from the upload must be the one the server lists, so both speak
        // of the same record.
        QCOMPARE(library.first()[u"id"_s].toString(), task->result()->id);
    }

    void browserSignIn()
    {
        Device device(m_server.baseUrl());
        const SignInHandoff handoff = finish(device.api.startHandoff()).result();
        QVERIFY(!handoff.code.isEmpty());
        // Before the page is confirmed a claim answers false and not with an error, so the program
        // can keep asking.
        QCOMPARE(finish(device.api.claimHandoff(handoff)).result(), false);
        const HttpResult confirmed =
            submitPageForm(handoff.url, {{u"email"_s, QString()}, {u"password"_s, ownerPassword}});
        QCOMPARE(confirmed.status, 200);
        // The same claim now succeeds and leaves the device signed in, as the request after it
        // shows.
        QCOMPARE(finish(device.api.claimHandoff(handoff)).result(), true);
        QCOMPARE(Me::fromJson(finish(device.api.get(u"/api/auth/me"_s)).result().toObject()).role,
                 u"owner"_s);
        const auto again = finish(device.api.claimHandoff(handoff));
        QVERIFY(again.apiError);
        // A handoff can be claimed once. Afterwards its code is answered with 410, Gone, even to
        // the device that used it.
        QCOMPARE(again.apiError->status(), 410);
    }

    // A session ended from another device signs that device out on its next request.
    void endedSessionSignsTheDeviceOut()
    {
        Device other(m_server.baseUrl());
        QVERIFY(finish(other.api.signIn({}, ownerPassword, false, u"UTC"_s)).value);
        // The session id comes from the other device's own store, so the sign-in above must have
        // succeeded before it is read.
        finish(m_owner->api.deleteResource(u"/api/auth/sessions/"_s + *other.tokens.sessionId())).result();
        const auto refused = finish(other.api.get(u"/api/auth/me"_s));
        QVERIFY(refused.apiError);
        QCOMPARE(refused.apiError->status(), 401);
        QCOMPARE(refused.apiError->code(), u"signed_out"_s);
        // The refusal must reach the program's callback once, not once per attempt or layer.
        QCOMPARE(other.signedOut, 1);

        finish(m_owner->api.signOut()).result();
        QVERIFY(!m_owner->tokens.refreshToken().has_value());
    }
};

// Runs with a QCoreApplication, so no display is needed; its event loop drives the network replies
// the tests wait for.
QTEST_GUILESS_MAIN(TestServerWithProgram)
#include "tst_server_with_program.moc"
