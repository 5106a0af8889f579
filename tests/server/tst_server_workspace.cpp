// The workspace family of the stand-in server: each person's defaults and their checks, the log's
// retention, the team (rename, invitations, removal that signs the person out at once), what only an
// owner may do, and the database backup taken while other writers go on.
#include "local_server.h"

#include <QJsonDocument>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QtTest>

#include <atomic>
#include <thread>

using namespace Qt::StringLiterals;
using namespace corvanel;
using namespace corvanel::test;

namespace {

// A body that is not a JSON object, such as a list or broken text, gives an empty object here.
// settingsValidation therefore parses only the bodies the server accepted, which hold exactly one
// key.
QJsonObject parsed(const QByteArray &json)
{
    return QJsonDocument::fromJson(json).object();
}

// A missing "error" or "code" gives an empty string instead of failing, so a comparison with an
// expected code still fails plainly when the call succeeded.
QString errorCode(const HttpResult &r)
{
    return r.json()[u"error"_s][u"code"_s].toString();
}

// The backup's answer to "PRAGMA integrity_check" and its number of rows in the table, read through
// SQLite as any tool would.
std::pair<QString, int> inspect(const QString &path, const QString &table)
{
    // Starts as an empty text and 0, which is what the caller gets if the file does not open. The
    // empty text then fails the comparison with "ok".
    std::pair<QString, int> out;
    {
        // The connection and its query live in this inner block because Qt wants every user of a
        // connection gone before removeDatabase is called. The fixed name also means that calls
        // must follow one another, never overlap.
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"backup-reader"_s);
        db.setDatabaseName(path);
        // Read-only keeps SQLite from creating an empty database when the path is wrong, which
        // would otherwise pass the integrity check.
        db.setConnectOptions(u"QSQLITE_OPEN_READONLY"_s);
        if (db.open()) {
            QSqlQuery q(db);
            // SQLite answers with the single row "ok" for a sound file and with a description of
            // the first problem otherwise, so the first row is enough.
            if (q.exec(u"PRAGMA integrity_check"_s) && q.next())
                out.first = q.value(0).toString();
            // A table name cannot be bound as a query parameter, so it is joined into the text;
            // callers pass literals.
            if (q.exec(u"SELECT COUNT(*) FROM "_s + table) && q.next())
                out.second = q.value(0).toInt();
        }
    }
    // Frees the name for the next call, now that the connection and the query are destroyed.
    QSqlDatabase::removeDatabase(u"backup-reader"_s);
    return out;
}

} // namespace

// Qt Test runs the slots in the order they are declared, and nearly all of them share one server
// and its three logins. What one test leaves behind is there for the next, so adding clients or
// moving a test can change the counts that later ones expect.
class TestServerWorkspace : public QObject
{
    Q_OBJECT

private:
    // Shared by the whole run. A test that has to move the clock starts a server of its own, as
    // retentionAppliesAtOnce does.
    std::unique_ptr<LocalServer> m_server;
    ServerTokens m_member;
    QString m_memberId;
    ServerTokens m_client;

    // Reads afresh on each call and does not check the status, so a refused read returns the
    // error's body rather than settings.
    QJsonObject settings(const ServerTokens &who) const { return m_server->as(who, "GET", u"/api/settings"_s).json(); }

    // A teammate invited by the owner who chose a password through the link and signed in.
    std::pair<QString, ServerTokens> addMember(LocalServer &s, const QString &email)
    {
        // Three steps that build on each other: the invitation yields the link, the link sets the
        // password, and only then can the person sign in. Returns the member's id, needed for
        // removal, with the tokens of a first session.
        const HttpResult invited = s.asOwner("POST", u"/api/workspace/members"_s,
                                             QJsonObject{{u"email"_s, email}, {u"role"_s, u"member"_s}});
        // The link is read only after a 201. Any failure gives an empty id and empty tokens, so
        // callers detect it by checking an access token.
        if (invited.status != 201 || s.choosePassword(invited.json()[u"invite_url"_s].toString(), u"member-password-2025"_s) != 200)
            return {};
        return {invited.json()[u"id"_s].toString(), s.signIn(email, u"member-password-2025"_s)};
    }

