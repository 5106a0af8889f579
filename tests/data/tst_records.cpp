/*
 * Checks how records are read from JSON, written back, copied and used as hash keys, with no
 * database involved. Most tests are tables: a _data method lists texts and expected results, and
 * the method of the same name runs once per row. readAndWrite() picks the record type from a name
 * in the table, so one test body serves all types, both for exact round trips and for failures
 * that must name the offending key. Times are compared in the text form Timestamp writes.
 */
#include "core/clock.h"
#include "data/models.h"

#include <QHash>
#include <QJsonDocument>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace corvanel;

namespace {

// Parses fixture text and aborts the run if it is not a JSON object, so a typo in a fixture cannot
// pass for a failure to read a record.
QJsonObject object(const QString &text)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (!doc.isObject())
        qFatal("bad fixture: %s", qPrintable(error.errorString()));
    return doc.object();
}

// For fixture times only: the parsed result is dereferenced unchecked, so `iso` has to be a valid
// time.
Timestamp at(const char *iso)
{
    return *Timestamp::parse(QString::fromLatin1(iso));
}

// Reads `json` as the record named `kind` and writes it back.
QJsonObject readAndWrite(const QString &kind, const QJsonObject &json)
{
    // Read errors pass straight through as RecordError, which the failure test depends on.
    if (kind == u"Post")
        return Post::fromJson(json).toJson();
    if (kind == u"Client")
        return Client::fromJson(json).toJson();
    if (kind == u"Account")
        return Account::fromJson(json).toJson();
    if (kind == u"Me")
        return Me::fromJson(json).toJson();
    // Just the array is handed to recordsFromJson(), so error keys for a list start at the index,
    // as in "[1].status", without "items" in front.
    if (kind == u"Post list") {
        QJsonArray written;
        for (const Post &p : recordsFromJson<Post>(json.value(u"items"_s).toArray()))
            written.append(p.toJson());
        return QJsonObject{{u"items"_s, written}};
    }
    // qFatal() ends the program, so no value has to be returned after it.
    qFatal("unknown record kind");
}

// The round trip is compared exactly, so this text must hold every key that toJson() writes, with
// times in the form the writer uses: three digits of fraction, or six when there are microseconds.
// A key added to Post has to be added here too.
const char *const fullPost =
    R"({)"
    R"("id": "p1", "client_id": "c1", "status": "published", "caption": "Hello", "timezone": "Europe/Oslo",)"
    R"("version": 4, "created_at": "2024-05-01T08:00:00.000Z", "updated_at": "2024-05-02T09:30:00.123456Z",)"
    R"("scheduled_at": "2024-05-03T10:00:00.000Z", "published_at": "2024-05-03T10:00:01.500Z",)"
    R"("last_error": "", "_pending": true, "approval_state": "approved",)"
    R"("targets": [{"id": "t1", "account_id": "a1", "caption_override": "Hi X", "options": {"thread": ["a", "b"], "n": 2},)"
    R"("status": "published", "platform_post_id": "99", "permalink": "https://x.example/99",)"
    R"("error_message": null, "published_at": "2024-05-03T10:00:01.000001Z"}],)"
    R"("media": [{"media_id": "m1", "position": 0, "crop": "4:5",)"
    R"("item": {"kind": "image", "storage_key": "k/1.jpg", "thumb_key": null, "width": 1080, "height": 1350}}],)"
    R"("approvals": [{"decision": "approved", "comment": "Nice", "at": "2024-05-02T12:00:00.000Z"}])"
    R"(})";

// Holds just the five keys without which a post is refused; the rest must come from defaults.
const char *const minimalPost =
    R"({"id": "p1", "client_id": "c1", "status": "draft",)"
    R"("created_at": "2024-05-01T08:00:00.000Z", "updated_at": "2024-05-01T08:00:00.000Z"})";

} // namespace

