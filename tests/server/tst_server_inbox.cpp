// The inbox of the stand-in server over HTTP, on the demo workspace: lists by status and label, counts,
// changes, replies and their limits, the dry-run check, the event after each change, and a client
// login kept to its own client.
#include "local_server.h"

#include "data/models.h"
#include "server/inbox.h"

#include <QRegularExpression>
#include <QtTest>

using namespace Qt::StringLiterals;
using namespace corvanel;
using namespace corvanel::test;

namespace {

// The five labels besides spam. The list tests send them as the filter for the "All" view, and
// countsFollowChanges adds up their counts and expects the server's "all", so a label added to the
// server has to be added here too.
const QStringList allButSpam{u"complaint"_s, u"lead"_s, u"question"_s, u"praise"_s, u"none"_s};

// An answer without an "items" array, such as an error, gives an empty list and no failure.
// Callers that loop over the result therefore check first that it is not empty.
QList<QJsonObject> itemsOf(const HttpResult &r)
{
    QList<QJsonObject> out;
    const QJsonArray items = r.json().value(u"items"_s).toArray();
    for (const QJsonValue &v : items)
        out.append(v.toObject());
    return out;
}

// Keeps the order of the threads, so comparing two of these lists checks the sorting as well as
// the membership.
QStringList idsOf(const QList<QJsonObject> &threads)
{
    QStringList ids;
    for (const QJsonObject &t : threads)
        ids.append(t.value(u"id"_s).toString());
    return ids;
}

// What the program reads from a thread, with the types it needs.
void checkShape(const QJsonObject &t)
{
    // These fields must be strings in any thread. The note, the context and its address are
    // checked further down, because they may be null. A check that fails in this helper marks the
    // test as failed but returns from the helper alone, so the calling loop goes on.
    for (const char16_t *key : {u"id", u"client_id", u"platform", u"account_handle", u"author_handle",
                                u"last_inbound_text", u"last_message_at"})
        QVERIFY2(t.value(key).isString(), qPrintable(QString::fromUtf16(key)));
    QVERIFY(QStringList({u"open"_s, u"handled"_s}).contains(t.value(u"status"_s).toString()));
    QVERIFY(QStringList({u"dm"_s, u"comment"_s}).contains(t.value(u"kind"_s).toString()));
    QVERIFY(server::inboxLabels().contains(t.value(u"label"_s).toString()));
    QVERIFY(t.value(u"hidden"_s).isBool());
    QVERIFY(t.value(u"can_reply"_s).isBool());
    // A key that is absent reads as undefined, which is neither null nor a string, so the server
    // has to send the field even when there is nothing to say.
    QVERIFY(t.value(u"reply_note"_s).isNull() || t.value(u"reply_note"_s).isString());
    // Being a string is not enough: the program sorts and shows by this time, so the text must
    // also parse as a timestamp.
    QVERIFY(Timestamp::parse(t.value(u"last_message_at"_s).toString()));
    if (t.value(u"kind"_s) == u"dm"_s) {
        QVERIFY(t.value(u"context"_s).isNull());
        QVERIFY(t.value(u"context_url"_s).isNull());
    } else if (t.value(u"context"_s).isString()) {
        // Reached for a comment whose context is a string; the address of the post must then come
        // with it. A comment with a null context passes without this check.
        QVERIFY(t.value(u"context_url"_s).toString().startsWith(u"https://www.instagram.com/p/"_s));
    }
}

} // namespace

