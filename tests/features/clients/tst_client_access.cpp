// What the link and login sections list and say, decided from the server's records.
#include "features/clients/client_access.h"

#include <QJsonObject>
#include <QtTest>

using namespace Qt::StringLiterals;
using namespace corvanel;

namespace {

// A link as the server lists it; a null label or revocation is left out of the object.
ShareLink link(const QString &id, const QString &label, const QString &expiresAt, const QString &revokedAt = {})
{
    // revoked_at starts as an explicit JSON null and is replaced below when a time is given. An
    // unrevoked link therefore still carries the key, while a link without a label has no label
    // key at all.
    QJsonObject json{{u"id"_s, id}, {u"expires_at"_s, expiresAt}, {u"revoked_at"_s, QJsonValue::Null}};
    // The test is isNull, not isEmpty: an empty label is still written as "", so the table can try
    // an empty label and an absent one as two different inputs.
    if (!label.isNull())
        json.insert(u"label"_s, label);
    if (!revokedAt.isNull())
        json.insert(u"revoked_at"_s, revokedAt);
    return ShareLink::fromJson(json);
}

} // namespace

// Calls the section's functions directly, with no server and no application state. Time-dependent
// results get the fixed instant below as an argument, so the expected day names hold whenever the
// test runs.
class TestClientAccess : public QObject
{
    Q_OBJECT

    // Noon on Monday 14 December 2026 in UTC; one in the morning of the 15th in Auckland.
    const QDateTime now{QDate(2026, 12, 14), QTime(12, 0), Qt::UTC};

private Q_SLOTS:
    void linkTiles_data()
    {
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("expiresAt");
        // The zone in which both now and the expiry become calendar days. In the Auckland row, at
        // UTC+13, they are 01:00 and 23:30 on the 15th, hence "Today", although the UTC dates are
        // the 14th and the 15th.
        QTest::addColumn<QString>("zone");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("subtitle");
        QTest::newRow("labelled, later this year") << u"Review for December"_s << u"2026-12-28T12:00:00Z"_s
                                                   << u"UTC"_s << u"Review for December"_s << u"Expires Mon 28 Dec"_s;
        QTest::newRow("empty label takes the item label")
            << u""_s << u"2026-12-15T12:00:00Z"_s << u"UTC"_s << u"Connect link"_s << u"Expires Tomorrow"_s;
        // The year appears only because the expiry falls in a different year from now; the 28
        // December row leaves it out.
        QTest::newRow("no label at all, next year")
            << QString() << u"2027-01-02T12:00:00Z"_s << u"UTC"_s << u"Connect link"_s << u"Expires Sat 2 Jan 2027"_s;
        // Tomorrow in UTC is still today in Auckland: the day is the client's.
        QTest::newRow("day in the client's zone")
            << u"x"_s << u"2026-12-15T10:30:00Z"_s << u"Pacific/Auckland"_s << u"x"_s << u"Expires Today"_s;
        // Expiry is decided by the instant, not the day: 11:59 is still the 14th, yet one minute
        // before now already reads "Expired".
        QTest::newRow("a minute ago is expired")
            << u"x"_s << u"2026-12-14T11:59:00Z"_s << u"UTC"_s << u"x"_s << u"Expired"_s;
    }

    void linkTiles()
    {
        QFETCH(QString, label);
        QFETCH(QString, expiresAt);
        QFETCH(QString, zone);
        QFETCH(QString, title);
        QFETCH(QString, subtitle);
        QCOMPARE(linkTileOf(link(u"a"_s, label, expiresAt), u"Connect link"_s, zone, now),
                 (LinkTile{u"a"_s, title, subtitle}));
    }

    // A revoked link is never listed, even while it would still be valid; an expired one stays, in
    // the server's order.
    void listedLinksLeaveOutRevoked()
    {
        const QList<ShareLink> links{
            link(u"live"_s, {}, u"2027-01-01T00:00:00Z"_s),
            link(u"revoked"_s, {}, u"2027-01-01T00:00:00Z"_s, u"2026-12-01T00:00:00Z"_s),
            link(u"expired"_s, {}, u"2026-01-01T00:00:00Z"_s),
        };
        // listedLinks gets no current time, so an expiry date cannot remove a link here; only the
        // revocation can.
        QStringList ids;
        for (const ShareLink &l : listedLinks(links))
            ids << l.id;
        QCOMPARE(ids, (QStringList{u"live"_s, u"expired"_s}));
    }