    // Asks the server each time, so a status read here is the current one. The address must match
    // exactly, in the lower-case form the server stores; an empty object means nobody on the team
    // has it.
    QJsonObject memberNamed(const QString &email) const
    {
        const QJsonArray members = m_server->asOwner("GET", u"/api/workspace"_s).json()[u"members"_s].toArray();
        for (const QJsonValue &m : members) {
            if (m[u"email"_s] == email)
                return m.toObject();
        }
        return {};
    }

private Q_SLOTS:
    void initTestCase()
    {
        m_server = std::make_unique<LocalServer>();
        QVERIFY(m_server->startWithOwner());
        std::tie(m_memberId, m_member) = addMember(*m_server, u"sam@agency.example"_s);
        // A failed check in initTestCase makes Qt Test skip the other tests, so they can rely on
        // these tokens.
        QVERIFY(!m_member.accessToken.isEmpty());
        // Bloom stays the shared server's only client until backupDuringWrites, which counts it in
        // its expected totals.
        m_client = m_server->addClientLogin(m_server->addClient(u"Bloom"_s), u"ann@bloom.example"_s);
        QVERIFY(!m_client.accessToken.isEmpty());
    }

    // One key a change, each value checked; a refused change leaves every setting as it was, an
    // accepted one is what the next read shows.
    void settingsValidation_data()
    {
        // The code column is empty for accepted bodies. The rows run in order against the same
        // owner, so a value one row sets is the starting point of the next: the first leaves the
        // hour at 7, and the second changes it to 0.
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("code");
        QTest::newRow("digest hour") << QByteArray(R"({"digest_hour": 7})") << 200 << QString();
        // 0 and 23 are the two ends of the range, with 24 and -1 just outside it. Zero is a real
        // hour, distinct from null, which turns the digest off.
        QTest::newRow("digest at midnight") << QByteArray(R"({"digest_hour": 0})") << 200 << QString();
        QTest::newRow("digest at 23") << QByteArray(R"({"digest_hour": 23})") << 200 << QString();
        QTest::newRow("digest off") << QByteArray(R"({"digest_hour": null})") << 200 << QString();
        QTest::newRow("digest at 24") << QByteArray(R"({"digest_hour": 24})") << 400 << u"invalid_field"_s;
        QTest::newRow("digest below 0") << QByteArray(R"({"digest_hour": -1})") << 400 << u"invalid_field"_s;
        // A fraction must be refused, not cut down to 7; likewise the text "7" is not converted to
        // a number.
        QTest::newRow("digest half past") << QByteArray(R"({"digest_hour": 7.5})") << 400 << u"invalid_field"_s;
        QTest::newRow("digest as text") << QByteArray(R"({"digest_hour": "7"})") << 400 << u"invalid_field"_s;
        QTest::newRow("retention a year") << QByteArray(R"({"retention_days": 365})") << 200 << QString();
        // Null means no limit, while 0 is refused, so the shortest retention is one day.
        QTest::newRow("retention forever") << QByteArray(R"({"retention_days": null})") << 200 << QString();
        QTest::newRow("retention one day") << QByteArray(R"({"retention_days": 1})") << 200 << QString();
        QTest::newRow("retention zero") << QByteArray(R"({"retention_days": 0})") << 400 << u"invalid_field"_s;
        QTest::newRow("retention negative") << QByteArray(R"({"retention_days": -30})") << 400 << u"invalid_field"_s;
        QTest::newRow("retention fraction") << QByteArray(R"({"retention_days": 1.5})") << 400 << u"invalid_field"_s;
        // A whole number, but too large for a 32-bit integer, so it has to be refused before any
        // narrowing could turn it into some other value.
        QTest::newRow("retention beyond a century")
            << QByteArray(R"({"retention_days": 1e12})") << 400 << u"invalid_field"_s;
        QTest::newRow("retention as text") << QByteArray(R"({"retention_days": "365"})") << 400 << u"invalid_field"_s;
        QTest::newRow("location on") << QByteArray(R"({"location_tracking": true})") << 200 << QString();
        QTest::newRow("location off") << QByteArray(R"({"location_tracking": false})") << 200 << QString();
        // Only true and false count: neither 1 nor null stands in for a switch position.
        QTest::newRow("location as a number") << QByteArray(R"({"location_tracking": 1})") << 400 << u"invalid_field"_s;
        QTest::newRow("location null") << QByteArray(R"({"location_tracking": null})") << 400 << u"invalid_field"_s;
        // A body of the wrong shape, meaning no key, two keys or no object at all, gets
        // invalid_body. A single key with a bad value gets invalid_field.
        QTest::newRow("nothing") << QByteArray("{}") << 400 << u"invalid_body"_s;
        QTest::newRow("two at once")
            << QByteArray(R"({"digest_hour": 8, "location_tracking": true})") << 400 << u"invalid_body"_s;
        // The time zone appears among the settings that are read, yet it cannot be changed through
        // this call.
        QTest::newRow("the time zone") << QByteArray(R"({"timezone": "Europe/Paris"})") << 400 << u"invalid_field"_s;
        QTest::newRow("a list") << QByteArray("[1]") << 400 << u"invalid_body"_s;
    }
    void settingsValidation()
    {
        QFETCH(QByteArray, body);
        QFETCH(int, status);
        QFETCH(QString, code);
        // Taken before the change, since the earlier rows have already altered the owner's
        // settings and no fixed starting values can be assumed.
        const QJsonObject before = settings(m_server->owner);
        // Sends the row's bytes as written, so that forms such as 1e12 or a bare list reach the
        // server unchanged.
        const HttpResult r = m_server->callRaw("PATCH", u"/api/settings"_s, body, m_server->owner.accessToken);
        QCOMPARE(r.status, status);
        QJsonObject expected = before;
        if (status == 200) {
            const QJsonObject sent = parsed(body);
            // Replaces just the one key sent and keeps the rest, so the comparison also catches a
            // change that spills into another setting. With the hour at 7, {"digest_hour": 0}
            // expects the same object with 0 in that place.
            expected.insert(sent.begin().key(), sent.begin().value());
            QCOMPARE(r.json(), expected);
        } else {
            QCOMPARE(errorCode(r), code);
            QVERIFY(!r.json()[u"error"_s][u"message"_s].toString().isEmpty());
        }
        // Runs for both outcomes: after a refusal, expected is still the copy of before.
        QCOMPARE(settings(m_server->owner), expected);
    }

