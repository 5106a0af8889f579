// The activity log of the stand-in server over HTTP: an entry for each change of each family with its
// actor and before/after, the hash chain found broken by each kind of tampering with the database
// file, retention into the archive, paging while entries arrive, filters and search, a client login's
// view, and the live event for each new entry.
#include "local_server.h"

#include "server/activity.h"
#include "server/reports.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

using namespace Qt::StringLiterals;
using namespace corvanel;
using namespace corvanel::test;

namespace {

// Gives an empty list when the answer has no "items" array, so a refused request looks the same
// here as a page without entries. Tests that must tell the two apart check the status themselves.
QList<QJsonObject> itemsOf(const HttpResult &r)
{
    QList<QJsonObject> out;
    const QJsonArray items = r.json().value(u"items"_s).toArray();
    for (const QJsonValue &v : items)
        out.append(v.toObject());
    return out;
}

// Relies on the server listing the newest entry first. With an empty list, value(0) yields an
// empty object, whose "id" reads as 0 and whose texts read as empty. Asking leaves no entry of its
// own, so it can be called before and after a change to compare ids.
QJsonObject newest(const LocalServer &s)
{
    return itemsOf(s.asOwner("GET", u"/api/activity?limit=1"_s)).value(0);
}

// Reads CSV the way a spreadsheet does: quoted cells may hold commas, doubled quotes and line breaks.
QList<QStringList> readCsv(const QString &text)
{
    // A state machine over single characters: `cell` and `row` gather what is open, and `quoted`
    // says whether commas and line breaks are content. A row is added at CRLF outside quotes, so
    // text after the last CRLF is not returned.
    QList<QStringList> rows;
    QStringList row;
    QString cell;
    bool quoted = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (quoted) {
            // A doubled quote must be tested before a single one, or its first half would end the
            // cell. For "a ""b""" the reader opens at the first quote, turns each pair into one
            // quote, closes at the last one and yields a "b".
            if (c == u'"' && i + 1 < text.size() && text[i + 1] == u'"')
                cell += text[++i];
            else if (c == u'"')
                quoted = false;
            else
                cell += c;
        } else if (c == u'"') {
            quoted = true;
        } else if (c == u',') {
            // std::exchange hands over the finished cell and leaves an empty one behind for the
            // next column, so two commas in a row give an empty cell.
            row.append(std::exchange(cell, QString()));
        } else if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') {
            // Steps over the line feed of the pair, which would otherwise become the first
            // character of the next row's first cell.
            ++i;
            row.append(std::exchange(cell, QString()));
            rows.append(std::exchange(row, QStringList()));
        } else {
            cell += c;
        }
    }
    return rows;
}

// Sent with the requests of entryPerChange, which expects both values back as the entry's
// source_device and source_platform.
const HttpHeaders laptop{{"X-Tamvo-Device", "Studio laptop"}, {"X-Tamvo-Platform", "Windows 11"}};

} // namespace

// Qt Test runs the slots in the order they are declared, and many of them build on what earlier
// ones left in the shared `m_server`: the filters search for the post of entryPerChange, and the
// client login made in actorsOtherThanStaff is used again right after it. Moving or skipping a
// slot can therefore break later ones. The tampering, demo and large-log tests start servers of
// their own, so they neither damage nor depend on the shared log.
class TestServerActivity : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<LocalServer> m_server;
    // The client, account and post that entryPerChange is working on. They are empty until the row
    // that creates each has run, and later rows reach them through the placeholders in filled().
    QString m_client;
    // A second client, made so that clientLoginSeesOwnClient can ask for entries that do not
    // belong to its login.
    QString m_other;
    QString m_account;
    QString m_post;
    // The owner's actor value as the server wrote it, read from the sign-in entry so that no test
    // has to assume its form.
    QString m_ownerActor;
    ServerTokens m_clientLogin;

    // Fills "{client}", "{post}", "{account}" and "{version}" (the post's stored version).
    QString filled(QString text) const
    {
        // Fetched anew on each call, because each accepted change to the post may raise its
        // version and the next row has to send the current one. Before the post exists the version
        // is 0 and no request is made.
        const qint64 version =
            m_post.isEmpty() ? 0 : m_server->asOwner("GET", u"/api/posts/"_s + m_post).json()[u"version"_s].toInteger();
        return text.replace(u"{client}"_s, m_client)
            .replace(u"{post}"_s, m_post)
            .replace(u"{account}"_s, m_account)
            .replace(u"{version}"_s, QString::number(version));
    }

    // A fresh server with an owner, a few entries, and the database file to tamper with.
    static std::unique_ptr<LocalServer> smallLog()
    {
        // Reports failure with a null pointer, since QVERIFY returns without a value and cannot be
        // used in a function that returns one. Callers check the pointer before using it.
        auto s = std::make_unique<LocalServer>();
        if (!s->startWithOwner())
            return nullptr;
        // One entry from signing in and one for each of the six clients give ids 1 to 7, the
        // numbers that the tampering rows count on.
        for (int i = 0; i < 6; ++i)
            s->addClient(u"Client %1"_s.arg(i));
        return s;
    }

    // Checking the chain writes no entry itself: tamperingFound calls this twice in a row and
    // still counts 7 checked entries.
    static QJsonObject verify(const LocalServer &s) { return s.asOwner("POST", u"/api/activity/verify"_s, QJsonObject()).json(); }

