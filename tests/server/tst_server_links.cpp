// Share links of the stand-in server over HTTP: their life (create, list, page, revoke, expiry), the
// connect and approval pages with their form tokens and escaping, a decision reaching the post, and
// no link, invitation, token or password kept or logged in the clear.
#include "local_server.h"

#include "data/models.h"

#include <QFile>
#include <QRegularExpression>
#include <QtTest>

using namespace Qt::StringLiterals;
using namespace corvanel;
using namespace corvanel::test;

class TestServerLinks : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<LocalServer> m_server;
    // The client whose links are tested. m_other exists to show what must not leak: its list of
    // links stays empty, and its post can be neither seen nor decided through this client's link.
    QString m_client;
    QString m_other;
    QString m_post;
    QString m_otherPost;
    // The key under which the approval page is expected to show the uploaded picture: the
    // thumbnail's if there is one, else the picture's own.
    QString m_mediaKey;
    QStringList m_secrets; // every token the tests saw, none of which may be stored or logged
    QStringList m_log;

    // A new link of that kind for the client; its whole creation answer.
    QJsonObject newLink(const QString &family, const QString &client, int days = 7)
    {
        // The label contains angle brackets on purpose, to see that it is stored and returned
        // unchanged.
        const HttpResult r =
            m_server->asOwner("POST", u"/api/clients/%1/%2"_s.arg(client, family),
                              QJsonObject{{u"label"_s, u"For <Bloom>"_s}, {u"days"_s, days}});
        const QJsonObject link = r.json();
        // The token is the last part of the address: "/links/approval/abc" gives "abc". It has to
        // be picked up here, because the list of links does not show the address again.
        m_secrets.append(QUrl(link.value(u"url"_s).toString()).path().section(u'/', -1));
        return link;
    }
    HttpResult page(const QJsonObject &link) const
    {
        // Sent without any login, as a client would open it: the address alone gives access.
        return httpRequest("GET", link.value(u"url"_s).toString());
    }
    HttpResult post(const QJsonObject &link, const QByteArray &body) const
    {
        return httpRequest("POST", link.value(u"url"_s).toString(), body, {}, formHeaders);
    }
    QStringList listedIds(const QString &family, const QString &client) const
    {
        QStringList ids;
        const QJsonArray list =
            jsonList(m_server->asOwner("GET", u"/api/clients/%1/%2"_s.arg(client, family)));
        for (const QJsonValue &v : list) {
            // A listed link must not carry its address. This sentence is returned in place of the
            // ids, so in linkLife both the check that the id is listed and the check that the
            // other client's list is empty fail, with the reason in the list.
            if (v.toObject().contains(u"url"_s))
                return {u"a listed link shows its address"_s};
            ids.append(v.toObject().value(u"id"_s).toString());
        }
        return ids;
    }
    QString scheduledPost(const QString &client, const QString &account, const QString &caption,
                          const QJsonArray &media = {})
    {
        // Scheduled two days ahead of the server's own clock, so the post counts as upcoming
        // throughout the tests. If the server refuses the post, the id returned is empty, which
        // initTestCase checks for.
        const QJsonObject body{{u"client_id"_s, client},
                               {u"caption"_s, caption},
                               {u"targets"_s, QJsonArray{QJsonObject{{u"account_id"_s, account},
                                                                     {u"options"_s, QJsonObject()}}}},
                               {u"media"_s, media},
                               {u"scheduled_at"_s, Timestamp(m_server->clock.now().addDays(2)).toIso()},
                               {u"timezone"_s, u"Europe/London"_s},
                               {u"action"_s, u"schedule"_s}};
        return m_server->asOwner("POST", u"/api/posts"_s, body).json().value(u"id"_s).toString();
    }
    QString addAccount(const QString &client, const QString &handle)
    {
        return m_server
            ->asOwner("POST", u"/api/clients/%1/accounts/dev"_s.arg(client),
                      QJsonObject{{u"platform"_s, u"instagram"_s}, {u"handle"_s, handle}})
            .json()
            .value(u"id"_s)
            .toString();
    }
    // Read as the owner and not from the page, so the tests see what a decision really stored.
    Post fetch(const QString &id) const
    {
        return Post::fromJson(m_server->asOwner("GET", u"/api/posts/"_s + id).json());
    }

    // Qt takes a plain function as its message handler and passes it no object, so the handler
    // finds the test through this pointer.
    static TestServerLinks *s_current;
    static void collect(QtMsgType, const QMessageLogContext &, const QString &message)
    {
        s_current->m_log.append(message);
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Set before the handler is installed, because the first message may arrive at once and
        // the handler uses the pointer without checking it.
        s_current = this;
        // Switches on the server's line per request. Without it the log would hold no addresses,
        // and the last test could not show that tokens are left out of them.
        QLoggingCategory::setFilterRules(u"corvanel.server.requests=true"_s);
        // Installed before the server is made, so that what it logs while starting is caught too.
        // From here on messages go to m_log and are not printed.
        qInstallMessageHandler(collect);
        m_server = std::make_unique<LocalServer>();
        QVERIFY(m_server->startWithOwner());
        // The name holds characters that mean something in HTML, so each page that shows it also
        // tests its escaping.
        m_client = m_server->addClient(u"Bloom <Bakery>"_s, u"Europe/London"_s);
        m_other = m_server->addClient(u"Harbour Cafe"_s);
        const QJsonObject media =
            m_server->upload(m_client, u"buns.png"_s, testPicture("PNG"), "image/png").json();
        m_mediaKey = media.value(u"thumb_key"_s).toString();
        // Falls back to the picture itself when the upload answer names no thumbnail.
        if (m_mediaKey.isEmpty())
            m_mediaKey = media.value(u"storage_key"_s).toString();
        QVERIFY(!m_mediaKey.isEmpty());
        m_post = scheduledPost(m_client, addAccount(m_client, u"bloombakery"_s), u"Buns & <b>bread</b>"_s,
                               QJsonArray{QJsonObject{{u"media_id"_s, media.value(u"id"_s)}}});
        m_otherPost = scheduledPost(m_other, addAccount(m_other, u"harbour"_s), u"Harbour secret"_s);
        QVERIFY(!m_post.isEmpty() && !m_otherPost.isEmpty());
    }

    // Puts Qt's own handler back before this object goes away, since a later message would
    // otherwise be written through a dangling pointer.
    void cleanupTestCase() { qInstallMessageHandler(nullptr); }

    void linkLife_data()
    {
        QTest::addColumn<QString>("family");
        QTest::newRow("connect") << u"connect-links"_s;
        QTest::newRow("approval") << u"approval-links"_s;
    }
    void linkLife()
    {
        QFETCH(QString, family);
        const QJsonObject link = newLink(family, m_client);
        const QString url = link.value(u"url"_s).toString();
        QVERIFY2(url.section(u'/', -1).size() >= 43, qPrintable(url));
        QCOMPARE(link.value(u"label"_s).toString(), u"For <Bloom>"_s);
        const HttpResult opened = page(link);
        QCOMPARE(opened.status, 200);
        // Both halves are needed: the first shows that the name is on the page, the second that it
        // does not also appear unescaped somewhere else.
        QVERIFY(opened.body.contains("Bloom &lt;Bakery&gt;"));
        QVERIFY(!opened.body.contains("Bloom <Bakery>"));
        QVERIFY(listedIds(family, m_client).contains(link.value(u"id"_s).toString()));
        QVERIFY(listedIds(family, m_other).isEmpty());

        // A link of the other kind is not revoked through this kind's address.
        const QString otherFamily = family == u"connect-links"_s ? u"approval-links"_s : u"connect-links"_s;
        QCOMPARE(m_server->asOwner("DELETE", u"/api/%1/%2"_s.arg(otherFamily, link.value(u"id"_s).toString()))
                     .status,
                 404);
        QCOMPARE(
            m_server->asOwner("DELETE", u"/api/%1/%2"_s.arg(family, link.value(u"id"_s).toString())).status,
            200);
        // A revoked link answers 410, "gone", while one that never existed answers 404 at the end
        // of this test, so the server still recognises a link after it is revoked.
        QCOMPARE(page(link).status, 410);
        QVERIFY(!listedIds(family, m_client).contains(link.value(u"id"_s).toString()));

        const QJsonObject shortLived = newLink(family, m_client, 1);
        QCOMPARE(page(shortLived).status, 200);
        // Exactly the life of a one-day link, so this also settles the edge: at the very moment it
        // ends, the link no longer opens.
        m_server->clock.advance(std::chrono::hours(24));
        const HttpResult expired = page(shortLived);
        QCOMPARE(expired.status, 410);
        QVERIFY(expired.body.contains("expired"));
        // Puts the clock back for the tests that follow. This test runs once for each of two
        // kinds, and two days gained would bring the posts to their scheduled time.
        m_server->clock.advance(-std::chrono::hours(24));

        QString unknown = url;
        // Swaps the last four characters for others, which keeps the length and form of a real
        // token, so the 404 comes from looking it up and not from its shape.
        unknown.chop(4);
        QCOMPARE(httpRequest("GET", unknown + u"AAAA"_s).status, 404);
    }

    void creationChecks_data()
    {
        QTest::addColumn<QJsonObject>("body");
        QTest::addColumn<int>("status");
        // The number of days is required and the label is not, as the last row shows. Both 0 and
        // 366 lie outside the range allowed.
        QTest::newRow("no days") << QJsonObject{{u"label"_s, u"x"_s}} << 400;
        QTest::newRow("zero days") << QJsonObject{{u"days"_s, 0}} << 400;
        QTest::newRow("too long") << QJsonObject{{u"days"_s, 366}} << 400;
        QTest::newRow("no label") << QJsonObject{{u"days"_s, 14}} << 201;
    }
    void creationChecks()
    {
        QFETCH(QJsonObject, body);
        QFETCH(int, status);
        const HttpResult r =
            m_server->asOwner("POST", u"/api/clients/%1/approval-links"_s.arg(m_client), body);
        QCOMPARE(r.status, status);
        // These links are not made through newLink, so their tokens are added to the search list
        // here.
        if (status == 201)
            m_secrets.append(r.json().value(u"url"_s).toString().section(u'/', -1));
        // Asked with each row's body, the good one and the bad ones alike: an unknown client gives
        // 404 even when the days are wrong as well.
        QCOMPARE(m_server->asOwner("POST", u"/api/clients/nobody/approval-links"_s, body).status, 404);
    }

    void connectPageLeadsToSignIn()
    {
        const QJsonObject link = newLink(u"connect-links"_s, m_client);
        const HttpResult opened = page(link);
        QVERIFY(opened.body.contains("Connect Instagram"));
        QVERIFY(opened.body.contains("Connect X"));
        // The page carries this token in its form, and a post has to send it back. That shows the
        // form came from the page and not from some other site.
        const QString token = formTokenOf(opened);
        QVERIFY(!token.isEmpty());

        QCOMPARE(post(link, formBody({{u"platform"_s, u"x"_s}})).status, 403);
        // Changes the first character to one that surely differs: "0ab" becomes "1ab" and "7ab"
        // becomes "0ab". The length stays right, so the value itself has to be compared.
        QCOMPARE(post(link, formBody({{u"platform"_s, u"x"_s},
                                      {u"form_token"_s,
                                       (token.startsWith(u'0') ? u"1"_s : u"0"_s) + token.mid(1)}}))
                     .status,
                 403);
        const HttpResult next = post(link, formBody({{u"platform"_s, u"x"_s}, {u"form_token"_s, token}}));
        // With 303 the browser follows with a GET, so reloading the next page does not send the
        // form again.
        QCOMPARE(next.status, 303);
        QByteArray location;
        for (const auto &[name, value] : next.headers) {
            if (name.compare("location", Qt::CaseInsensitive) == 0)
                location = value;
        }
        QVERIFY2(location.startsWith("/connect/"), location.constData());
        // "/connect/" is nine characters long, so the rest is the token of the sign-in step. It is
        // a second secret besides the link's own and is searched for as well.
        m_secrets.append(QString::fromLatin1(location.mid(9)));
        const HttpResult signIn = m_server->call("GET", QString::fromLatin1(location));
        QCOMPARE(signIn.status, 200);
        QVERIFY(signIn.body.contains("Sign in to X"));
        QVERIFY(signIn.body.contains("Bloom &lt;Bakery&gt;"));
    }

    void approvalPageShowsUpcomingPostsOfItsClient()
    {
        const HttpResult opened = page(newLink(u"approval-links"_s, m_client));
        QCOMPARE(opened.status, 200);
        // The caption was given with real tags in it and must be shown as text, not as bold type.
        QVERIFY(opened.body.contains("Buns &amp; &lt;b&gt;bread&lt;/b&gt;"));
        QVERIFY(opened.body.contains("/media/" + m_mediaKey.toUtf8()));
        QVERIFY(opened.body.contains("@bloombakery on Instagram"));
        QVERIFY(opened.body.contains("Approve"));
        QVERIFY(opened.body.contains("Request changes"));
        // The other client's name and its caption both begin with this word, so one check covers
        // both.
        QVERIFY(!opened.body.contains("Harbour"));
    }

    void approvalDecision_data()
    {
        QTest::addColumn<QString>("decision");
        QTest::addColumn<QString>("comment");
        QTest::addColumn<bool>("withToken");
        QTest::addColumn<bool>("otherClientsPost");
        QTest::addColumn<int>("status");
        QTest::newRow("approve") << u"approved"_s << QString() << true << false << 200;
        QTest::newRow("request changes")
            << u"changes_requested"_s << u"Warmer photo, please"_s << true << false << 200;
        // A request for changes needs a reason, and spaces are not one. An approval goes through
        // with no comment, as the first row shows.
        QTest::newRow("changes without a comment")
            << u"changes_requested"_s << u"  "_s << true << false << 400;
        QTest::newRow("no form token") << u"approved"_s << QString() << false << false << 403;
        // The form token is good here, so the refusal has to come from the post not belonging to
        // the link's client.
        QTest::newRow("another client's post") << u"approved"_s << QString() << true << true << 409;
        QTest::newRow("unknown decision") << u"maybe"_s << QString() << true << false << 400;
        // Besides being too long, each character must be escaped when the page shows the text
        // again, so 2,001 of them come back as 8,004.
        QTest::newRow("comment too long")
            << u"changes_requested"_s << u"<"_s.repeated(2001) << true << false << 400;
    }
    void approvalDecision()
    {
        QFETCH(QString, decision);
        QFETCH(QString, comment);
        QFETCH(bool, withToken);
        QFETCH(bool, otherClientsPost);
        QFETCH(int, status);
        const QString target = otherClientsPost ? m_otherPost : m_post;
        // Read again for each row, because the rows share one post and the accepted decisions
        // before this one have already changed it.
        const Post before = fetch(target);
        EventReader events(m_server->url(u"/api/events"_s), m_server->owner.accessToken);

        // Made for m_client even when the post belongs to the other client, which is the case that
        // row is about.
        const QJsonObject link = newLink(u"approval-links"_s, m_client);
        QList<std::pair<QString, QString>> fields{
            {u"post_id"_s, target}, {u"decision"_s, decision}, {u"comment"_s, comment}};
        if (withToken)
            fields.append({u"form_token"_s, formTokenOf(page(link))});
        const HttpResult answer = post(link, formBody(fields));
        QCOMPARE(answer.status, status);
        if (status == 400) {
            // The refusal is said in the card of that post, and what was written stays for another try.
            const qsizetype card = answer.body.indexOf("id=\"post-" + target.toUtf8() + '"');
            QVERIFY(card >= 0);
            QVERIFY(answer.body.indexOf("class=\"error\"", card) > card);
            // The text is expected trimmed and escaped, so for the row with two spaces this looks
            // for an empty field. All searches start at this post's card, and a text that is not
            // found gives -1, which fails the comparison too.
            QVERIFY(answer.body.indexOf('>' + comment.trimmed().toHtmlEscaped().toUtf8() + "</textarea>", card) >
                    card);
        }

        const Post after = fetch(target);
        if (status != 200) {
            // A refused decision leaves no trace: no new version and no entry among the approvals.
            QCOMPARE(after.version, before.version);
            QCOMPARE(after.approvals, before.approvals);
            return;
        }
        // One decision means one new version and one added approval. Earlier decisions are kept,
        // and the state follows the latest.
        QCOMPARE(after.version, before.version + 1);
        QCOMPARE(after.approvalState, decision);
        QCOMPARE(after.approvals.size(), before.approvals.size() + 1);
        QCOMPARE(after.approvals.last().decision, decision);
        QCOMPARE(after.approvals.last().comment, comment.trimmed());
        // Comparing with m_post is right here because the rows that reach this point with 200 all
        // decide on that post.
        QVERIFY(events.waitFor(u"post.updated"_s,
                               [&](const QJsonObject &d) { return d.value(u"id"_s).toString() == m_post; }));
        // The activity log names the link as the one who decided.
        const QJsonObject entry = m_server->asOwner("GET", u"/api/activity?limit=1&action=approval.*"_s)
                                      .json()
                                      .value(u"items"_s)
                                      .toArray()
                                      .first()
                                      .toObject();
        QCOMPARE(entry.value(u"actor"_s).toString(), u"client_link"_s);
        // The action is named after the decision, for example "approval.changes_requested".
        QCOMPARE(entry.value(u"action"_s).toString(), u"approval."_s + decision);
        QCOMPARE(entry.value(u"client_id"_s).toString(), m_client);
    }

    // A page a client opens runs no script and loads only from this server: its fonts and the posts'
    // pictures are there, and the browser is told to refuse scripts and outside addresses.
    void pagesNeedNothingFromElsewhere_data()
    {
        QTest::addColumn<QString>("address");
        // The data function runs after initTestCase, so the server is up and real links can be
        // made here.
        QTest::newRow("connect link")
            << newLink(u"connect-links"_s, m_client).value(u"url"_s).toString();
        QTest::newRow("approval link")
            << newLink(u"approval-links"_s, m_client).value(u"url"_s).toString();
        // The page that refuses a link is opened by clients as well, so it has to keep the same
        // rules.
        QTest::newRow("unknown link") << m_server->url(u"/links/approval/unknown"_s);
    }
    void pagesNeedNothingFromElsewhere()
    {
        QFETCH(QString, address);
        const HttpResult opened = httpRequest("GET", address);
        QVERIFY(!opened.body.contains("<script"));
        // Finds event attributes such as onclick= or onload=, which would run a script without any
        // script tag.
        static const QRegularExpression handlers(u"\\son[a-z]+\\s*="_s);
        QVERIFY(!handlers.match(QString::fromUtf8(opened.body)).hasMatch());
        QByteArray policy;
        for (const auto &[name, value] : opened.headers) {
            if (name.compare("content-security-policy", Qt::CaseInsensitive) == 0)
                policy = value;
        }
        // With this default the browser refuses whatever the policy does not allow by name,
        // scripts included.
        QVERIFY2(policy.contains("default-src 'none'"), policy.constData());

        // Looks for addresses in two places: the attributes src, href and action, and url(...) in
        // styles.
        static const QRegularExpression reference(
            u"(?:src|href|action)=\"([^\"]*)\"|url\\(\"?([^\")]*)"_s);
        QStringList fetched;
        for (const QRegularExpressionMatch &m : reference.globalMatch(QString::fromUtf8(opened.body))) {
            // Only one of the two groups takes part in a match and the other is empty, so joining
            // them gives the address found.
            const QString target = m.captured(1) + m.captured(2);
            if (target.startsWith(u'#'))
                continue; // a part of the same page (the brand mark's gradient)
            // One leading slash means this server. Two would mean another host, as in "//host/x",
            // so that form is refused.
            QVERIFY2(target.startsWith(u'/') && !target.startsWith(u"//"_s), qPrintable(target));
            if (target.startsWith(u"/page-fonts/"_s) || target.startsWith(u"/media/"_s)) {
                // Fetched without a login, as the client's browser would do it, so a font or
                // picture that needs one fails here.
                const HttpResult file = m_server->call("GET", target);
                QVERIFY2(file.status == 200 && !file.body.isEmpty(), qPrintable(target));
                // Keeps the first part of the path: "/media/abc" gives "media", because the text
                // before the first slash counts as part 0.
                fetched.append(target.section(u'/', 1, 1));
            }
        }
        // Shows that the loop did find and fetch files, since a page with no match at all would
        // pass everything above.
        QVERIFY(fetched.contains(u"page-fonts"_s));
        if (QTest::currentDataTag() == "approval link"_ba)
            QVERIFY(fetched.contains(u"media"_s));
        QCOMPARE(m_server->call("GET", u"/page-fonts/nothing.ttf"_s).status, 404);
    }

    // Runs last: every token the tests handled, and a client login's invitation and password, looked for
    // in the database files and the log.
    void noSecretInTheClear()
    {
        const QString invite = m_server
                                   ->asOwner("POST", u"/api/clients/%1/users"_s.arg(m_client),
                                             QJsonObject{{u"email"_s, u"ana@bloom.example"_s}})
                                   .json()
                                   .value(u"invite_url"_s)
                                   .toString();
        QCOMPARE(m_server->choosePassword(invite, u"a-password-of-the-client"_s), 200);
        const ServerTokens login = m_server->signIn(u"ana@bloom.example"_s, u"a-password-of-the-client"_s);
        // Four more secrets: the invitation's token, the password, and the two tokens of the
        // sign-in.
        m_secrets << invite.section(u'/', -1) << u"a-password-of-the-client"_s << login.accessToken
                  << login.refreshToken;
        // Four were added just above, so at least two must come from the tests before this one.
        // Run by itself, this test stops here.
        QVERIFY(m_secrets.size() > 5);
        QByteArray stored;
        // SQLite in write-ahead mode keeps recent changes in a second file ending in "-wal", so
        // the latest rows may not be in the main file yet. A file that is not there is skipped,
        // and the size check below makes sure something was read.
        for (const QString &suffix : {u""_s, u"-wal"_s}) {
            QFile file(m_server->databasePath() + suffix);
            if (file.open(QIODevice::ReadOnly))
                stored += file.readAll();
        }
        QVERIFY(stored.size() > 0);
        const QString log = m_log.join(u'\n');
        // The requests must be in the log with a placeholder where the token was. Otherwise
        // finding no token could simply mean that nothing had been logged.
        QVERIFY(log.contains(u"/links/approval/{token}"_s));
        QVERIFY(log.contains(u"/invite/{token}"_s));
        for (const QString &secret : std::as_const(m_secrets)) {
            // An empty string is contained in any text, so one in the list would make the two
            // checks below fail without telling anything about a leak.
            QVERIFY(!secret.isEmpty());
            QVERIFY2(!stored.contains(secret.toUtf8()), qPrintable(secret));
            QVERIFY2(!log.contains(secret), qPrintable(secret));
        }
    }
};

TestServerLinks *TestServerLinks::s_current = nullptr;

QTEST_GUILESS_MAIN(TestServerLinks)
#include "tst_server_links.moc"