    // The digest and location are each person's own; the retention is the workspace's and its owner's
    // to choose; a client login has none of these.
    void settingsBelongToTheirOwners()
    {
        const QJsonObject fresh = settings(m_member);
        QCOMPARE(fresh[u"timezone"_s].toString(), u"UTC"_s);
        // isNull is false for a missing key, so this also requires the digest hour to be present
        // in the answer.
        QVERIFY(fresh[u"digest_hour"_s].isNull());
        QCOMPARE(fresh[u"location_tracking"_s], QJsonValue(false));

        // Two different hours, so that a value shared between the two people would show up in one
        // of the reads below.
        QCOMPARE(m_server->as(m_member, "PATCH", u"/api/settings"_s, QJsonObject{{u"digest_hour"_s, 18}}).status, 200);
        QCOMPARE(m_server->asOwner("PATCH", u"/api/settings"_s, QJsonObject{{u"digest_hour"_s, 9}}).status, 200);
        QCOMPARE(settings(m_member)[u"digest_hour"_s].toInt(), 18);
        QCOMPARE(settings(m_server->owner)[u"digest_hour"_s].toInt(), 9);

        QCOMPARE(m_server->asOwner("PATCH", u"/api/settings"_s, QJsonObject{{u"retention_days"_s, 730}}).status, 200);
        QCOMPARE(settings(m_member)[u"retention_days"_s].toInt(), 730);
        const HttpResult byMember =
            m_server->as(m_member, "PATCH", u"/api/settings"_s, QJsonObject{{u"retention_days"_s, 1}});
        QCOMPARE(byMember.status, 403);
        // The member's attempt at 1 day must leave the owner's 730 in place, not merely answer
        // 403.
        QCOMPARE(settings(m_member)[u"retention_days"_s].toInt(), 730);

        QCOMPARE(m_server->as(m_client, "GET", u"/api/settings"_s).status, 403);
        QCOMPARE(m_server->as(m_client, "PATCH", u"/api/settings"_s, QJsonObject{{u"digest_hour"_s, 7}}).status, 403);

        // The first entry has to be the owner's change to 730 days. The member's refused attempt
        // came later and must not appear in its place.
        const QJsonObject entry =
            m_server->asOwner("GET", u"/api/activity?action=settings.updated&limit=1"_s).json()[u"items"_s][0].toObject();
        QCOMPARE(entry[u"summary"_s].toString(), u"Set the activity log to archive entries older than 730 days"_s);
    }