// One demo server is started in initTestCase and shared by all the tests, and what a test changes
// stays changed. Qt Test runs the slots in the order they are declared, so demoInbox and lists
// look at the demo before anything is altered, and later tests pick authors whose threads are
// still in the state they need. Keep this in mind when you move a test or reuse an author.
class TestServerInbox : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<LocalServer> m_server;
    // Filled once in initTestCase. Looking up a name that is not there with [] gives an empty id,
    // so the names used in the tests must be spelled exactly as in the demo.
    QHash<QString, QString> m_clients; // name to id

    HttpResult get(const QString &path) const { return m_server->asOwner("GET", path); }

    // Every thread, newest first, as the owner sees it.
    QList<QJsonObject> everything() const { return itemsOf(get(u"/api/inbox?limit=200"_s)); }

    // The demo thread of that author (the demo's authors are all different).
    QJsonObject thread(const QString &author) const
    {
        // The list is asked for anew on each call, so the result is the thread as it stands now.
        // Tests rely on this when they take a thread before and after a request and compare the
        // two.
        const QList<QJsonObject> all = everything();
        for (const QJsonObject &t : all) {
            if (t.value(u"author_handle"_s) == author)
                return t;
        }
        // For an unknown author the object is empty and its id reads as an empty string.
        return {};
    }

    // Replaces "{author}" in a path by the id of that author's thread.
    QString withIds(QString path) const
    {
        // Matches a name in braces and captures it without them: "{priya.m}" gives "priya.m".
        static const QRegularExpression placeholder(u"\\{([^}]+)\\}"_s);
        QRegularExpressionMatch m;
        // Replaces the first placeholder and searches again until none is left, so
        // "/api/inbox/{priya.m}/hide" becomes the path with that thread's id in the middle. The
        // loop ends because an id holds no braces. A path without a placeholder comes back as it
        // was, which lets the data rows mix both sorts.
        while ((m = placeholder.match(path)).hasMatch())
            path.replace(m.capturedStart(), m.capturedLength(), thread(m.captured(1)).value(u"id"_s).toString());
        return path;
    }

    // With no login given, the owner asks. Passing one asks the same path as that person, so the
    // two answers can be compared.
    QJsonObject counts(const QString &client, const ServerTokens *who = nullptr) const
    {
        const QString path = u"/api/inbox/counts?client_id="_s + client;
        return (who ? m_server->as(*who, "GET", path) : get(path)).json();
    }