    void kinds()
    {
        // The kind is looked up by its path name. An unknown name gives an empty result, so
        // dereferencing without a check is valid only for names known to exist.
        const LinkKind connect = *LinkKind::of(u"connect-links"_s);
        const LinkKind approval = *LinkKind::of(u"approval-links"_s);
        QVERIFY(!LinkKind::of(u"users"_s));
        QCOMPARE(connect.header, u"Connect links"_s);
        QCOMPARE(connect.daysValid, 7);
        QCOMPARE(connect.newTileLabel(), u"New connect link"_s);
        QCOMPARE(connect.newLabel(QDate(2026, 12, 3)), u"Connect your accounts"_s);
        QVERIFY(connect.footer(u"Acme"_s).contains(u"where Acme taps “Connect Instagram” or “Connect X”"_s));
        QVERIFY(connect.footer(u"Acme"_s).contains(u"connect accounts to Acme until it expires"_s));
        QCOMPARE(approval.header, u"Approval links"_s);
        QCOMPARE(approval.daysValid, 14);
        QCOMPARE(approval.newTileLabel(), u"New approval link"_s);
        QCOMPARE(approval.newLabel(QDate(2026, 12, 3)), u"Review for December"_s);
        // The label takes the month of the date passed in, not of the expiry: 31 May plus the 14
        // days of validity would already be in June.
        QCOMPARE(approval.newLabel(QDate(2027, 5, 31)), u"Review for May"_s);
        QVERIFY(approval.footer(u"Acme"_s).startsWith(u"A private, expiring page where Acme can preview"_s));
        QCOMPARE(validFor(approval.daysValid), u"Valid for 14 days"_s);
    }

    void loginTiles_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("subtitle");
        QTest::addColumn<bool>("turnOff");
        QTest::newRow("invited") << u"Ana Ruiz"_s << u"invited"_s << u"Ana Ruiz"_s
                                 << u"ana@acme.test · invite not used yet"_s << true;
        QTest::newRow("active") << u"Ana Ruiz"_s << u"active"_s << u"Ana Ruiz"_s << u"ana@acme.test"_s << true;
        // A status the program doesn't know must neither fail nor hide the login: it gets the
        // plain e-mail subtitle and can still be turned off.
        QTest::newRow("unknown status reads active") << u"Ana Ruiz"_s << u"locked"_s << u"Ana Ruiz"_s
                                                     << u"ana@acme.test"_s << true;
        QTest::newRow("disabled offers only a new link") << u"Ana Ruiz"_s << u"disabled"_s << u"Ana Ruiz"_s
                                                         << u"ana@acme.test · turned off"_s << false;
        QTest::newRow("no name shows the e-mail") << QString() << u"active"_s << u"ana@acme.test"_s
                                                  << u"ana@acme.test"_s << true;
    }

    void loginTiles()
    {
        QFETCH(QString, name);
        QFETCH(QString, status);
        QFETCH(QString, title);
        QFETCH(QString, subtitle);
        QFETCH(bool, turnOff);
        QJsonObject json{{u"id"_s, u"u1"_s}, {u"email"_s, u"ana@acme.test"_s}, {u"status"_s, status}};
        // A null name leaves the key out, so the last row also checks that a record without a name
        // can be read.
        if (!name.isNull())
            json.insert(u"name"_s, name);
        const ClientLogin login = ClientLogin::fromJson(json);
        QCOMPARE(loginTileOf(login), (LoginTile{u"u1"_s, title, subtitle, turnOff}));
        QCOMPARE(turnOffTitle(login), u"Turn off "_s + title + u"'s login?"_s);
    }

    void loginTexts()
    {
        QCOMPARE(inviteeName(u"  Ana  "_s, u" ana@acme.test "_s), u"Ana"_s);
        // A name of nothing but spaces counts as no name, and the e-mail that replaces it is
        // trimmed too.
        QCOMPARE(inviteeName(u"   "_s, u" ana@acme.test "_s), u"ana@acme.test"_s);
        QCOMPARE(loginLinkMessage(inviteeName({}, u"ana@acme.test"_s)),
                 u"Send this to ana@acme.test privately. They open it, choose a password, then sign in to the "
                 u"Corvanel app with their email."_s);
        QCOMPARE(inviteTitle(u"Acme"_s), u"Invite someone at Acme"_s);
        QVERIFY(loginsFooter(u"Acme"_s).startsWith(u"People at Acme who can sign in to Corvanel and manage only Acme:"_s));
        QCOMPARE(shareLinkMessage(u"Acme"_s),
                 u"This is the only time the full link is shown. Send it to Acme privately."_s);
    }

    // The records read what the server sends and write back what they read.
    void recordsRoundTrip()
    {
        ShareLink revoked = link(u"l"_s, u"x"_s, u"2026-12-28T12:00:00Z"_s, u"2026-12-20T00:00:00Z"_s);
        // link() sets no address, so one is added by hand to take a filled url through the round
        // trip as well.
        revoked.url = u"https://example.test/links/connect/t"_s;
        QVERIFY(revoked.revoked());
        QCOMPARE(ShareLink::fromJson(revoked.toJson()), revoked);
        const ClientLogin login = ClientLogin::fromJson(
            QJsonObject{{u"id"_s, u"u"_s}, {u"email"_s, u"a@b.test"_s}, {u"status"_s, u"invited"_s}});
        QCOMPARE(ClientLogin::fromJson(login.toJson()), login);
        // An id alone is not enough for either record: reading throws RecordError instead of
        // returning one that is half filled.
        QVERIFY_THROWS_EXCEPTION(RecordError, ShareLink::fromJson(QJsonObject{{u"id"_s, u"l"_s}}));
        QVERIFY_THROWS_EXCEPTION(RecordError, ClientLogin::fromJson(QJsonObject{{u"id"_s, u"u"_s}}));
    }
};

// Runs on a core application without a GUI, so no display is needed. The moc include that follows
// is required because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestClientAccess)
#include "tst_client_access.moc"