    // A shorter retention archives the older entries at once: they leave the list but stay in the chain.
    void retentionAppliesAtOnce()
    {
        LocalServer s;
        QVERIFY(s.startWithOwner());
        // Leaves a client.created entry that will be 40 days old once the clock moves, well past
        // the 30 days set below.
        QVERIFY(!s.addClient(u"Old"_s).isEmpty());
        s.clock.advance(std::chrono::hours(24 * 40));
        // Signs in under the advanced clock, so the calls that follow use tokens issued at the new
        // time.
        s.owner = s.signIn();
        const auto listed = [&s] { return s.asOwner("GET", u"/api/activity?limit=200"_s).json()[u"items"_s].toArray().size(); };
        const qsizetype before = listed();
        QCOMPARE(s.asOwner("PATCH", u"/api/settings"_s, QJsonObject{{u"retention_days"_s, 30}}).status, 200);
        const QJsonArray left = s.asOwner("GET", u"/api/activity?limit=200"_s).json()[u"items"_s].toArray();
        QVERIFY(left.size() < before);
        for (const QJsonValue &e : left)
            QVERIFY2(e[u"action"_s] != u"client.created"_s, qPrintable(e[u"summary"_s].toString()));
        const QJsonObject verified = s.asOwner("POST", u"/api/activity/verify"_s, QJsonObject()).json();
        QCOMPARE(verified[u"ok"_s], QJsonValue(true));
        // The change of retention adds an entry of its own, hence the one more. If 5 entries were
        // listed before, the chain check must cover 6, although the list itself has become
        // shorter.
        QCOMPARE(verified[u"checked"_s].toInt(), before + 1);
    }

    // A rename shows wherever the workspace's name is read; only an owner renames, with a name a
    // person can read.
    void renameAsOwner()
    {
        QCOMPARE(m_server->as(m_member, "GET", u"/api/auth/me"_s).json()[u"workspace_name"_s].toString(), u"My workspace"_s);
        // The spaces around the name are trimmed, and the answer already carries the cleaned form.
        const HttpResult renamed = m_server->asOwner("PATCH", u"/api/workspace"_s, QJsonObject{{u"name"_s, u"  Northwind  "_s}});
        QCOMPARE(renamed.status, 200);
        QCOMPARE(renamed.json()[u"name"_s].toString(), u"Northwind"_s);
        QCOMPARE(m_server->as(m_member, "GET", u"/api/auth/me"_s).json()[u"workspace_name"_s].toString(), u"Northwind"_s);
        QCOMPARE(m_server->as(m_client, "GET", u"/api/auth/me"_s).json()[u"workspace_name"_s].toString(), u"Northwind"_s);

        // Only spaces, so nothing is left after trimming; the 121 letters in the next call are too
        // long.
        QCOMPARE(m_server->asOwner("PATCH", u"/api/workspace"_s, QJsonObject{{u"name"_s, u"   "_s}}).status, 400);
        QCOMPARE(m_server->asOwner("PATCH", u"/api/workspace"_s, QJsonObject{{u"name"_s, QString(121, u'x')}}).status, 400);
        QCOMPARE(m_server->as(m_member, "PATCH", u"/api/workspace"_s, QJsonObject{{u"name"_s, u"Mine"_s}}).status, 403);
        QCOMPARE(m_server->as(m_client, "PATCH", u"/api/workspace"_s, QJsonObject{{u"name"_s, u"Mine"_s}}).status, 403);
        // One read after the four refusals shows that none of them touched the name.
        QCOMPARE(m_server->asOwner("GET", u"/api/workspace"_s).json()[u"name"_s].toString(), u"Northwind"_s);
    }

