// What the settings page, its team section and the sessions page show and send, decided from the
// signed-in user and the server's answers.
#include "features/settings/settings_rules.h"

#include <QJsonDocument>
#include <QtTest>

using namespace Qt::StringLiterals;
using namespace corvanel;
using namespace corvanel::settings;

// The functions under test get everything as arguments, the current time and the count of pending
// changes included, so the results depend neither on the day nor on a signed-in program.
class TestSettingsRules : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Columns: dry-run warning, signed in as, team, workspace links, defaults, data, backup and verify.
    void sections_data()
    {
        QTest::addColumn<bool>("loaded");
        QTest::addColumn<QString>("role");
        QTest::addColumn<bool>("platform");
        QTest::addColumn<Sections>("expected");
        // The braces fill Sections by position, and all the values are bools: a field inserted in
        // the middle would shift their meaning without a compile error. The two staff values
        // differ only in the last one, backup and verify.
        const Sections platformStaff{true, false, true, true, true, true, true};
        const Sections otherStaff{true, false, true, true, true, true, false};
        const Sections client{false, true, false, false, false, false, false};
        QTest::newRow("owner, platform") << true << u"owner"_s << true << platformStaff;
        QTest::newRow("owner, not platform") << true << u"owner"_s << false << otherStaff;
        QTest::newRow("member, platform") << true << u"member"_s << true << platformStaff;
        QTest::newRow("member, not platform") << true << u"member"_s << false << otherStaff;
        // The role is decisive for clients: the platform flag, which gives staff the backup
        // section, changes nothing here.
        QTest::newRow("client, platform") << true << u"client"_s << true << client;
        QTest::newRow("client, not platform") << true << u"client"_s << false << client;
        // Not known yet: staff of the platform, whatever the empty record says.
        QTest::newRow("not loaded") << false << QString() << false << platformStaff;
    }
    void sections()
    {
        QFETCH(bool, loaded);
        QFETCH(QString, role);
        QFETCH(bool, platform);
        QFETCH(Sections, expected);
        QCOMPARE(sectionsFor(loaded, role, platform), expected);
    }

    // The sheets' rows in order, and the JSON each sends: null for "Off" and "Keep forever".
    void sheetChoices_data()
    {
        QTest::addColumn<QList<Choice>>("choices");
        QTest::addColumn<QStringList>("labels");
        QTest::addColumn<QByteArray>("values");
        QTest::newRow("digest") << digestChoices() << QStringList{u"7:00"_s, u"8:00"_s, u"9:00"_s, u"18:00"_s, u"Off"_s}
                                << QByteArray("[7,8,9,18,null]");
        // Years are sent as days, 365 to a year with no leap days: 2 x 365 = 730 and 5 x 365 =
        // 1825.
        QTest::newRow("retention") << retentionChoices()
                                   << QStringList{u"Keep forever"_s, u"1 year"_s, u"2 years"_s, u"5 years"_s}
                                   << QByteArray("[null,365,730,1825]");
    }
    void sheetChoices()
    {
        QFETCH(QList<Choice>, choices);
        QFETCH(QStringList, labels);
        QFETCH(QByteArray, values);
        QStringList shown;
        QJsonArray sent;
        for (const Choice &c : choices) {
            shown.append(c.label);
            sent.append(c.value);
        }
        QCOMPARE(shown, labels);
        // Comparing the compact JSON checks order and type together: a quoted "7" or a null that
        // went missing would differ.
        QCOMPARE(QJsonDocument(sent).toJson(QJsonDocument::Compact), values);
        // What QML hands back for a row is what is sent.
        const QVariantList forQml = toVariant(choices);
        // The value passes through a QVariant on its way to QML and back. A number has to return
        // as the same number and null as null, or choosing "Off" would send something else.
        for (qsizetype i = 0; i < choices.size(); ++i)
            QCOMPARE(QJsonValue::fromVariant(forQml.at(i).toMap().value(u"value"_s)), choices.at(i).value);
    }

    void defaultsAsShown()
    {
        QCOMPARE(digestText(QJsonValue::Null), u"Off"_s);
        QCOMPARE(digestText(7), u"7:00"_s);
        // The row's wording is not the sheet's: null reads "Forever" here and "Keep forever"
        // there, and 730 reads as days although the sheet calls it "2 years".
        QCOMPARE(retentionText(QJsonValue::Null), u"Forever"_s);
        QCOMPARE(retentionText(730), u"730 days"_s);
        // Underscores become spaces while the slash stays; the next line shows that a record
        // without a zone reads as UTC.
        QCOMPARE(zoneText({{u"timezone"_s, u"America/New_York"_s}}), u"America/New York"_s);
        QCOMPARE(zoneText({}), u"UTC"_s);
    }

    // One is tested apart from three because only the sync line has a separate singular; the
    // sign-out message writes "change(s)" for both. Zero has a sentence of its own in each.
    void pending_data()
    {
        QTest::addColumn<int>("pending");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("state");
        QTest::newRow("none") << 0 << u"Cached data is removed from this device."_s << u"All changes synced"_s;
        QTest::newRow("one") << 1 << u"1 unsynced change(s) on this device will be lost."_s
                             << u"1 change waiting to sync"_s;
        QTest::newRow("three") << 3 << u"3 unsynced change(s) on this device will be lost."_s
                               << u"3 changes waiting to sync"_s;
    }
    void pending()
    {
        QFETCH(int, pending);
        QFETCH(QString, message);
        QFETCH(QString, state);
        QCOMPARE(signOutMessage(pending), message);
        QCOMPARE(pendingText(pending), state);
    }

    void password_data()
    {
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("refused");
        // 11 and 12 characters sit on either side of the limit, so a comparison that is off by one
        // fails in one of the two rows.
        QTest::newRow("11") << u"abcdefghijk"_s << true;
        QTest::newRow("12") << u"abcdefghijkl"_s << false;
        // Characters, not UTF-16 units: 11 emoji are 22 units and still too short.
        QTest::newRow("11 emoji") << QString(u"😀"_s).repeated(11) << true;
        QTest::newRow("empty") << QString() << true;
    }
    void password()
    {
        QFETCH(QString, password);
        QFETCH(bool, refused);
        // An accepted password gives an empty text, so a caller can take any other text as the
        // refusal to show.
        QCOMPARE(passwordProblem(password), refused ? u"Use at least 12 characters."_s : QString());
    }

    void smallTexts()
    {
        // Every part of the date and time is padded to two digits, March as 03 and five past nine
        // as 0905, so that sorting the names also sorts the backups by time.
        QCOMPARE(backupFileName(QDateTime(QDate(2026, 3, 4), QTime(9, 5))), u"tamvo-backup-20260304-0905.db"_s);
        // While the server's version is unknown its part is left out together with the separator
        // before it.
        QCOMPARE(versionLine(u"0.1.0"_s, u"Windows app"_s, {}), u"Corvanel 0.1.0 · Windows app"_s);
        QCOMPARE(versionLine(u"0.1.0"_s, u"Windows app"_s, u"2.3"_s), u"Corvanel 0.1.0 · Windows app · server 2.3"_s);
        // An answer of nothing but white space becomes empty, which a caller can treat as no
        // answer.
        QCOMPARE(askAnswer(u"  \t "_s), QString());
        QCOMPARE(askAnswer(u"  Acme  "_s), u"Acme"_s);
    }

    void members_data()
    {
        QTest::addColumn<QJsonObject>("json");
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("subtitle");
        // The id may come as a JSON number or as a string, as in the next row. Both have to end up
        // as text, 7 as "7".
        QTest::newRow("owner with name") << QJsonObject{{u"id"_s, 7}, {u"name"_s, u"Ann"_s},
                                                        {u"email"_s, u"ann@x.io"_s}, {u"role"_s, u"owner"_s}}
                                         << u"7"_s << u"Ann"_s << u"ann@x.io · Owner"_s;
        // With an empty name the e-mail moves up to the title and is then not repeated in the
        // subtitle.
        QTest::newRow("invited, no name") << QJsonObject{{u"id"_s, u"m2"_s}, {u"name"_s, u""_s},
                                                         {u"email"_s, u"bo@x.io"_s}, {u"role"_s, u"member"_s},
                                                         {u"status"_s, u"invited"_s}}
                                          << u"m2"_s << u"bo@x.io"_s << u"Member · invited, not signed in yet"_s;
        // The owner made at set-up may have a name and no e-mail: the subtitle does not start with " · ".
        QTest::newRow("name, no email") << QJsonObject{{u"id"_s, 1}, {u"name"_s, u"Owner"_s}, {u"email"_s, u""_s},
                                                       {u"role"_s, u"owner"_s}}
                                        << u"1"_s << u"Owner"_s << u"Owner"_s;
    }
    void members()
    {
        QFETCH(QJsonObject, json);
        const Member m = memberFrom(json);
        // QTEST takes the expected value straight from the named column of the current row, so
        // these columns need no QFETCH.
        QTEST(m.id, "id");
        QTEST(m.title, "title");
        QTEST(m.subtitle, "subtitle");
        // The address is also kept by itself, since title and subtitle hold it in different
        // places, or not at all.
        QCOMPARE(m.email, json.value(u"email"_s).toString());
    }

    void teamFooterByRole()
    {
        QCOMPARE(teamFooter(false), u"Only owners can invite or remove people."_s);
        // Only the opening is compared, so the rest of the owners' text can change without failing
        // this test.
        QVERIFY(teamFooter(true).startsWith(u"Invite people by email."_s));
    }

    // Open sessions first in the server's order, then the first 20 ended ones; this device's session
    // is marked and offers no sign-out; a session without a device shows its platform.
    void sessionList()
    {
        // Three hours after the 09:00 UTC at which every session below starts, which gives the "3
        // h ago" in the subtitles.
        const QDateTime now(QDate(2026, 3, 10), QTime(12, 0), Qt::UTC);
        QJsonArray list;
        // Each call appends one session, so the order of the calls is the server's order. An open
        // session has an ended_at of null, not a missing key.
        auto session = [&](const QString &id, const QString &device, bool ended, const QString &reason = {}) {
            QJsonObject s{{u"id"_s, id}, {u"device"_s, device}, {u"platform"_s, u"windows"_s},
                          {u"started_at"_s, u"2026-03-10T09:00:00Z"_s}, {u"ip"_s, u"10.0.0.1"_s},
                          {u"ended_at"_s, ended ? QJsonValue(u"2026-03-10T10:00:00Z"_s) : QJsonValue()},
                          {u"end_reason"_s, reason.isEmpty() ? QJsonValue() : QJsonValue(reason)}};
            list.append(s);
        };
        // An ended session comes first on purpose of the order check: it must land behind both
        // open ones, at row 2.
        session(u"e0"_s, u"Old laptop"_s, true, u"signed out"_s);
        session(u"me"_s, u"Laptop"_s, false);
        // Adds e1 to e24, so with e0 there are 25 ended sessions. The first 20 of them are kept,
        // e0 to e19, and e20 onwards are cut.
        for (int i = 1; i < 25; ++i)
            session(u"e%1"_s.arg(i), u"Phone"_s, true);
        session(u"other"_s, QString(), false);

        const QList<SessionRow> rows = sessionRows(list, u"me"_s, now);
        QCOMPARE(rows.size(), 2 + 20);
        QCOMPARE(rows.at(0).id, u"me"_s);
        QCOMPARE(rows.at(0).title, u"Laptop (this device)"_s);
        QVERIFY(rows.at(0).open);
        QVERIFY(!rows.at(0).canSignOut);
        QCOMPARE(rows.at(1).id, u"other"_s);
        QCOMPARE(rows.at(1).title, u"windows"_s);
        QVERIFY(rows.at(1).canSignOut);
        QCOMPARE(rows.at(1).subtitle, u"Signed in 3 h ago · 10.0.0.1"_s);
        QCOMPARE(rows.at(2).id, u"e0"_s);
        // The end reason is a third part of the subtitle, present only when the server gives one.
        QCOMPARE(rows.at(2).subtitle, u"Signed in 3 h ago · 10.0.0.1 · signed out"_s);
        QVERIFY(!rows.at(2).open);
        QVERIFY(!rows.at(2).canSignOut);
        QCOMPARE(rows.last().id, u"e19"_s);

        // Without a stored session id no row is this device's.
        QVERIFY(sessionRows(list, {}, now).at(0).canSignOut);
    }
};

QTEST_GUILESS_MAIN(TestSettingsRules)
#include "tst_settings_rules.moc"