private Q_SLOTS:
    void initTestCase()
    {
        // The demo option fills the workspace with the clients, accounts and threads that the
        // tests below name.
        server::ServerOptions options;
        options.demo = true;
        m_server = std::make_unique<LocalServer>(options);
        // Has to come before the first asOwner or get, which send the owner's login.
        QVERIFY(m_server->startWithOwner());
        const QJsonArray clients = jsonList(get(u"/api/clients"_s));
        for (const QJsonValue &c : clients)
            m_clients.insert(c[u"name"_s].toString(), c[u"id"_s].toString());
        // The hash is keyed by name, so this also shows that the four names differ: two clients
        // sharing a name would leave three entries.
        QCOMPARE(m_clients.size(), 4);
    }

    // Some sixty threads with every label, both kinds, handled and hidden ones, and one account
    // whose inbox needs permission (with a detail to show on its banner).
    void demoInbox()
    {
        // The request allows up to 200 threads, so the 60 expected below is the whole inbox and
        // not a page cut off by the limit.
        const QList<QJsonObject> all = everything();
        QCOMPARE(all.size(), 60);
        QSet<QString> labels, kinds, clients;
        int handled = 0, hidden = 0;
        for (const QJsonObject &t : all) {
            checkShape(t);
            labels.insert(t[u"label"_s].toString());
            kinds.insert(t[u"kind"_s].toString());
            clients.insert(t[u"client_id"_s].toString());
            // The comparison adds 1 when it holds and 0 when not, so both sums are plain counts.
            handled += t[u"status"_s] == u"handled"_s;
            hidden += t[u"hidden"_s].toBool();
        }
        // checkShape has already refused unknown labels and kinds, so counting the distinct values
        // is enough: two kinds can only be "dm" and "comment", and six labels are the five in
        // allButSpam plus spam.
        QCOMPARE(labels.size(), 6);
        QCOMPARE(kinds.size(), 2);
        QCOMPARE(clients.size(), 4);
        QVERIFY(handled >= 3 && hidden >= 3);

        QStringList needsPermission;
        const QList<Account> accounts =
            recordsFromJson<Account>(jsonList(get(u"/api/clients/-/accounts"_s)));
        for (const Account &a : accounts) {
            // Two states are accepted here: "ok", or "needs_permission" with a detail that is not
            // empty. A third one fails the comparison.
            if (a.inboxStatus != u"ok"_s) {
                QCOMPARE(a.inboxStatus, u"needs_permission"_s);
                QVERIFY(!a.inboxDetail.isEmpty());
                needsPermission.append(a.handle);
            }
        }
        // The whole list is compared, so a second account in this state fails the test just as a
        // missing one does.
        QCOMPARE(needsPermission, QStringList{u"alpineoutfitters"_s});
    }

    // Every filtered list is the full list cut down the same way, in the same order (newest first).
    void lists_data()
    {
        QTest::addColumn<QString>("client");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QStringList>("labels");
        QTest::addColumn<bool>("joined"); // labels as one comma-joined value instead of repeated keys
        QTest::addColumn<int>("limit");

        // An empty client or status means that the parameter is left out of the request, not sent
        // empty. Spam stays out because the five other labels are asked for by name.
        QTest::newRow("\"All\" to do leaves spam out") << QString() << u"open"_s << allButSpam << false << 200;
        QTest::newRow("one client, handled") << u"Harbor Fitness"_s << u"handled"_s << allButSpam << false << 200;
        QTest::newRow("spam to do") << QString() << u"open"_s << QStringList{u"spam"_s} << false << 200;
        // Sent as "label=lead,praise", where the other rows repeat the key. The server has to read
        // both forms alike.
        QTest::newRow("two labels joined") << u"Bloom Bakery"_s << QString()
                                           << QStringList{u"lead"_s, u"praise"_s} << true << 200;
        // The limit must apply after the filters: the answer is the first five of the open threads
        // that are not spam, not whatever is left of the first five threads.
        QTest::newRow("limit") << QString() << u"open"_s << allButSpam << false << 5;
    }

    void lists()
    {
        QFETCH(QString, client);
        QFETCH(QString, status);
        QFETCH(QStringList, labels);
        QFETCH(bool, joined);
        QFETCH(int, limit);

        QUrlQuery query;
        if (!client.isEmpty())
            query.addQueryItem(u"client_id"_s, m_clients[client]);
        if (!status.isEmpty())
            query.addQueryItem(u"status"_s, status);
        if (joined)
            query.addQueryItem(u"label"_s, labels.join(u','));
        else
            for (const QString &label : std::as_const(labels))
                query.addQueryItem(u"label"_s, label);
        query.addQueryItem(u"limit"_s, QString::number(limit));
        // Client ids and labels go through full encoding, so a character with a meaning of its own
        // in a query cannot change the request.
        const HttpResult r = get(u"/api/inbox?"_s + query.toString(QUrl::FullyEncoded));
        QCOMPARE(r.status, 200);

        // The expected answer is worked out here from the unfiltered list, so the test needs no
        // fixed ids and stays right when the demo's threads change.
        QList<QJsonObject> expected;
        const QList<QJsonObject> all = everything();
        for (const QJsonObject &t : all) {
            if ((client.isEmpty() || t[u"client_id"_s] == m_clients[client])
                && (status.isEmpty() || t[u"status"_s] == status) && labels.contains(t[u"label"_s].toString()))
                expected.append(t);
        }
        // Without this, a filter that matched nothing on both sides would pass as two equal empty
        // lists.
        QVERIFY(!expected.isEmpty());
        // The first 200 of a shorter list are the whole list, so the cut matters in the "limit"
        // row alone. Comparing ids in order checks the newest-first sorting too.
        QCOMPARE(idsOf(itemsOf(r)), idsOf(expected.mid(0, limit)));
    }

    // Who may answer from here, and why not when not.
    void replyRule_data()
    {
        QTest::addColumn<QString>("author");
        QTest::addColumn<bool>("canReply");

        QTest::newRow("comment") << u"sasha.eats"_s << true;
        // This row and the next lie on either side of the time limit for answering a message: 6
        // days is still allowed, 9 days is not.
        QTest::newRow("message 6 days after the person's last") << u"oliverbrandt"_s << true;
        QTest::newRow("message 9 days after the person's last") << u"hitchin_weddings"_s << false;
        QTest::newRow("hidden comment") << u"growth.boost.pro"_s << false;
        QTest::newRow("account needing reconnection") << u"hana_eats_tokyo"_s << false;
        QTest::newRow("inbox needing permission") << u"bergliebe"_s << false;
    }

    void replyRule()
    {
        QFETCH(QString, author);
        QFETCH(bool, canReply);
        const QJsonObject t = thread(author);
        QCOMPARE(t[u"can_reply"_s].toBool(), canReply);
        // The note is there exactly when a reply is not possible, and null otherwise, so the
        // program can show it without a rule of its own.
        QCOMPARE(t[u"reply_note"_s].isString(), !canReply);
        // The flag is not just advice to the program: a reply sent anyway is refused with 409, and
        // the message is word for word the note that the thread carried.
        if (!canReply) {
            // The author is put between the braces first, giving for example
            // "/api/inbox/{bergliebe}/reply", and withIds then turns that into the thread's id.
            const HttpResult r =
                m_server->asOwner("POST", withIds(u"/api/inbox/{%1}/reply"_s.arg(author)),
                                  QJsonObject{{u"text"_s, u"Thanks!"_s}});
            QCOMPARE(r.status, 409);
            QCOMPARE(r.json()[u"error"_s][u"message"_s], t[u"reply_note"_s]);
        }
    }

    void refusals_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("status");

        // The byte arrays are built explicitly because a bare char pointer streamed into a row is
        // stored as a QString, which does not match the column type. Paths keep their placeholders
        // here and are resolved when the row runs.
        auto row = [](const char *name, const char *method, const QString &path, const char *body, int status) {
            QTest::newRow(name) << QByteArray(method) << path << QByteArray(body) << status;
        };
        row("list with an unknown status", "GET", u"/api/inbox?status=done"_s, "", 400);
        // The first label is a known one: a single unknown value among several refuses the whole
        // request instead of being skipped.
        row("list with an unknown label", "GET", u"/api/inbox?label=lead&label=urgent"_s, "", 400);
        row("list with a limit of 0", "GET", u"/api/inbox?limit=0"_s, "", 400);
        row("unknown thread", "GET", u"/api/inbox/nope"_s, "", 404);
        // Decoded, the id reads x' OR '1'='1. It has to be looked up as plain text, which matches
        // no thread; read as a condition it would match them all.
        row("id that is SQL", "GET", u"/api/inbox/x'%20OR%20'1'='1"_s, "", 404);
        row("change an unknown thread", "PATCH", u"/api/inbox/nope"_s, R"({"status": "handled"})", 404);
        // An empty object is good JSON, but it names no field to change, which counts as a mistake
        // in the request.
        row("change nothing", "PATCH", u"/api/inbox/{priya.m}"_s, "{}", 400);
        row("change to an unknown label", "PATCH", u"/api/inbox/{priya.m}"_s, R"({"label": "urgent"})", 400);
        row("status not text", "PATCH", u"/api/inbox/{priya.m}"_s, R"({"status": true})", 400);
        row("body a list", "PATCH", u"/api/inbox/{priya.m}"_s, "[1]", 400);
        row("body not JSON", "PATCH", u"/api/inbox/{priya.m}"_s, "label=lead", 400);
        // The request itself is well formed, so the answer is 409 and not 400: what stands in the
        // way is the kind of thread, since only comments can be hidden.
        row("hide a direct message", "POST", u"/api/inbox/{ella.rosewood}/hide"_s, R"({"hidden": true})", 409);
        row("hide without hidden", "POST", u"/api/inbox/{priya.m}/hide"_s, "{}", 400);
        row("hidden not true or false", "POST", u"/api/inbox/{priya.m}/hide"_s, R"({"hidden": "yes"})", 400);
        row("reply without text", "POST", u"/api/inbox/{priya.m}/reply"_s, "{}", 400);
        // Text is trimmed before it is judged, so two spaces, a newline and a space count as no
        // text at all.
        row("reply of spaces", "POST", u"/api/inbox/{priya.m}/reply"_s, R"({"text": "  \n "})", 400);
        row("reply not text", "POST", u"/api/inbox/{priya.m}/reply"_s, R"({"text": 5})", 400);
        row("check with a body list", "POST", u"/api/inbox/sync"_s, "[]", 400);
        row("check with a client id not text", "POST", u"/api/inbox/sync"_s, R"({"client_id": 5})", 400);
        // The address exists but does not take this method, hence 405 where an unknown thread
        // gives 404.
        row("delete a thread", "DELETE", u"/api/inbox/{priya.m}"_s, "", 405);
    }

    // Refused with a readable message; the thread is unchanged and the server keeps serving.
    void refusals()
    {
        QFETCH(QByteArray, method);
        QFETCH(QString, path);
        QFETCH(QByteArray, body);
        QFETCH(int, status);
        const QJsonObject before = thread(u"priya.m"_s);
        // Sent raw because several rows have bodies that asOwner, which takes a JSON object, could
        // not express: a list, plain text, or nothing.
        const HttpResult r = m_server->callRaw(method, withIds(path), body, m_server->owner.accessToken);
        QCOMPARE(r.status, status);
        QVERIFY(!r.json()[u"error"_s][u"message"_s].toString().isEmpty());
        // Compares the whole thread, whatever the row was aimed at. Fetching it again also shows
        // that the server still answers after the bad request.
        QCOMPARE(thread(u"priya.m"_s), before);
    }

    // Both fields are checked before either is stored.
    void halfBadChangeStoresNothing()
    {
        const QJsonObject before = thread(u"priya.m"_s);
        // The label is good and the status is not. Storing field by field would leave the thread
        // labelled as a lead although the answer says 400.
        const HttpResult r = m_server->asOwner("PATCH", withIds(u"/api/inbox/{priya.m}"_s),
                                               QJsonObject{{u"label"_s, u"lead"_s}, {u"status"_s, u"done"_s}});
        QCOMPARE(r.status, 400);
        QCOMPARE(thread(u"priya.m"_s), before);
    }

    // Counts are of open threads; "all" is every label but spam; a change moves them at once.
    void countsFollowChanges()
    {
        const QString bloom = m_clients[u"Bloom Bakery"_s];
        const QJsonObject before = counts(bloom);
        int sum = 0;
        for (const QString &label : allButSpam)
            sum += before[label].toInt();
        QCOMPARE(before[u"all"_s].toInt(), sum);
        // With no spam at all, a total that wrongly included spam would equal the sum above, so
        // there must be some for that check to mean anything.
        QVERIFY(before[u"spam"_s].toInt() > 0);

        const QString question = withIds(u"/api/inbox/{priya.m}"_s);
        HttpResult r = m_server->asOwner("PATCH", question, QJsonObject{{u"label"_s, u"lead"_s}});
        QCOMPARE(r.status, 200);
        QCOMPARE(r.json()[u"label"_s], u"lead"_s);
        QVERIFY(r.json()[u"messages"_s].isArray());
        QJsonObject after = counts(bloom);
        // Numbers are compared with those taken before the change, not with fixed ones. With 4
        // questions, 3 leads and 12 in all, the new label gives 3, 4 and still 12, since both
        // labels belong to "all".
        QCOMPARE(after[u"question"_s].toInt(), before[u"question"_s].toInt() - 1);
        QCOMPARE(after[u"lead"_s].toInt(), before[u"lead"_s].toInt() + 1);
        QCOMPARE(after[u"all"_s], before[u"all"_s]);

        r = m_server->asOwner("PATCH", question, QJsonObject{{u"status"_s, u"handled"_s}});
        QCOMPARE(r.json()[u"status"_s], u"handled"_s);
        after = counts(bloom);
        // The lead count went up by one with the label and comes down by one now that the thread
        // is handled, so it is back where it began, while "all" is one lower: 3 and 11 in the same
        // example.
        QCOMPARE(after[u"lead"_s].toInt(), before[u"lead"_s].toInt());
        QCOMPARE(after[u"all"_s].toInt(), before[u"all"_s].toInt() - 1);
        const QString id = r.json()[u"id"_s].toString();
        QVERIFY(!idsOf(itemsOf(get(u"/api/inbox?status=open&limit=200"_s))).contains(id));
        QVERIFY(idsOf(itemsOf(get(u"/api/inbox?status=handled&limit=200"_s))).contains(id));

        // Marked as spam, an open thread leaves "All" and its count.
        r = m_server->asOwner("PATCH", withIds(u"/api/inbox/{dan_the_cyclist}"_s),
                              QJsonObject{{u"label"_s, u"spam"_s}});
        QCOMPARE(r.status, 200);
        const QJsonObject spam = counts(bloom);
        // Compared with the counts taken after the thread above was handled, not with the first
        // ones, so this shows the effect of the spam label alone.
        QCOMPARE(spam[u"all"_s].toInt(), after[u"all"_s].toInt() - 1);
        QCOMPARE(spam[u"spam"_s].toInt(), after[u"spam"_s].toInt() + 1);
    }

    void hideAndUnhide()
    {
        const QString hide = withIds(u"/api/inbox/{jamie_bakes_too}/hide"_s);
        HttpResult r = m_server->asOwner("POST", hide, QJsonObject{{u"hidden"_s, true}});
        QCOMPARE(r.status, 200);
        QCOMPARE(r.json()[u"hidden"_s], true);
        // A hidden comment cannot be answered, and showing it again restores that, so the flag
        // follows the present state and is not set once for good.
        QCOMPARE(r.json()[u"can_reply"_s], false);
        r = m_server->asOwner("POST", hide, QJsonObject{{u"hidden"_s, false}});
        QCOMPARE(r.json()[u"hidden"_s], false);
        QCOMPARE(r.json()[u"can_reply"_s], true);
    }

    // A reply is stored as ours, trimmed, last in the conversation. The limits are in characters as
    // a person sees them, so an emoji with a skin tone counts once.
    void replies_data()
    {
        QTest::addColumn<QString>("author");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("status");

        // One visible character made of a thumb and a skin tone: two code points, four UTF-16
        // units. A thousand of them make a QString of size 4,000, so a limit that used size()
        // would refuse the row that has to pass.
        const QString thumb = u"\U0001F44D\U0001F3FD"_s;
        QTest::newRow("message") << u"ella.rosewood"_s << u"  Yes, we do! Which flavour?\n"_s << 200;
        QTest::newRow("message of 1,000") << u"ella.rosewood"_s << thumb.repeated(1000) << 200;
        QTest::newRow("message of 1,001") << u"ella.rosewood"_s << thumb.repeated(1001) << 400;
        QTest::newRow("comment of 2,200") << u"sasha.eats"_s << u"a"_s.repeated(2200) << 200;
        QTest::newRow("comment of 2,201") << u"sasha.eats"_s << u"a"_s.repeated(2201) << 400;
    }

    void replies()
    {
        QFETCH(QString, author);
        QFETCH(QString, text);
        QFETCH(int, status);
        // Taken before the reply, to compare the person's last words and the account's handle with
        // afterwards.
        const QJsonObject t = thread(author);
        const HttpResult r = m_server->asOwner("POST", u"/api/inbox/%1/reply"_s.arg(t[u"id"_s].toString()),
                                               QJsonObject{{u"text"_s, text}});
        QCOMPARE(r.status, status);
        // Read back with a request of its own, so the checks below look at what was stored and not
        // just at what the reply call answered.
        const QJsonArray messages =
            get(u"/api/inbox/"_s + t[u"id"_s].toString()).json()[u"messages"_s].toArray();
        const QJsonObject last = messages.last().toObject();
        if (status != 200) {
            // The rows share threads, so after a refusal the last message may well be ours from an
            // earlier row. What matters is that it is not the refused text.
            QVERIFY(last[u"text"_s] != text);
            return;
        }
        QCOMPARE(last[u"text"_s].toString(), text.trimmed());
        QCOMPARE(last[u"from_us"_s], true);
        QCOMPARE(last[u"author_handle"_s], t[u"account_handle"_s]);
        QCOMPARE(r.json()[u"messages"_s].toArray(), messages);
        // The person's last words still lead the row.
        QCOMPARE(r.json()[u"last_inbound_text"_s], t[u"last_inbound_text"_s]);
    }

    void everyChangeIsAnnounced_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QJsonObject>("body");

        QTest::newRow("label") << u"/api/inbox/{liftwithlena}"_s << QByteArray("PATCH")
                               << QJsonObject{{u"label"_s, u"question"_s}};
        QTest::newRow("status") << u"/api/inbox/{liftwithlena}"_s << QByteArray("PATCH")
                                << QJsonObject{{u"status"_s, u"handled"_s}};
        QTest::newRow("hide") << u"/api/inbox/{liftwithlena}/hide"_s << QByteArray("POST")
                              << QJsonObject{{u"hidden"_s, true}};
        // Uses another thread than the rows above, because the "hide" row has left that one
        // hidden, and a hidden comment takes no reply.
        QTest::newRow("reply") << u"/api/inbox/{b.okafor}/reply"_s << QByteArray("POST")
                               << QJsonObject{{u"text"_s, u"Yes: Gentle Strength, Wednesdays at 10."_s}};
    }

    void everyChangeIsAnnounced()
    {
        QFETCH(QString, path);
        QFETCH(QByteArray, method);
        QFETCH(QJsonObject, body);
        EventReader stream(m_server->url(u"/api/events"_s), m_server->owner.accessToken);
        // Waits until the stream is open before changing anything, so the event cannot go by while
        // nobody is listening.
        QTRY_COMPARE(stream.status(), 200);
        const HttpResult r = m_server->asOwner(method, withIds(path), body);
        QCOMPARE(r.status, 200);
        const QString id = r.json()[u"id"_s].toString();
        // Waits for an event carrying this thread's id, and passes over events about other
        // threads.
        QVERIFY(stream.waitFor(u"inbox.updated"_s, [&](const QJsonObject &d) { return d[u"id"_s] == id; }));
    }

    // The dry-run check brings labelled arrivals to the inbox accounts that can be read, puts their
    // threads to do, and says so on the stream; an inbox needing permission brings nothing.
    void checkBringsNewArrivals()
    {
        // Moves the clock on so that new messages get a time that no earlier thread has, which is
        // how they are told apart below.
        m_server->clock.advance(std::chrono::minutes(1));
        // The threads are later matched against this exact text, so the clock must not move
        // between here and the check.
        const QString arrivedAt = Timestamp(m_server->clock.now()).toIso();
        const QString bloom = m_clients[u"Bloom Bakery"_s];
        EventReader stream(m_server->url(u"/api/events"_s), m_server->owner.accessToken);
        QTRY_COMPARE(stream.status(), 200);

        HttpResult r = m_server->asOwner("POST", u"/api/inbox/sync"_s, QJsonObject{{u"client_id"_s, bloom}});
        QCOMPARE(r.status, 200);
        const int arrived = r.json()[u"new"_s].toInt();
        QVERIFY(arrived >= 1);
        QVERIFY(stream.waitFor(u"inbox.updated"_s, [&](const QJsonObject &d) { return d[u"client_id"_s] == bloom; }));

        QList<QJsonObject> fresh;
        const QList<QJsonObject> all = everything();
        for (const QJsonObject &t : all) {
            if (t[u"last_message_at"_s] == arrivedAt)
                fresh.append(t);
        }
        // There can be fewer threads than arrivals, as when two of three new messages land in the
        // same conversation: 2 threads against a "new" of 3.
        QVERIFY(!fresh.isEmpty() && fresh.size() <= arrived);
        for (const QJsonObject &t : std::as_const(fresh)) {
            checkShape(t);
            QCOMPARE(t[u"client_id"_s].toString(), bloom);
            QCOMPARE(t[u"status"_s], u"open"_s);
        }

        r = m_server->asOwner("POST", u"/api/inbox/sync"_s,
                              QJsonObject{{u"client_id"_s, m_clients[u"Alpine Outfitters"_s]}});
        QCOMPARE(r.json()[u"new"_s].toInt(), 0);
        // Leaving out the client is allowed, unlike a client id that is not text, which the
        // refusals above expect to fail.
        QCOMPARE(m_server->asOwner("POST", u"/api/inbox/sync"_s, QJsonObject()).status, 200);
    }

    void keywordLabels_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("label");

        QTest::newRow("question") << u"Are you open on Sunday?"_s << u"question"_s;
        // The rows with mixed signals fix which label wins: complaint over lead, lead over
        // question, question over praise, and spam over praise. This one ends in a question mark
        // and is still a lead.
        QTest::newRow("a lead asks too") << u"How much for a cake for 40 people?"_s << u"lead"_s;
        QTest::newRow("a question before praise") << u"Love it! Where was this taken?"_s << u"question"_s;
        QTest::newRow("a complaint before a lead") << u"Still waiting for my refund on the catering order"_s
                                                   << u"complaint"_s;
        QTest::newRow("spam before all") << u"Earn $500 a day, link in bio. Love you!"_s << u"spam"_s;
        QTest::newRow("plain link in bio") << u"Cheap sunglasses, link in bio"_s << u"spam"_s;
        QTest::newRow("praise by emoji") << u"Gorgeous 😍"_s << u"praise"_s;
        // "Bestow" contains "best" and "unpriced" contains "price", so matching inside words would
        // give this text a label.
        QTest::newRow("whole words only") << u"Bestow the unpriced cloak"_s << u"none"_s;
        QTest::newRow("nothing") << u"@sam look"_s << u"none"_s;
    }

    void keywordLabels()
    {
        QFETCH(QString, text);
        QFETCH(QString, label);
        // Calls the labelling function directly, with no request, so a failure here points at the
        // keywords and not at the inbox.
        QCOMPARE(server::labelFor(text), label);
    }

    // A person at a client sees that client's threads only; another client's thread does not exist
    // for them, and neither do its events.
    void clientLoginKeptToItsClient()
    {
        const QString bloom = m_clients[u"Bloom Bakery"_s];
        const QString harbor = m_clients[u"Harbor Fitness"_s];
        const ServerTokens login = m_server->addClientLogin(bloom, u"ana@bloombakery.example"_s);
        QVERIFY(!login.accessToken.isEmpty());
        EventReader stream(m_server->url(u"/api/events"_s), login.accessToken);
        QTRY_COMPARE(stream.status(), 200);

        const QList<QJsonObject> own = itemsOf(m_server->as(login, "GET", u"/api/inbox?limit=200"_s));
        // The loop below would pass on an empty list without having checked anything.
        QVERIFY(!own.isEmpty());
        for (const QJsonObject &t : own)
            QCOMPARE(t[u"client_id"_s].toString(), bloom);
        // Filtering by another client is not an error for this login; the list is simply empty
        // and, below, the count is 0.
        QVERIFY(itemsOf(m_server->as(login, "GET", u"/api/inbox?client_id="_s + harbor)).isEmpty());
        QCOMPARE(counts(harbor, &login)[u"all"_s].toInt(), 0);
        QCOMPARE(counts(bloom, &login), counts(bloom));

        const QString foreign = thread(u"gina_strong"_s)[u"id"_s].toString();
        // The same 404 as for an id that does not exist, where a 403 would tell the person that
        // the thread is there.
        QCOMPARE(m_server->as(login, "GET", u"/api/inbox/"_s + foreign).status, 404);
        QCOMPARE(m_server->as(login, "PATCH", u"/api/inbox/"_s + foreign, QJsonObject{{u"status"_s, u"handled"_s}})
                     .status,
                 404);
        QCOMPARE(m_server->as(login, "POST", u"/api/inbox/"_s + foreign + u"/reply"_s,
                              QJsonObject{{u"text"_s, u"Hi"_s}})
                     .status,
                 404);
        QCOMPARE(
            m_server->as(login, "POST", u"/api/inbox/sync"_s, QJsonObject{{u"client_id"_s, harbor}}).json()[u"new"_s],
            0);
        // Read as the owner, who can see the thread, to confirm that the refused change and reply
        // left it open.
        QCOMPARE(thread(u"gina_strong"_s)[u"status"_s], u"open"_s);

        // The order matters. The owner changes the other client's thread first and the login
        // changes its own second, so once the second event has come, an event wrongly sent for the
        // first would be in the stream already.
        QCOMPARE(m_server->asOwner("PATCH", u"/api/inbox/"_s + foreign, QJsonObject{{u"label"_s, u"lead"_s}}).status,
                 200);
        QCOMPARE(m_server->as(login, "PATCH", withIds(u"/api/inbox/{mrs_penhallow}"_s),
                              QJsonObject{{u"status"_s, u"handled"_s}})
                     .status,
                 200);
        QVERIFY(stream.waitFor(u"inbox.updated"_s));
        // Goes through everything received so far, not just the event waited for, because one that
        // belongs to another client is what must not be there.
        for (const EventReader::Event &e : stream.events()) {
            if (e.type == u"inbox.updated"_s)
                QCOMPARE(e.data[u"client_id"_s].toString(), bloom);
        }
    }
};

// These tests need an event loop but no window. The include that follows is required because a
// class with Q_OBJECT is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestServerInbox)
#include "tst_server_inbox.moc"