    // The team as each side reads it: the owner first, the members with their state, and the role
    // of the one asking.
    void teamList()
    {
        const QJsonObject asOwner = m_server->asOwner("GET", u"/api/workspace"_s).json();
        QCOMPARE(asOwner[u"your_role"_s].toString(), u"owner"_s);
        const QJsonArray members = asOwner[u"members"_s].toArray();
        QCOMPARE(members.first()[u"role"_s].toString(), u"owner"_s);
        for (const QJsonValue &m : members) {
            // isString fails for a missing or null value, which toString would quietly turn into
            // an empty text.
            QVERIFY(m[u"id"_s].isString());
            QVERIFY(m[u"name"_s].isString());
            QVERIFY(m[u"email"_s].toString() != u"ann@bloom.example"_s); // client logins are not the team
        }
        // Active because addMember signed this person in, and not just because a password was
        // chosen.
        QCOMPARE(memberNamed(u"sam@agency.example"_s)[u"status"_s].toString(), u"active"_s);
        QCOMPARE(m_server->as(m_member, "GET", u"/api/workspace"_s).json()[u"your_role"_s].toString(), u"member"_s);
        QCOMPARE(m_server->as(m_client, "GET", u"/api/workspace"_s).status, 403);
    }

    // An invitation is "invited" until the person chose a password through its link and signed in;
    // it always makes a member.
    void inviteRules()
    {
        const auto invite = [this](const ServerTokens &who, const QJsonObject &body) {
            return m_server->as(who, "POST", u"/api/workspace/members"_s, body);
        };
        // Capitals and outer spaces are deliberate: the server has to store the address in one
        // form, or the same person could be invited twice.
        const HttpResult invited =
            invite(m_server->owner, QJsonObject{{u"email"_s, u" Lee@Agency.example "_s}, {u"role"_s, u"member"_s}});
        QCOMPARE(invited.status, 201);
        QCOMPARE(invited.json()[u"email"_s].toString(), u"lee@agency.example"_s);
        QCOMPARE(memberNamed(u"lee@agency.example"_s)[u"status"_s].toString(), u"invited"_s);
        QVERIFY(m_server->signIn(u"lee@agency.example"_s, u"any-password-at-all"_s).accessToken.isEmpty());

        QCOMPARE(m_server->choosePassword(invited.json()[u"invite_url"_s].toString(), u"lee-password-2025"_s), 200);
        // Choosing the password alone does not change the state; the sign-in that follows does.
        QCOMPARE(memberNamed(u"lee@agency.example"_s)[u"status"_s].toString(), u"invited"_s);
        const ServerTokens lee = m_server->signIn(u"lee@agency.example"_s, u"lee-password-2025"_s);
        QVERIFY(!lee.accessToken.isEmpty());
        QCOMPARE(memberNamed(u"lee@agency.example"_s)[u"status"_s].toString(), u"active"_s);
        QCOMPARE(m_server->as(lee, "GET", u"/api/auth/me"_s).json()[u"role"_s].toString(), u"member"_s);

        // The role is left out here, and the address is what gets refused. Team members and client
        // logins share one set of addresses, so the client's Ann is taken as well.
        QCOMPARE(errorCode(invite(m_server->owner, QJsonObject{{u"email"_s, u"lee@agency.example"_s}})), u"email_taken"_s);
        QCOMPARE(errorCode(invite(m_server->owner, QJsonObject{{u"email"_s, u"ann@bloom.example"_s}})), u"email_taken"_s);
        QCOMPARE(invite(m_server->owner, QJsonObject{{u"email"_s, u"not an address"_s}}).status, 400);
        QCOMPARE(invite(m_server->owner, QJsonObject{{u"email"_s, u"boss@agency.example"_s}, {u"role"_s, u"owner"_s}}).status, 400);
        QCOMPARE(invite(m_member, QJsonObject{{u"email"_s, u"friend@agency.example"_s}}).status, 403);
        QCOMPARE(invite(m_client, QJsonObject{{u"email"_s, u"friend@agency.example"_s}}).status, 403);
        // Refused invitations must leave no entry on the team, not even one waiting as "invited".
        QVERIFY(memberNamed(u"friend@agency.example"_s).isEmpty());
        QVERIFY(memberNamed(u"boss@agency.example"_s).isEmpty());
    }