private Q_SLOTS:
    void initTestCase()
    {
        m_server = std::make_unique<LocalServer>();
        QVERIFY(m_server->startWithOwner());
        // Signing in is the last thing startWithOwner logs, so the newest entry at this point
        // carries the owner as actor. The next line makes sure of that.
        m_ownerActor = newest(*m_server).value(u"actor"_s).toString();
        QCOMPARE(newest(*m_server).value(u"action"_s).toString(), u"auth.signed_in"_s);
        m_other = m_server->addClient(u"Other Co"_s);
        QVERIFY(!m_other.isEmpty());
    }

    // Each accepted change writes one entry naming what changed, who did it from which device, and the
    // fields before and after.
    void entryPerChange_data()
    {
        // The rows form one story and depend on their order: each one changes what the rows before
        // it created, and the "before" value of a row is often the "after" value of an earlier
        // one. Running a single row alone leaves its placeholders empty.
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("field");    // a field of the diff, or empty for none
        QTest::addColumn<QString>("before");   // its value before ("-" when absent)
        QTest::addColumn<QString>("after");    // and after ("-" when absent)
        QTest::addColumn<QString>("summaryHas");

        QTest::newRow("client created") << QByteArray("POST") << u"/api/clients"_s
                                        << u"{\"name\":\"Acme Foods\",\"color\":\"#112233\",\"timezone\":\"UTC\"}"_s
                                        << u"client.created"_s << u"name"_s << u"-"_s << u"Acme Foods"_s
                                        << u"Acme Foods"_s;
        QTest::newRow("client renamed") << QByteArray("PATCH") << u"/api/clients/{client}"_s
                                        << u"{\"name\":\"Acme Foods Ltd\"}"_s << u"client.updated"_s << u"name"_s
                                        << u"Acme Foods"_s << u"Acme Foods Ltd"_s << u"Acme Foods Ltd"_s;
        // With an empty field name the test stops before the diff, so for this row the action,
        // actor, source and summary are what is checked.
        QTest::newRow("account connected")
            << QByteArray("POST") << u"/api/clients/{client}/accounts/dev"_s
            << u"{\"platform\":\"x\",\"handle\":\"acme\"}"_s << u"account.connected"_s << QString() << QString()
            << QString() << u"@acme"_s;
        QTest::newRow("post created") << QByteArray("POST") << u"/api/posts"_s
                                      << u"{\"client_id\":\"{client}\",\"caption\":\"Fresh bread, today\","
                                         "\"targets\":[{\"account_id\":\"{account}\"}]}"_s
                                      << u"post.created"_s << u"caption"_s << u"-"_s << u"Fresh bread, today"_s
                                      << u"Fresh bread"_s;
        QTest::newRow("post edited") << QByteArray("PATCH") << u"/api/posts/{post}"_s
                                     << u"{\"version\":{version},\"caption\":\"Fresh rye, today\"}"_s
                                     << u"post.updated"_s << u"caption"_s << u"Fresh bread, today"_s
                                     << u"Fresh rye, today"_s << u"Fresh rye"_s;
        // The client was created in the zone UTC, so 09:00Z also reads 09:00 in the summary.
        QTest::newRow("post scheduled")
            << QByteArray("POST") << u"/api/posts/{post}/schedule"_s
            << u"{\"version\":{version},\"scheduled_at\":\"2031-05-01T09:00:00Z\"}"_s << u"post.scheduled"_s
            << u"status"_s << u"draft"_s << u"scheduled"_s << u"2031-05-01 09:00"_s;
        QTest::newRow("post unscheduled") << QByteArray("POST") << u"/api/posts/{post}/unschedule"_s
                                          << u"{\"version\":{version}}"_s << u"post.unscheduled"_s << u"status"_s
                                          << u"scheduled"_s << u"draft"_s << u"drafts"_s;
        // A DELETE is sent without a body here, so the version travels in the query. The caption
        // is expected before the change and missing after it, which the "-" stands for.
        QTest::newRow("post deleted") << QByteArray("DELETE") << u"/api/posts/{post}?version={version}"_s
                                      << QString() << u"post.deleted"_s << u"caption"_s << u"Fresh rye, today"_s
                                      << u"-"_s << u"Deleted"_s;
        QTest::newRow("client archived") << QByteArray("PATCH") << u"/api/clients/{client}"_s
                                         << u"{\"archived\":true}"_s << u"client.archived"_s << u"archived"_s
                                         << u"false"_s << u"true"_s << u"Archived"_s;
        QTest::newRow("account disconnected")
            << QByteArray("DELETE") << u"/api/clients/{client}/accounts/{account}"_s << QString()
            << u"account.disconnected"_s << QString() << QString() << QString() << u"@acme"_s;
    }

    void entryPerChange()
    {
        QFETCH(QByteArray, method);
        QFETCH(QString, path);
        QFETCH(QString, body);
        QFETCH(QString, action);
        QFETCH(QString, field);
        QFETCH(QString, before);
        QFETCH(QString, after);
        QFETCH(QString, summaryHas);

        // Taken before the request, so that one new entry must have exactly the next id: a change
        // that logs twice would end at lastId + 2, and one that logs nothing would stay at lastId.
        const qint64 lastId = newest(*m_server).value(u"id"_s).toInteger();
        const QByteArray sent = body.isEmpty() ? QByteArray() : filled(body).toUtf8();
        // Goes through callRaw because asOwner takes no headers, and because the body is already
        // JSON text with its placeholders filled in.
        const HttpResult r = m_server->callRaw(method, filled(path), sent, m_server->owner.accessToken, laptop);
        // Integer division keeps the hundreds, so 200, 201 and 204 all pass as 2. On failure the
        // server's answer is printed.
        QVERIFY2(r.status / 100 == 2, r.body.constData());
        // The new ids are stored before the entry is compared, because the row that creates the
        // client already needs `m_client` for the client_id check below.
        if (action == u"client.created"_s)
            m_client = r.json()[u"id"_s].toString();
        if (action == u"account.connected"_s)
            m_account = r.json()[u"id"_s].toString();
        if (action == u"post.created"_s)
            m_post = r.json()[u"id"_s].toString();

        const QJsonObject e = newest(*m_server);
        QCOMPARE(e[u"id"_s].toInteger(), lastId + 1); // exactly one entry
        QCOMPARE(e[u"action"_s].toString(), action);
        QCOMPARE(e[u"actor"_s].toString(), m_ownerActor);
        QCOMPARE(e[u"client_id"_s].toString(), m_client);
        QCOMPARE(e[u"source_device"_s].toString(), u"Studio laptop"_s);
        QCOMPARE(e[u"source_platform"_s].toString(), u"Windows 11"_s);
        QVERIFY2(e[u"summary"_s].toString().contains(summaryHas), qPrintable(e[u"summary"_s].toString()));
        QVERIFY(Timestamp::parse(e[u"ts"_s].toString()));
        if (field.isEmpty())
            return;
        // Turns one side of the diff into the text used in the data rows. Looking up a key in a
        // JSON value that is not an object gives undefined, so a missing side and a missing field
        // both come out as "-". Booleans need their own branch, as toString() would give an empty
        // text for them.
        const auto shown = [&](const char16_t *side) {
            const QJsonValue v = e[u"diff"_s][side][field];
            if (v.isUndefined())
                return u"-"_s;
            return v.isBool() ? (v.toBool() ? u"true"_s : u"false"_s) : v.toString();
        };
        QCOMPARE(shown(u"before"), before);
        QCOMPARE(shown(u"after"), after);
        // Only what changed is in the diff.
        QVERIFY(!e[u"diff"_s][u"after"_s].toObject().contains(u"color"_s) || action == u"client.created"_s);
    }

    // The scheduler's work is the system's, a client's own login is "client_user", and each paid
    // X request is a cost of its own.
    void actorsOtherThanStaff()
    {
        const QString client = m_server->addClient(u"Kumo"_s);
        const QString x = m_server->asOwner("POST", u"/api/clients/%1/accounts/dev"_s.arg(client),
                                            QJsonObject{{u"platform"_s, u"x"_s}, {u"handle"_s, u"kumo"_s}})
                              .json()[u"id"_s]
                              .toString();
        // Ends with the new person signing in, which is why the newest entry is then a sign-in by
        // "client_user" and not the owner's invitation.
        m_clientLogin = m_server->addClientLogin(client, u"chef@kumo.example"_s);
        QVERIFY(!m_clientLogin.accessToken.isEmpty());
        QCOMPARE(newest(*m_server)[u"actor"_s].toString(), u"client_user"_s);
        QCOMPARE(newest(*m_server)[u"action"_s].toString(), u"auth.signed_in"_s);

        // The caption and the one thread part are posted as separate X requests, so this single
        // post leads to the two cost entries checked below.
        const HttpResult created = m_server->as(
            m_clientLogin, "POST", u"/api/posts"_s,
            QJsonObject{{u"client_id"_s, client},
                        {u"caption"_s, u"Ramen night"_s},
                        {u"action"_s, u"publish_now"_s},
                        {u"targets"_s, QJsonArray{QJsonObject{{u"account_id"_s, x},
                                                              {u"options"_s, QJsonObject{{u"thread"_s, QJsonArray{u"See https://kumo.example"_s}}}}}}}});
        QCOMPARE(created.status, 201);
        // Found by its action, so the check does not depend on the creation still being the newest
        // entry.
        const auto createdEntry = itemsOf(m_server->asOwner("GET", u"/api/activity?action=post.created&limit=1"_s));
        QCOMPARE(createdEntry.value(0)[u"actor"_s].toString(), u"client_user"_s);

        // The server's clock stands still until the test moves it. The wait that follows is in
        // real time: the request is repeated for up to five seconds until the outcome has been
        // logged.
        m_server->clock.advance(std::chrono::seconds(2));
        QTRY_COMPARE_WITH_TIMEOUT(
            itemsOf(m_server->asOwner("GET", u"/api/activity?action=publish.succeeded&client_id="_s + client)).size(), 1,
            5000);
        const QList<QJsonObject> system = itemsOf(m_server->asOwner("GET", u"/api/activity?actor=system&client_id="_s + client));
        QStringList actions;
        for (const QJsonObject &e : system) {
            actions.append(e[u"action"_s].toString());
            QCOMPARE(e[u"source_device"_s].toString(), QString());
        }
        // Newest first: the two X requests (caption, then the thread part with a link), the outcome, the start.
        QCOMPARE(actions, (QStringList{u"cost.incurred"_s, u"cost.incurred"_s, u"publish.succeeded"_s, u"publish.started"_s}));
        // Index 0 is the newest entry, so it belongs to the thread part, which was posted last.
        // With its link it costs $0.200, while the plain caption at index 1 costs $0.015.
        QVERIFY(system[0][u"summary"_s].toString().contains(u"$0.200"_s));
        QVERIFY(system[1][u"summary"_s].toString().contains(u"$0.015"_s));
        QCOMPARE(system[2][u"diff"_s][u"after"_s][u"status"_s].toString(), u"published"_s);
    }

    // A client's own login sees its client's entries only, whatever it asks for.
    void clientLoginSeesOwnClient()
    {
        const QList<QJsonObject> own = itemsOf(m_server->as(m_clientLogin, "GET", u"/api/activity?limit=200"_s));
        QVERIFY(!own.isEmpty());
        // The first entry's client serves as the reference, so the loop shows that all entries
        // belong to one and the same client. The list was checked for being non-empty first,
        // otherwise there would be no reference.
        const QString client = own.first()[u"client_id"_s].toString();
        for (const QJsonObject &e : own)
            QCOMPARE(e[u"client_id"_s].toString(), client);
        // Naming another client in the filter does not widen the view: the two conditions together
        // leave nothing.
        QVERIFY(itemsOf(m_server->as(m_clientLogin, "GET", u"/api/activity?client_id="_s + m_other)).isEmpty());
        QCOMPARE(m_server->as(m_clientLogin, "POST", u"/api/activity/verify"_s, QJsonObject()).status, 403);
    }

    void filters_data()
    {
        // The rows look for entries that earlier tests left on the shared server. Where nothing
        // may be found, "none" merely fills the column, as there is no entry to compare it with.
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("actions"); // every entry's action starts with one of these
        QTest::addColumn<bool>("someFound");

        QTest::newRow("family") << u"action=post.*"_s << QStringList{u"post."_s} << true;
        QTest::newRow("two families") << u"action=client.*&action=account.*"_s
                                      << QStringList{u"client."_s, u"account."_s} << true;
        QTest::newRow("exact action") << u"action=post.deleted"_s << QStringList{u"post.deleted"_s} << true;
        // The part before the dot has to match as a whole word: "pos.*" must not find
        // "post.created", although "post" begins with "pos".
        QTest::newRow("family prefix is not a wildcard in the name")
            << u"action=pos.*"_s << QStringList{u"none"_s} << false;
        // %20 is a space, so the term arrives as "rye" with a space on each side. The caption
        // reads "Fresh rye, today", with a comma after the word, so the row expects the outer
        // spaces to be disregarded.
        QTest::newRow("search") << u"q=%20rye%20"_s << QStringList{u"post."_s} << true;
        // %25 decodes to a percent sign, which in an SQL LIKE pattern would match any text.
        // Finding nothing shows that it was searched for as a plain character.
        QTest::newRow("search wildcard taken literally") << u"q=%25"_s << QStringList{u"none"_s} << false;
        QTest::newRow("me") << u"actor=operator&action=auth.*"_s << QStringList{u"auth."_s} << true;
    }

    void filters()
    {
        QFETCH(QString, query);
        QFETCH(QStringList, actions);
        QFETCH(bool, someFound);
        const QList<QJsonObject> items = itemsOf(m_server->asOwner("GET", u"/api/activity?limit=200&"_s + query));
        // Without this check a filter that wrongly finds nothing would pass, since the loop below
        // would have no entry to look at.
        QCOMPARE(!items.isEmpty(), someFound);
        for (const QJsonObject &e : items) {
            const QString action = e[u"action"_s].toString();
            QVERIFY2(std::any_of(actions.begin(), actions.end(), [&](const QString &a) { return action.startsWith(a); }),
                     qPrintable(action));
            // The query says "operator", but the entries found carry the owner's own actor value,
            // so that is what they are compared with.
            if (query.contains(u"operator"_s))
                QCOMPARE(e[u"actor"_s].toString(), m_ownerActor);
            if (query.startsWith(u"q="_s))
                QVERIFY(e[u"summary"_s].toString().contains(u"rye"_s));
        }
    }

    // Pages are cut by id: entries written between two pages neither repeat nor push older ones off.
    void pagingWhileEntriesArrive()
    {
        // Makes sure that the log spans several pages of seven.
        for (int i = 0; i < 12; ++i)
            m_server->addClient(u"Paging %1"_s.arg(i));
        QList<qint64> seen;
        const qint64 top = newest(*m_server)[u"id"_s].toInteger();
        QString cursor;
        // The bound ends the test if the server never stops handing out a next page. Normally the
        // loop leaves at the null cursor.
        for (int page = 0; page < 100; ++page) {
            const HttpResult r = m_server->asOwner(
                "GET", u"/api/activity?limit=7"_s + (cursor.isEmpty() ? QString() : u"&before_id="_s + cursor));
            for (const QJsonObject &e : itemsOf(r))
                seen.append(e[u"id"_s].toInteger());
            // Suppose the newest id is 40: page one holds 40 to 34, then this client becomes 41.
            // Cutting by id, page two starts at 33. Skipping the first seven rows instead would
            // start at 34 and show that entry twice.
            m_server->addClient(u"Meanwhile %1"_s.arg(page)); // arrives above the pages already read
            const QJsonValue next = r.json()[u"next_before_id"_s];
            if (next.isNull())
                break;
            cursor = QString::number(next.toInteger());
        }
        // Ids run from 1 without gaps, so the newest id at the start is also the number of entries
        // to be seen. The loop then checks that they came in strictly falling order, which rules
        // out repeats and holes together.
        QCOMPARE(seen.size(), top);
        for (int i = 0; i < seen.size(); ++i)
            QCOMPARE(seen[i], top - i);
        QCOMPARE(m_server->asOwner("GET", u"/api/activity?before_id=x"_s).status, 400);
    }

    // Each new entry is announced to whoever may read it: a client's login hears of its own client's
    // entries, and neither of another client's nor of the workspace's own (a sign-in).
    void liveEventPerEntry()
    {
        const QString own = m_server->addClient(u"Own"_s);
        const ServerTokens login = m_server->addClientLogin(own, u"live@own.example"_s);
        // Both readers are open before the changes below, and their constructor returns once the
        // stream has been answered, so the events of those changes are not missed.
        EventReader events(m_server->url(u"/api/events"_s), m_server->owner.accessToken);
        EventReader clientEvents(m_server->url(u"/api/events"_s), login.accessToken);
        const QString id = m_server->addClient(u"Live"_s);
        const auto e = events.waitFor(u"activity.new"_s, [&](const QJsonObject &d) { return d[u"client_id"_s] == id; });
        QVERIFY(e);
        QCOMPARE(e->value(u"id"_s).toInteger(), newest(*m_server)[u"id"_s].toInteger());

        (void)m_server->signIn();
        // A sign-in belongs to no client, so its event is recognised by an empty client_id.
        QVERIFY(events.waitFor(u"activity.new"_s,
                               [](const QJsonObject &d) { return d[u"client_id"_s].toString().isEmpty(); }));
        QCOMPARE(m_server->asOwner("PATCH", u"/api/clients/"_s + own, QJsonObject{{u"name"_s, u"Own, renamed"_s}}).status, 200);
        // Also marks the point up to which the client's stream has been read. The events for
        // "Live" and for the sign-in were caused earlier and, arriving in order, would already be
        // in the list, so the loop below can look for them without waiting.
        QVERIFY(clientEvents.waitFor(u"activity.new"_s, [&](const QJsonObject &d) { return d[u"client_id"_s] == own; }));
        for (const EventReader::Event &event : clientEvents.events()) {
            if (event.type == u"activity.new")
                QCOMPARE(event.data[u"client_id"_s].toString(), own);
        }
    }

    // Someone with the database file changes the log; the check finds where and names how.
    void tamperingFound_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<qint64>("firstBad");
        QTest::addColumn<QString>("kind");

        // The second column is the id the check must name, which is not always the entry that was
        // touched. Entries are numbered 1 to 7 as smallLog() leaves them.
        QTest::newRow("summary edited") << u"edit"_s << qint64(4) << u"edited"_s;
        QTest::newRow("entry removed") << u"remove"_s << qint64(4) << u"removed"_s;
        // No later entry refers to number 7, so the six that remain still form an unbroken chain.
        // Finding this takes more than following the links from entry to entry.
        QTest::newRow("newest entry removed") << u"remove newest"_s << qint64(7) << u"removed"_s;
        // Entry 4 fits its own new hash, but entry 5 still holds the old hash of entry 4 as its
        // prev_hash. The break therefore shows at 5.
        QTest::newRow("entry rewritten with a fresh hash") << u"rehash"_s << qint64(5) << u"broken_link"_s;
        QTest::newRow("archived entry edited") << u"archive edit"_s << qint64(2) << u"edited"_s;
    }

    void tamperingFound()
    {
        QFETCH(QString, how);
        QFETCH(qint64, firstBad);
        QFETCH(QString, kind);

        const auto s = smallLog(); // entries 1 (sign-in) to 7
        QVERIFY(s);
        // The untouched log must pass first, otherwise the failure found later could not be put
        // down to the tampering.
        QCOMPARE(verify(*s)[u"ok"_s].toBool(), true);
        QCOMPARE(verify(*s)[u"checked"_s].toInteger(), 7);

        if (how == u"edit"_s) {
            QVERIFY(s->writeDatabase(u"UPDATE activity SET summary = 'Added nothing' WHERE id = 4"_s));
        } else if (how == u"remove"_s) {
            QVERIFY(s->writeDatabase(u"DELETE FROM activity WHERE id = 4"_s));
        } else if (how == u"remove newest"_s) {
            QVERIFY(s->writeDatabase(u"DELETE FROM activity WHERE id = 7"_s));
        } else if (how == u"rehash"_s) {
            // The forger knows the hashing and rewrites entry 4 consistently; entry 5 no longer follows.
            QVariantList content;
            QString prevHash;
            {
                // The query and the connection live in their own block because Qt wants them gone
                // before removeDatabase is called for that name.
                QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"forger"_s);
                db.setDatabaseName(s->databasePath());
                QVERIFY(db.open());
                QSqlQuery q(db);
                QVERIFY(q.exec(u"SELECT id, ts, actor, actor_name, action, summary, client_id, source_device, "
                               "source_platform, diff, prev_hash FROM activity WHERE id = 4"_s));
                QVERIFY(q.next());
                // Columns 0 to 9, from id to diff, are the hashed content in the order
                // activityEntryHash is given them. Column 10 is the link to entry 3 and is passed
                // separately.
                for (int i = 0; i < 10; ++i)
                    content << q.value(i);
                prevHash = q.value(10).toString();
            }
            QSqlDatabase::removeDatabase(u"forger"_s);
            // Index 5 is the summary in the SELECT above. It is replaced before hashing, so the
            // stored text and the stored hash agree.
            content[5] = u"Added nothing"_s;
            QVERIFY(s->writeDatabase(u"UPDATE activity SET summary = ?, hash = ? WHERE id = 4"_s,
                                     {content[5], server::activityEntryHash(content, prevHash)}));
        } else {
            // Forty days make the first seven entries older than the thirty that are kept. The new
            // sign-in becomes entry 8 and supplies the tokens for the calls that follow, and the
            // client added next becomes entry 9.
            s->clock.advance(std::chrono::hours(24 * 40));
            s->owner = s->signIn();
            QVERIFY(s->writeDatabase(u"INSERT INTO workspace (key, value) VALUES ('retention_days', '30')"_s));
            s->addClient(u"After the move"_s);
            QCOMPARE(s->server->activity().applyRetention(), 7); // the entries older than 30 days
            QCOMPARE(verify(*s)[u"ok"_s].toBool(), true); // archive and live table are one chain
            // Seven archived entries plus the two live ones, 8 and 9. Moving them adds no entry of
            // its own.
            QCOMPARE(verify(*s)[u"checked"_s].toInteger(), 9);
            QVERIFY(s->writeDatabase(u"UPDATE activity_archive SET actor = 'system' WHERE id = 2"_s));
        }
        const QJsonObject v = verify(*s);
        QCOMPARE(v[u"ok"_s].toBool(), false);
        QCOMPARE(v[u"first_bad_id"_s].toInteger(), firstBad);
        QCOMPARE(v[u"problem_kind"_s].toString(), kind);
        // The readable message has to name the same entry as first_bad_id.
        QVERIFY(v[u"problem"_s].toString().contains(QString::number(firstBad)));
    }

    void csvCells_data()
    {
        QTest::addColumn<QString>("cell");
        QTest::addColumn<QString>("read");
        QTest::newRow("plain") << u"Posted to X"_s << u"Posted to X"_s;
        QTest::newRow("commas and quotes") << u"Wrote \u201cA\u201d, \"B\", C"_s << u"Wrote \u201cA\u201d, \"B\", C"_s;
        QTest::newRow("line breaks") << u"one\r\ntwo\nthree"_s << u"one\r\ntwo\nthree"_s;
        // Texts that begin with =, +, -, @ or a tab could be run as formulas by a spreadsheet. An
        // apostrophe in front makes them plain text, and the rest of the cell stays as it was.
        QTest::newRow("formula") << u"=HYPERLINK(\"http://x\")"_s << u"'=HYPERLINK(\"http://x\")"_s;
        QTest::newRow("plus") << u"+1"_s << u"'+1"_s;
        QTest::newRow("minus") << u"-2+3"_s << u"'-2+3"_s;
        QTest::newRow("at") << u"@SUM(A1)"_s << u"'@SUM(A1)"_s;
        QTest::newRow("tab") << u"\t=1"_s << u"'\t=1"_s;
        QTest::newRow("empty") << QString() << QString();
    }

    // Each cell comes back from a CSV reader as written, except that a formula cannot run.
    void csvCells()
    {
        QFETCH(QString, cell);
        QFETCH(QString, read);
        // The cell under test sits between two others and is followed by a second row, so a quote
        // or line break that escapes its cell would shift the neighbours and fail the comparison.
        const QList<QStringList> rows =
            readCsv(QString::fromUtf8(server::csvTable({{u"a"_s, cell, u"z"_s}, {u"next"_s, u"row"_s, u""_s}})));
        QCOMPARE(rows, (QList<QStringList>{{u"a"_s, read, u"z"_s}, {u"next"_s, u"row"_s, u""_s}}));
    }

    void workLogReports()
    {
        // Enough entries to fill more than one page of the PDF checked further down.
        for (int i = 0; i < 60; ++i)
            m_server->addClient(u"Report %1"_s.arg(i));
        m_server->addClient(u"Bob's \"Best\", Bakery"_s);
        // Added last, so its entry is the newest and becomes the last row of the CSV, which runs
        // from old to new, unlike the activity list.
        const QString formula = m_server->addClient(u"=SUM(A1:A9)"_s);
        const QString summary = newest(*m_server)[u"summary"_s].toString();

        const HttpResult csv = m_server->asOwner("GET", u"/api/reports/activity.csv"_s);
        QCOMPARE(csv.status, 200);
        const QList<QStringList> rows = readCsv(QString::fromUtf8(csv.body));
        QCOMPARE(rows.first(), (QStringList{u"Time"_s, u"Client"_s, u"Who"_s, u"Device"_s, u"Platform"_s,
                                            u"Action"_s, u"Summary"_s}));
        // The summary is unchanged because it starts with "Added the client", whereas the client
        // cell starts with the = of the name and gets the apostrophe.
        QCOMPARE(rows.last()[6], summary);
        QCOMPARE(rows.last()[1], u"'=SUM(A1:A9)"_s);
        QVERIFY(std::any_of(rows.begin(), rows.end(), [](const QStringList &row) {
            return row[6] == u"Added the client Bob's \"Best\", Bakery"_s;
        }));

        // One client's log holds that client's entries only.
        const QList<QStringList> one =
            readCsv(QString::fromUtf8(m_server->asOwner("GET", u"/api/reports/activity.csv?client_id="_s + formula).body));
        // The header and the one entry for creating this client.
        QCOMPARE(one.size(), 2);

        const HttpResult pdf = m_server->asOwner("GET", u"/api/reports/activity.pdf"_s);
        QCOMPARE(pdf.status, 200);
        QVERIFY(pdf.body.startsWith("%PDF-"));
        QVERIFY(pdf.body.trimmed().endsWith("%%EOF"));
        // Over sixty entries at about forty-five a page: the table goes on to a second page.
        static const QRegularExpression count(u"/Count (\\d+)"_s);
        // Latin-1 maps each byte to one character, so the binary parts of the PDF cannot disturb
        // the search. /Count in the page tree gives the number of pages.
        const auto m = count.match(QString::fromLatin1(pdf.body));
        QVERIFY(m.hasMatch());
        QVERIFY2(m.captured(1).toInt() >= 2, qPrintable(m.captured(1) + u" pages for "_s + QString::number(rows.size())));
        // A PDF reader opens it: its first page renders, and holds the title and the entries.
        QTemporaryDir dir;
        QFile file(dir.filePath(u"log.pdf"_s));
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(pdf.body) == pdf.body.size());
        // Closing writes out what is still buffered, so the two tools started below read the whole
        // file.
        file.close();
        // With -singlefile the picture is named first.png without a page number, which the size
        // check below relies on. The Poppler tools must be installed: when the program cannot be
        // started, execute() returns a negative number and the comparison fails.
        QCOMPARE(QProcess::execute(u"pdftoppm"_s, {u"-png"_s, u"-r"_s, u"40"_s, u"-singlefile"_s, u"-f"_s, u"1"_s,
                                                  file.fileName(), dir.filePath(u"first"_s)}),
                 0);
        QVERIFY(QFileInfo(dir.filePath(u"first.png"_s)).size() > 1000);
        QProcess text;
        // The final "-" sends the text to standard output instead of a file.
        text.start(u"pdftotext"_s, {u"-f"_s, u"1"_s, u"-l"_s, u"1"_s, file.fileName(), u"-"_s});
        QVERIFY(text.waitForFinished(30000));
        const QString firstPage = QString::fromUtf8(text.readAllStandardOutput());
        for (const QString &shown : {u"Work log"_s, u"Workspace: "_s, u"Period: "_s, u"Summary"_s, u"Added the client"_s})
            QVERIFY2(firstPage.contains(shown), qPrintable(shown));

        // January 2024 to March 2025 is fourteen months, over the limit of one year.
        const HttpResult tooLong = m_server->asOwner(
            "GET", u"/api/reports/activity.pdf?from=2024-01-01T00:00:00Z&to=2025-03-01T00:00:00Z"_s);
        QCOMPARE(tooLong.status, 400);
        QCOMPARE(tooLong.json()[u"error"_s][u"message"_s].toString(), u"Choose a period of at most one year."_s);
    }

    // The demo's past: a few hundred chained entries of every family, and two weeks of presence on two
    // devices.
    void demoHistory()
    {
        server::ServerOptions options;
        options.demo = true;
        LocalServer s(options);
        QVERIFY(s.startWithOwner());
        const QJsonObject check = verify(s);
        QVERIFY(check[u"ok"_s].toBool());
        QVERIFY2(check[u"checked"_s].toInteger() > 200, qPrintable(QString::number(check[u"checked"_s].toInteger())));
        QSet<QString> families;
        QSet<QString> actors;
        QString cursor;
        // An empty cursor means both "first page" and "no more pages", which is why the condition
        // is tested after the request and not before it.
        do {
            const HttpResult r = s.asOwner("GET", u"/api/activity?limit=200"_s + (cursor.isEmpty() ? QString() : u"&before_id="_s + cursor));
            for (const QJsonObject &e : itemsOf(r)) {
                // Takes the part before the first dot: "post.updated" counts as "post".
                families.insert(e[u"action"_s].toString().section(u'.', 0, 0));
                actors.insert(e[u"actor"_s].toString());
            }
            cursor = r.json()[u"next_before_id"_s].isNull() ? QString() : QString::number(r.json()[u"next_before_id"_s].toInteger());
        } while (!cursor.isEmpty());
        for (const char16_t *family : {u"post", u"publish", u"cost", u"approval", u"auth", u"account"})
            QVERIFY2(families.contains(QString::fromUtf16(family)), qPrintable(QString::fromUtf16(family)));
        QVERIFY(actors.contains(u"system"_s) && actors.contains(u"client_link"_s));
        QVERIFY(itemsOf(s.asOwner("GET", u"/api/activity?action=account.reconnect_needed"_s)).size() >= 1);

        // The day comes from the server's own clock, not the computer's. Going back 13 days and
        // counting today gives the 14 days expected below.
        const QDate today = s.clock.now().date();
        const QJsonArray days = jsonList(s.asOwner("GET", u"/api/presence/days?from=%1&to=%2"_s.arg(
                                                              today.addDays(-13).toString(Qt::ISODate), today.toString(Qt::ISODate))));
        QCOMPARE(days.size(), 14);
        QSet<QString> devices;
        qint64 active = 0;
        for (const QJsonValue &d : days) {
            active += d[u"active_seconds"_s].toInteger();
            for (const QJsonValue &session : d[u"sessions"_s].toArray())
                devices.insert(session[u"device"_s].toString());
        }
        QCOMPARE(devices, (QSet<QString>{u"Studio PC"_s, u"Laptop"_s}));
        // More than 20 hours, or 72,000 seconds, summed over the two weeks.
        QVERIFY(active > 20 * 3600);
    }

    // A filtered page over a large log is answered from the indexes, not by reading the whole table.
    void largeLogAnswersFast()
    {
        const auto s = smallLog();
        QVERIFY(s);
        // Writes ids 100 to 100099, which is 100,000 rows, clear of the ids 1 to 7 already used.
        // The hashes are left empty, so this log is good for reading and filtering but not for
        // checking the chain.
        QVERIFY(s->writeDatabase(
            u"WITH RECURSIVE n(i) AS (SELECT 100 UNION ALL SELECT i + 1 FROM n WHERE i < 100099) "
            "INSERT INTO activity (id, ts, actor, actor_name, action, summary, client_id, source_device, "
            "source_platform, diff, prev_hash, hash) SELECT i, i * 1000, CASE i % 3 WHEN 0 THEN 'system' ELSE 'u1' END, "
            "'', CASE i % 4 WHEN 0 THEN 'post.updated' WHEN 1 THEN 'publish.succeeded' WHEN 2 THEN 'auth.signed_in' "
            "ELSE 'cost.incurred' END, 'Entry ' || i, 'c' || (i % 20), '', '', NULL, '', '' FROM n"_s));
        // Each query has well over 50 matches. For c8, i % 20 is 8, so i % 4 is 0 and all its rows
        // are "post.updated". System entries with "publish.succeeded" are those where i % 12 is 9,
        // about 5,000 of them below 60000.
        const QStringList queries{u"limit=50"_s, u"client_id=c8&action=post.*&limit=50"_s,
                                  u"actor=system&action=publish.*&limit=50&before_id=60000"_s,
                                  u"client_id=c3&q=Entry%209&limit=50"_s};
        for (const QString &query : queries) {
            QElapsedTimer t;
            t.start();
            const HttpResult r = s->asOwner("GET", u"/api/activity?"_s + query);
            const qint64 ms = t.elapsed();
            QCOMPARE(r.status, 200);
            // A full page shows that the filter really matched, so a fast but empty answer does
            // not pass.
            QCOMPARE(itemsOf(r).size(), 50);
            qInfo("100,000 entries, %s: %lld ms", qPrintable(query), ms);
            // The limit covers the whole HTTP round trip and not just the database query.
            QVERIFY2(ms < 1000, qPrintable(query));
        }
    }
};

QTEST_MAIN(TestServerActivity)
#include "tst_server_activity.moc"