class TestRecords : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Pins the values a record gets when the server leaves keys out. Changing a default changes
    // how sparse answers are understood, so it should show up here.
    void minimalPostTakesDefaults()
    {
        const Post p = Post::fromJson(object(QString::fromLatin1(minimalPost)));
        QCOMPARE(p.caption, QString());
        QCOMPARE(p.timezone, u"UTC"_s);
        QCOMPARE(p.version, 1);
        QVERIFY(p.targets.isEmpty() && p.media.isEmpty() && p.approvals.isEmpty());
        QVERIFY(!p.pending);
        QCOMPARE(p.approvalState, u"none"_s);
        QVERIFY(!p.scheduledAt && !p.publishedAt);
        // With neither a scheduled nor a published time, the creation time decides where the post
        // is sorted.
        QCOMPARE(p.sortAt(), p.createdAt);

        // An explicit null for options counts as absent and gives an empty object, whereas a list
        // in that place is refused in the failure table below. account_id is the one key a target
        // cannot do without.
        const PostTarget t = PostTarget::fromJson(object(u"{\"account_id\": \"a1\", \"options\": null}"_s));
        QCOMPARE(t.id, QString());
        QCOMPARE(t.status, u"pending"_s);
        QCOMPARE(t.options, QJsonObject());

        // Nothing is required here: an empty object reads as a platform owner without a client.
        const Me me = Me::fromJson(QJsonObject());
        QCOMPARE(me.role, u"owner"_s);
        QVERIFY(me.isPlatform && !me.isClient() && !me.clientId);
    }

    // Every member is written under its key, nulls included, and reads back to the same record.
    void writesWhatItReads_data()
    {
        // `kind` must be one of the names readAndWrite() knows, since any other aborts the whole
        // run.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("json");
        QTest::newRow("full post") << u"Post"_s << QString::fromLatin1(fullPost);
        // Nulls have to come back as nulls, not as missing keys. The creation time lies one
        // microsecond before 1970, so its count is negative and rounding towards zero would change
        // the text.
        QTest::newRow("post with nulls")
            << u"Post"_s
            << uR"({"id": "p2", "client_id": "c1", "status": "failed", "caption": "", "timezone": "UTC",)"
               uR"("version": 1, "created_at": "1969-12-31T23:59:59.999999Z", "updated_at": "2024-05-01T08:00:00.000Z",)"
               uR"("scheduled_at": null, "published_at": null, "last_error": "Token expired",)"
               uR"("targets": [], "media": [], "_pending": false, "approval_state": "none", "approvals": []})"_s;
        // The posting times are deliberately out of order: they must be kept as given and not
        // sorted.
        QTest::newRow("client")
            << u"Client"_s
            << uR"({"id": "c1", "name": "Acme", "color": "#1A2B3C", "timezone": "America/New_York",)"
               uR"("posting_times": ["17:00", "09:30"], "avatar_url": null, "notes": "VIP", "archived": true})"_s;
        QTest::newRow("account")
            << u"Account"_s
            << uR"({"id": "a1", "client_id": "c1", "platform": "x", "handle": "acme", "status": "connected",)"
               uR"("display_name": "Acme", "avatar_url": "https://cdn.example/a.png", "status_detail": "",)"
               uR"("inbox_status": "ok", "inbox_detail": "", "token_expires_at": "2025-01-01T00:00:00.000Z"})"_s;
        QTest::newRow("me")
            << u"Me"_s
            << uR"({"role": "client", "client_id": "c1", "name": "Ann", "email": "ann@example.com",)"
               uR"("workspace_name": "Studio", "is_platform": false})"_s;
        QTest::newRow("post list") << u"Post list"_s
                                   << u"{\"items\": ["_s + QString::fromLatin1(fullPost) + u"]}"_s;
    }

    void writesWhatItReads()
    {
        QFETCH(QString, kind);
        QFETCH(QString, json);
        const QJsonObject input = object(json);
        // QJsonObject compares by content, so the order of keys does not matter, but a key that is
        // missing and a key that is null count as different.
        QCOMPARE(readAndWrite(kind, input), input);
    }

    // Each row breaks one thing and gives the path expected in the error, with list positions
    // counted from 0 and nested keys joined by dots.
    void readFailureNamesTheKey_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("json");
        QTest::addColumn<QString>("key");
        // Everything a post requires except its status, without the outer braces. Rows add a valid
        // status when some other key is the one being tested.
        const QString base =
            u"\"id\": \"p1\", \"client_id\": \"c1\", \"created_at\": \"2024-05-01T08:00:00Z\", "
            u"\"updated_at\": \"2024-05-01T08:00:00Z\""_s;
        auto post = [&](const QString &more) {
            return u"{"_s + base + u", "_s + more + u"}"_s;
        };

        QTest::newRow("missing id")
            << u"Post"_s
            << uR"({"client_id": "c1", "status": "draft", "created_at": "2024-05-01T08:00:00Z", "updated_at": "2024-05-01T08:00:00Z"})"_s
            << u"id"_s;
        QTest::newRow("status missing") << u"Post"_s << u"{"_s + base + u"}"_s << u"status"_s;
        QTest::newRow("unknown status") << u"Post"_s << post(u"\"status\": \"done\""_s) << u"status"_s;
        QTest::newRow("client id a number")
            << u"Post"_s
            << uR"({"id": "p1", "client_id": 7, "status": "draft", "created_at": "2024-05-01T08:00:00Z", "updated_at": "2024-05-01T08:00:00Z"})"_s
            << u"client_id"_s;
        QTest::newRow("required time null")
            << u"Post"_s
            << uR"({"id": "p1", "client_id": "c1", "status": "draft", "created_at": null, "updated_at": "2024-05-01T08:00:00Z"})"_s
            << u"created_at"_s;
        // scheduled_at may be null or missing, but text that is present must be a time; it is not
        // quietly treated as unset.
        QTest::newRow("time not ISO")
            << u"Post"_s << post(u"\"status\": \"draft\", \"scheduled_at\": \"tomorrow\""_s)
            << u"scheduled_at"_s;
        QTest::newRow("time a number")
            << u"Post"_s << post(u"\"status\": \"draft\", \"published_at\": 1714550400"_s)
            << u"published_at"_s;
        // JSON has a single number type, so a whole number has to be checked for. Cutting 1.5 down
        // to 1 would hide bad data.
        QTest::newRow("fractional version")
            << u"Post"_s << post(u"\"status\": \"draft\", \"version\": 1.5"_s) << u"version"_s;
        QTest::newRow("version as text")
            << u"Post"_s << post(u"\"status\": \"draft\", \"version\": \"2\""_s) << u"version"_s;
        QTest::newRow("optional text a number")
            << u"Post"_s << post(u"\"status\": \"draft\", \"caption\": 5"_s) << u"caption"_s;
        QTest::newRow("pending as text")
            << u"Post"_s << post(u"\"status\": \"draft\", \"_pending\": \"yes\""_s) << u"_pending"_s;
        QTest::newRow("targets not a list")
            << u"Post"_s << post(u"\"status\": \"draft\", \"targets\": {}"_s) << u"targets"_s;
        QTest::newRow("target not an object")
            << u"Post"_s << post(u"\"status\": \"draft\", \"targets\": [\"a1\"]"_s) << u"targets[0]"_s;
        // The first target is valid, so the index in the path must be 1. This catches a reader
        // that always reports the first element.
        QTest::newRow("target without account")
            << u"Post"_s
            << post(u"\"status\": \"draft\", \"targets\": [{\"account_id\": \"a1\"}, {\"id\": \"t2\"}]"_s)
            << u"targets[1].account_id"_s;
        QTest::newRow("target options a list")
            << u"Post"_s
            << post(u"\"status\": \"draft\", \"targets\": [{\"account_id\": \"a1\", \"options\": []}]"_s)
            << u"targets[0].options"_s;
        // The path grows through a list, an object and a nested object: media[0], then item, then
        // storage_key.
        QTest::newRow("media item incomplete")
            << u"Post"_s
            << post(
                   u"\"status\": \"draft\", \"media\": [{\"media_id\": \"m\", \"position\": 0, \"item\": {\"kind\": \"image\"}}]"_s)
            << u"media[0].item.storage_key"_s;
        QTest::newRow("approval without time")
            << u"Post"_s
            << post(u"\"status\": \"draft\", \"approvals\": [{\"decision\": \"approved\", \"at\": null}]"_s)
            << u"approvals[0].at"_s;
        QTest::newRow("client without color")
            << u"Client"_s << uR"({"id": "c1", "name": "Acme", "timezone": "UTC"})"_s << u"color"_s;
        QTest::newRow("posting time a number")
            << u"Client"_s
            << uR"({"id": "c1", "name": "Acme", "color": "#000000", "timezone": "UTC", "posting_times": ["09:00", 17]})"_s
            << u"posting_times[1]"_s;
        QTest::newRow("account without handle")
            << u"Account"_s << uR"({"id": "a1", "client_id": "c1", "platform": "x", "status": "connected"})"_s
            << u"handle"_s;
        // Text is not converted to a flag, not even the word "true".
        QTest::newRow("me platform flag as text")
            << u"Me"_s << uR"({"is_platform": "true"})"_s << u"is_platform"_s;
        // The first post is valid and the second has an unknown status, so the index must point at
        // the second.
        QTest::newRow("second post of a list") << u"Post list"_s
                                               << u"{\"items\": ["_s + QString::fromLatin1(minimalPost) +
                                                      u", "_s + post(u"\"status\": \"gone\""_s) + u"]}"_s
                                               << u"[1].status"_s;
        QTest::newRow("list element not an object")
            << u"Post list"_s << uR"({"items": [null]})"_s << u"[0]"_s;
    }

    void readFailureNamesTheKey()
    {
        QFETCH(QString, kind);
        QFETCH(QString, json);
        QFETCH(QString, key);
        try {
            readAndWrite(kind, object(json));
            QFAIL("the record was read");
        } catch (const RecordError &e) {
            // The key must match exactly, and the message must show the same path in quotes, so
            // that a log line alone is enough to find the bad value.
            QCOMPARE(e.key(), key);
            QVERIFY2(e.message().contains(u'"' + key + u'"'), qPrintable(e.message()));
            QVERIFY(!e.reason().isEmpty());
        }
    }

    // Whatever form is accepted, the written form is UTC with a T, a Z and at least three digits
    // of fraction.
    void timestamps_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("written"); // empty: the text is refused
        QTest::newRow("utc") << u"2024-05-01T10:00:00Z"_s << u"2024-05-01T10:00:00.000Z"_s;
        QTest::newRow("milliseconds") << u"2024-05-01T10:00:00.123Z"_s << u"2024-05-01T10:00:00.123Z"_s;
        QTest::newRow("microseconds kept")
            << u"2024-05-01T10:00:00.123456Z"_s << u"2024-05-01T10:00:00.123456Z"_s;
        // Six digits are written only if the last three are not all zero, so .120000 becomes .120.
        QTest::newRow("zero microseconds left out")
            << u"2024-05-01T10:00:00.120000Z"_s << u"2024-05-01T10:00:00.120Z"_s;
        // The fraction is cut off, not rounded: .0000019 is 1.9 microseconds and is kept as 1.
        QTest::newRow("beyond microseconds dropped")
            << u"2024-05-01T10:00:00.0000019Z"_s << u"2024-05-01T10:00:00.000001Z"_s;
        QTest::newRow("plus two hours") << u"2024-05-01T10:00:00+02:00"_s << u"2024-05-01T08:00:00.000Z"_s;
        // The offset is behind UTC, so 1 h 30 min is added: 23:30 becomes 01:00 of the next day,
        // here also the next year. The single digit .5 means 500 ms.
        QTest::newRow("minus with minutes, next day")
            << u"2024-12-31T23:30:00.5-01:30"_s << u"2025-01-01T01:00:00.500Z"_s;
        // Two hours are subtracted from 01:00 on 1 March, which gives 23:00 the day before; that
        // is 29 February, as 2024 is a leap year.
        QTest::newRow("compact offset, previous day")
            << u"2024-03-01T01:00:00+0200"_s << u"2024-02-29T23:00:00.000Z"_s;
        QTest::newRow("basic format") << u"20240501T100000Z"_s << u"2024-05-01T10:00:00.000Z"_s;
        QTest::newRow("space separator") << u"2024-05-01 10:00:00Z"_s << u"2024-05-01T10:00:00.000Z"_s;
        QTest::newRow("before 1970") << u"1969-12-31T23:59:59.999999Z"_s << u"1969-12-31T23:59:59.999999Z"_s;
        // The test runs in Asia/Kolkata (UTC+05:30): a time without a zone is local.
        QTest::newRow("local time") << u"2024-05-01T10:00:00"_s << u"2024-05-01T04:30:00.000Z"_s;
        // Midnight in that zone is 5 h 30 min ahead of UTC, so the written time falls at 18:30 on
        // the day before.
        QTest::newRow("date only, local") << u"2024-05-01"_s << u"2024-04-30T18:30:00.000Z"_s;
        QTest::newRow("no such month") << u"2024-13-01T00:00:00Z"_s << QString();
        // 2023 is not a leap year. An impossible date is refused and not carried over to 1 March.
        QTest::newRow("no such day") << u"2023-02-29T00:00:00Z"_s << QString();
        QTest::newRow("hour 25") << u"2024-05-01T25:00:00Z"_s << QString();
        // A dot promises at least one digit.
        QTest::newRow("empty fraction") << u"2024-05-01T10:00:00.Z"_s << QString();
        // The whole text must be a time; a valid beginning is not enough.
        QTest::newRow("trailing text") << u"2024-05-01T10:00:00Zjunk"_s << QString();
        QTest::newRow("words") << u"yesterday"_s << QString();
        QTest::newRow("empty") << QString() << QString();
    }

    void timestamps()
    {
        QFETCH(QString, text);
        QFETCH(QString, written);
        const auto t = Timestamp::parse(text);
        if (written.isEmpty()) {
            QVERIFY(!t);
            return;
        }
        QVERIFY(t);
        QCOMPARE(t->toIso(), written);
        // Writing and reading again must lose nothing, microseconds included.
        QCOMPARE(Timestamp::parse(t->toIso()), t);
        // QDateTime holds milliseconds at most, so after this detour the two are compared at that
        // precision only.
        QCOMPARE(Timestamp(t->toDateTime()).toMSecsSinceEpoch(), t->toMSecsSinceEpoch());
    }

    void copyWithMarksALocalChange()
    {
        // Starts from a post that is already pending, since fullPost says so, and whose update
        // time differs from that of the clock used below.
        const Post scheduled =
            Post::fromJson(object(QString::fromLatin1(fullPost)))
                .copyWith({.status = u"scheduled"_s}, ManualClock(at("2024-05-01T00:00:00Z").toDateTime()));
        ManualClock clock(at("2024-06-01T12:00:00Z").toDateTime());

        // Only the fields named in the change are set; an unset one keeps its value, so the
        // scheduled time stays although the post goes back to draft.
        const Post draft = scheduled.copyWith({.status = u"draft"_s}, clock);
        QCOMPARE(draft.status, u"draft"_s);
        QCOMPARE(draft.scheduledAt, scheduled.scheduledAt);
        QVERIFY(draft.pending);
        QCOMPARE(draft.updatedAt, Timestamp(clock.now()));
        // Nothing else moves.
        Post expected = scheduled;
        // Status and update time are the only differences. The pending mark needs no line here
        // because it was already set, which is why the case after this one clears it first.
        expected.status = u"draft"_s;
        expected.updatedAt = clock.now();
        QCOMPARE(draft, expected);

        // A server version taken over marks the post pending even when it was not.
        Post confirmed = scheduled;
        confirmed.pending = false;
        const Post versioned = confirmed.copyWith({.version = 9}, clock);
        QCOMPARE(versioned.version, 9);
        QVERIFY(versioned.pending);

        // An empty list that is set removes all targets, unlike an unset one, which leaves them as
        // they are. Media and approvals are not named and must stay.
        const Post moved = scheduled.copyWith(
            {.caption = u"New"_s, .scheduledAt = at("2024-07-01T09:00:00Z"), .targets = QList<PostTarget>{}},
            clock);
        QCOMPARE(moved.caption, u"New"_s);
        QCOMPARE(moved.scheduledAt, at("2024-07-01T09:00:00Z"));
        QVERIFY(moved.targets.isEmpty());
        QCOMPARE(moved.media, scheduled.media);
        QCOMPARE(moved.approvals, scheduled.approvals);
    }

    // Two words or more give the first letter of the first two, while a single word gives its
    // first two letters. The result is in upper case.
    void initials_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("initials");
        QTest::newRow("three words") << u"north wind bakery"_s << u"NW"_s;
        // White space at the ends or repeated between words must not produce empty words, which
        // have no first letter.
        QTest::newRow("runs of white space") << u"  acme \t\n corp "_s << u"AC"_s;
        QTest::newRow("one word") << u"acme"_s << u"AC"_s;
        QTest::newRow("one letter") << u"q"_s << u"Q"_s;
        QTest::newRow("empty") << QString() << QString();
        // The emoji takes two UTF-16 units in a QString. Taking one unit per word would cut it in
        // half.
        QTest::newRow("emoji kept whole") << u"\U0001F600 smile"_s << u"\U0001F600S"_s;
    }

    void initials()
    {
        QFETCH(QString, name);
        QFETCH(QString, initials);
        QCOMPARE(Client{.name = name}.initials(), initials);
    }

    void parseHex_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<quint32>("argb");
        // With a hash and six digits the top byte, alpha, is filled with FF. Without the hash, as
        // two rows below, the same digits leave alpha at 00, so the colour is fully transparent.
        QTest::newRow("hash and six digits, opaque") << u"#1A2B3C"_s << true << 0xFF1A2B3Cu;
        QTest::newRow("lower case") << u"#ff8000"_s << true << 0xFFFF8000u;
        QTest::newRow("six digits, transparent") << u"1A2B3C"_s << true << 0x001A2B3Cu;
        // All four bytes are given, alpha first: 80, then red FF, green 00 and blue 00.
        QTest::newRow("eight digits") << u"80FF0000"_s << true << 0x80FF0000u;
        QTest::newRow("not hexadecimal") << u"#12345G"_s << false << 0u;
        QTest::newRow("too long") << u"#123456789"_s << false << 0u;
        QTest::newRow("empty") << QString() << false << 0u;
    }

    void parseHex()
    {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QFETCH(quint32, argb);
        // The namespace is needed because the test method of the same name hides the free function
        // inside this class.
        QCOMPARE(corvanel::parseHex(text), valid ? std::optional<quint32>(argb) : std::nullopt);
    }

    // Each row changes a single field of the base query, so a field forgotten in the comparison
    // makes exactly its own row fail. The base here has to stay identical to the one in the test
    // body.
    void equalQueriesShareAKey_data()
    {
        QTest::addColumn<PostQuery>("other");
        const PostQuery base{.clientId = u"c1"_s,
                             .statuses = u"scheduled,publishing"_s,
                             .from = at("2024-05-01T00:00:00Z"),
                             .to = at("2024-06-01T00:00:00Z"),
                             .descending = true,
                             .limit = 50};
        // Changes a copy, so the rows do not influence one another.
        auto with = [&](auto change) {
            PostQuery q = base;
            change(q);
            return q;
        };
        QTest::newRow("all clients") << with([](PostQuery &q) { q.clientId.reset(); });
        QTest::newRow("other client") << with([](PostQuery &q) { q.clientId = u"c2"_s; });
        QTest::newRow("statuses") << with([](PostQuery &q) { q.statuses = u"scheduled"_s; });
        // One millisecond of difference is enough to make another query.
        QTest::newRow("from") << with([](PostQuery &q) { q.from = at("2024-05-01T00:00:00.001Z"); });
        QTest::newRow("no to") << with([](PostQuery &q) { q.to.reset(); });
        QTest::newRow("ascending") << with([](PostQuery &q) { q.descending = false; });
        QTest::newRow("limit") << with([](PostQuery &q) { q.limit = 100; });
    }

    void equalQueriesShareAKey()
    {
        QFETCH(PostQuery, other);
        const PostQuery base{.clientId = u"c1"_s,
                             .statuses = u"scheduled,publishing"_s,
                             .from = at("2024-05-01T00:00:00Z"),
                             .to = at("2024-06-01T00:00:00Z"),
                             .descending = true,
                             .limit = 50};
        QHash<PostQuery, int> lists;
        lists.insert(base, 1);
        // A separate but equal object must find the entry, which needs equal hashes as well as
        // equality.
        QCOMPARE(lists.value(PostQuery(base)), 1);
        // Different queries may share a hash, but they must not be equal; otherwise one list would
        // be returned for the other's filter.
        QVERIFY(!(other == base));
        QVERIFY(!lists.contains(other));

        // The same rule for the inbox: a query without a client must not find the entry stored for
        // c1.
        const InboxQuery inbox{.clientId = u"c1"_s, .label = u"all"_s, .status = u"open"_s};
        QHash<InboxQuery, int> inboxes{{inbox, 1}};
        QVERIFY(inboxes.contains(InboxQuery(inbox)));
        QVERIFY(
            !inboxes.contains(InboxQuery{.clientId = std::nullopt, .label = u"all"_s, .status = u"open"_s}));
    }
};

QTEST_GUILESS_MAIN(TestRecords)
#include "tst_records.moc"