    // Removing someone ends every session of theirs at once: the next request, the token refresh and
    // the event stream all end; the e-mail no longer signs in.
    void removalSignsOutEverywhere()
    {
        // Gives Kim two separate sessions, the one addMember opened and a second sign-in, to show
        // that removal reaches beyond a single session.
        const auto [id, first] = addMember(*m_server, u"kim@agency.example"_s);
        const ServerTokens second = m_server->signIn(u"kim@agency.example"_s, u"member-password-2025"_s);
        QVERIFY(!second.accessToken.isEmpty());
        EventReader stream(m_server->url(u"/api/events"_s), first.accessToken);
        // The stream must be open before the removal, otherwise its ending would prove nothing.
        QCOMPARE(stream.status(), 200);

        QCOMPARE(m_server->as(m_member, "DELETE", u"/api/workspace/members/"_s + id).status, 403);
        QCOMPARE(m_server->as(m_client, "DELETE", u"/api/workspace/members/"_s + id).status, 403);
        // After the two refused removals Kim's session still works, so the 401 answers below come
        // from the owner's removal.
        QCOMPARE(m_server->as(first, "GET", u"/api/auth/me"_s).status, 200);

        QCOMPARE(m_server->asOwner("DELETE", u"/api/workspace/members/"_s + id).status, 200);
        for (const ServerTokens &t : {first, second}) {
            const HttpResult next = m_server->as(t, "GET", u"/api/clients"_s);
            QCOMPARE(next.status, 401);
            QCOMPARE(errorCode(next), u"signed_out"_s);
            // A refresh token that still worked would let the removed person obtain a new access
            // token, so it has to be refused too.
            QCOMPARE(m_server->call("POST", u"/api/auth/refresh"_s, QJsonObject{{u"refresh_token"_s, t.refreshToken}}).status, 401);
        }
        QVERIFY(stream.waitForEnd());
        QVERIFY(m_server->signIn(u"kim@agency.example"_s, u"member-password-2025"_s).accessToken.isEmpty());
        QVERIFY(memberNamed(u"kim@agency.example"_s).isEmpty());
        QCOMPARE(m_server->asOwner("DELETE", u"/api/workspace/members/"_s + id).status, 404);
    }

    // The workspace always keeps an owner; client logins are not removed through the team.
    void ownerAndClientLoginsStay()
    {
        // Relies on the owner being first in the list, as teamList checks.
        const QString ownerId = m_server->asOwner("GET", u"/api/workspace"_s).json()[u"members"_s][0][u"id"_s].toString();
        const HttpResult last = m_server->asOwner("DELETE", u"/api/workspace/members/"_s + ownerId);
        QCOMPARE(last.status, 409);
        QCOMPARE(errorCode(last), u"last_owner"_s);
        QCOMPARE(m_server->asOwner("GET", u"/api/auth/me"_s).status, 200);

        const QString clientId = m_server->as(m_client, "GET", u"/api/auth/me"_s).json()[u"client_id"_s].toString();
        const QJsonArray logins = jsonList(m_server->asOwner("GET", u"/api/clients/%1/users"_s.arg(clientId)));
        // The login exists, but it is not a team member, so the answer is 404 as for an unknown
        // id. The client's own request afterwards shows that the login still works.
        QCOMPARE(m_server->asOwner("DELETE", u"/api/workspace/members/"_s + logins[0][u"id"_s].toString()).status, 404);
        QCOMPARE(m_server->as(m_client, "GET", u"/api/auth/me"_s).status, 200);
    }

    // Backups while another connection keeps writing in transactions of 50 rows and the server keeps
    // taking changes: every copy opens, passes the integrity check and holds whole transactions only.
    void backupDuringWrites()
    {
        // These refusals come before the writer starts, and they must not be logged as downloads:
        // the count at the end expects only the owner's four.
        QCOMPARE(m_server->as(m_member, "GET", u"/api/backup"_s).status, 403);
        QCOMPARE(m_server->as(m_client, "GET", u"/api/backup"_s).status, 403);

        // Both values are shared between the test and the writer thread, so they are atomic.
        std::atomic<bool> stop = false;
        std::atomic<int> committed = 0;
        const QString database = m_server->databasePath();
        std::thread writer([&] {
            {
                // Qt allows a connection to be used only in the thread that created it, so it is
                // opened here and not outside the thread. The inner block ends its use before
                // removeDatabase.
                QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"busy-writer"_s);
                db.setDatabaseName(database);
                // Waits up to 10 seconds for a lock the server holds, instead of failing at once.
                db.setConnectOptions(u"QSQLITE_BUSY_TIMEOUT=10000"_s);
                if (db.open()) {
                    QSqlQuery q(db);
                    while (!stop) {
                        db.transaction();
                        for (int i = 0; i < 50; ++i)
                            q.exec(u"INSERT INTO presence_beats (user_id, session_id, device, platform, state, at) "
                                   "VALUES ('w', 'w', 'Writer', 'Test', 'active', %1)"_s.arg(i));
                        // Counts only transactions that were really committed, since the test
                        // waits on this number before its first backup.
                        if (db.commit())
                            ++committed;
                        // A steady writer, not one that keeps the write lock to itself.
                        std::this_thread::sleep_for(std::chrono::milliseconds(5));
                    }
                }
            }
            QSqlDatabase::removeDatabase(u"busy-writer"_s);
        });
        // Stops the writer however the test ends.
        struct Stop
        {
            // A failed check returns from the test early, and destroying a thread that is still
            // joinable ends the whole program. Being declared after the thread, this object is
            // destroyed first; it sets the flag before joining, as the loop would otherwise never
            // finish.
            std::atomic<bool> &flag;
            std::thread &thread;
            ~Stop()
            {
                flag = true;
                thread.join();
            }
        } stopWriter{stop, writer};
        // At least three commits, or 150 rows, so even the first backup holds data to check.
        QTRY_VERIFY_WITH_TIMEOUT(committed > 2, 10000);

        QTemporaryDir dir;
        // Empty when the machine has no such tool; the extra check is then skipped and the one
        // through Qt still runs.
        const QString sqlite3 = QStandardPaths::findExecutable(u"sqlite3"_s);
        int lastRows = -1;
        for (int round = 0; round < 4; ++round) {
            // A write by the server itself between two backups, alongside the writer's rows.
            QVERIFY(!m_server->addClient(u"Client %1"_s.arg(round)).isEmpty());
            const HttpResult backup = m_server->asOwner("GET", u"/api/backup"_s);
            QCOMPARE(backup.status, 200);
            const QString path = dir.filePath(u"backup-%1.db"_s.arg(round));
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(backup.body);
            // Closing flushes the buffered bytes to disk before SQLite opens the file.
            file.close();
            const auto [check, rows] = inspect(path, u"presence_beats"_s);
            QCOMPARE(check, u"ok"_s);
            // A copy with 150 or 200 rows holds complete transactions, while 173 would mean it
            // caught one halfway.
            QCOMPARE(rows % 50, 0);
            // Each copy must hold more rows than the last, which shows that the writer was not
            // stalled and that the backup is taken anew.
            QVERIFY(rows > lastRows);
            lastRows = rows;
            // Bloom plus one client for each round so far: 2 in round 0 and 5 in round 3. A client
            // added just before the backup must therefore be in it.
            QCOMPARE(inspect(path, u"clients"_s).second, round + 2);
            if (!sqlite3.isEmpty()) {
                QProcess tool;
                tool.start(sqlite3, {path, u"PRAGMA integrity_check;"_s});
                QVERIFY(tool.waitForFinished(10000));
                QCOMPARE(tool.readAllStandardOutput().trimmed(), QByteArray("ok"));
            }
        }
        QCOMPARE(m_server->asOwner("GET", u"/api/activity?action=backup.downloaded"_s).json()[u"items"_s].toArray().size(), 4);
    }
};

// Supplies main and runs the class. The .moc include after it is needed because a class with
// Q_OBJECT is defined in this source file; without it the meta-object code would be missing at
// link time.
QTEST_MAIN(TestServerWorkspace)
#include "tst_server_workspace.moc"
