// What the clients pages and the client editor show and send, decided from records and the user's role.
#include "features/clients/client_rules.h"

#include <QJsonArray>
#include <QtTest>

using namespace Qt::StringLiterals;
using namespace corvanel;

// Qt Test pairs each slot with the data slot of the same name plus "_data" and runs it once per
// row, while the slots without one run once. The rules are called directly with values built in
// the slot, so no slot needs another to have run before it.
class TestClientRules : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void accountStates_data()
    {
        // QFETCH finds these columns by name and type, so renaming or retyping one here means
        // changing accountStates() with it.
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("color");
        QTest::addColumn<QString>("icon");
        QTest::addColumn<bool>("options");
        // One row expects the check icon and the others share the mark, so label and colour have
        // to tell those apart.
        const QString check = u"checkmark_alt_circle_fill"_s;
        const QString mark = u"exclamationmark_circle_fill"_s;
        QTest::newRow("connected") << u"connected"_s << u"Connected"_s << u"success"_s << check << true;
        QTest::newRow("expiring") << u"expiring"_s << u"Expiring soon"_s << u"info"_s << mark << true;
        QTest::newRow("reconnect") << u"reconnect_required"_s << u"Reconnect needed"_s << u"danger"_s << mark
                                   << true;
        // This row and the two below expect the same label, colour and icon; the last column alone
        // separates a known disconnected account from a status that is not recognised.
        QTest::newRow("disconnected") << u"disconnected"_s << u"Disconnected"_s << u"neutral"_s << mark << false;
        // The server may add states; one the program does not know still offers disconnecting.
        QTest::newRow("unknown") << u"paused"_s << u"Disconnected"_s << u"neutral"_s << mark << true;
        // Statuses match exactly: a capital C is enough to miss "connected" and land on the
        // fallback, which reads "Disconnected" but keeps its options.
        QTest::newRow("case matters") << u"Connected"_s << u"Disconnected"_s << u"neutral"_s << mark << true;
    }

    void accountStates()
    {
        QFETCH(QString, status);
        QFETCH(QString, label);
        QFETCH(QString, color);
        QFETCH(QString, icon);
        QFETCH(bool, options);
        // The fields are filled by position and three of the values are QStrings, so swapping two
        // of them would still compile.
        QCOMPARE(accountStateOf(status), (AccountState{label, color, icon, options}));
    }

    void accountSubtitles()
    {
        // One account is filled in step by step, so each check also sees the fields set before it.
        Account a;
        a.platform = u"x"_s;
        QCOMPARE(accountSubtitle(a), u"X"_s);
        // Noon in the machine's own zone keeps the local date at 4 March wherever the test runs.
        // Noon UTC would already be 5 March in a zone twelve or more hours ahead.
        a.tokenExpiresAt = Timestamp(QDateTime(QDate(2026, 3, 4), QTime(12, 0), QTimeZone::systemTimeZone()));
        QCOMPARE(accountSubtitle(a), u"X · access until Mar 4, 2026"_s);
        // The detail replaces the whole line: platform and expiry are still set but no longer
        // show.
        a.statusDetail = u"Token revoked by the user"_s;
        QCOMPARE(accountSubtitle(a), u"Token revoked by the user"_s);
    }

    void listTexts()
    {
        // Only the part of the zone after the slash shows, with underscores as spaces:
        // Europe/Isle_of_Man gives "Isle of Man". A zone without a slash, such as UTC, shows
        // whole.
        QCOMPARE(clientListSubtitle(2, u"Europe/Isle_of_Man"_s), u"2 accounts · Isle of Man"_s);
        QCOMPARE(clientListSubtitle(1, u"UTC"_s), u"1 accounts · UTC"_s);
        QCOMPARE(queueSummary({}), u"No queue times"_s);
        // The summary keeps the order it is given, so 21:00 stays ahead of 09:00.
        QCOMPARE(queueSummary({u"21:00"_s, u"09:00"_s}), u"Queue: 21:00, 09:00"_s);
    }

    void pageParts_data()
    {
        QTest::addColumn<bool>("isClient");
        QTest::addColumn<bool>("dryRun");
        QTest::addColumn<bool>("testAccounts");
        QTest::addColumn<bool>("staffParts");
        // The rows cover all four combinations: test accounts need both staff and a dry run, while
        // the staff parts depend on the login alone.
        QTest::newRow("staff, dry run") << false << true << true << true;
        QTest::newRow("staff, live server") << false << false << false << true;
        QTest::newRow("client login, dry run") << true << true << false << false;
        QTest::newRow("client login, live server") << true << false << false << false;
    }

    void pageParts()
    {
        QFETCH(bool, isClient);
        QFETCH(bool, dryRun);
        QFETCH(bool, testAccounts);
        QFETCH(bool, staffParts);
        // One column stands for the last three parts, which are expected to go together; a part
        // that gets a rule of its own needs its own column.
        QCOMPARE(clientPagePartsFor(isClient, dryRun), (ClientPageParts{testAccounts, staffParts, staffParts, staffParts}));
    }

    void footers()
    {
        // With true the name does not appear in the text; with false it is part of the sentence
        // about connecting accounts.
        QCOMPARE(accountsFooter(true, u"Acme"_s), u"Instagram accounts must be Business or Creator accounts."_s);
        QCOMPARE(accountsFooter(false, u"Acme"_s),
                 u"Instagram accounts must be Business or Creator accounts, and (while the Meta app is in "
                 u"development mode) added as testers. To let Acme connect their own accounts, send them a "
                 u"connect link (below)."_s);
    }

    void testHandles_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("platform");
        QTest::addColumn<int>("accounts");
        QTest::addColumn<QString>("handle");
        // The name is lowercased and loses its space and full stop, giving "acmeco"; the number is
        // the account count plus one, so 2 gives 3.
        QTest::newRow("x") << u"Acme Co."_s << u"x"_s << 2 << u"acmeco_x3"_s;
        // Digits in the name stay, and instagram is shortened to "ig".
        QTest::newRow("instagram") << u"Bloom 24"_s << u"instagram"_s << 0 << u"bloom24_ig1"_s;
        // Nothing of this name survives, so the handle begins with the underscore.
        QTest::newRow("no letters") << u"!!! ???"_s << u"x"_s << 0 << u"_x1"_s;
        // Accented letters are removed, not turned into plain ones: "Café Zoë" leaves "caf" and
        // "zo".
        QTest::newRow("accents dropped") << u"Café Zoë"_s << u"x"_s << 1 << u"cafzo_x2"_s;
    }

    void testHandles()
    {
        QFETCH(QString, name);
        QFETCH(QString, platform);
        QFETCH(int, accounts);
        QFETCH(QString, handle);
        QCOMPARE(testAccountHandle(name, platform, accounts), handle);
    }

    void addingPostingTimes_data()
    {
        QTest::addColumn<QStringList>("times");
        QTest::addColumn<QString>("added");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("between") << QStringList{u"09:00"_s, u"21:00"_s} << u"18:30"_s
                                 << QStringList{u"09:00"_s, u"18:30"_s, u"21:00"_s};
        QTest::newRow("first") << QStringList{} << u"09:00"_s << QStringList{u"09:00"_s};
        // Times are ordered within one day, so 00:05 goes to the front and not after 09:00 as if
        // it were the next night.
        QTest::newRow("before midnight") << QStringList{u"09:00"_s} << u"00:05"_s
                                         << QStringList{u"00:05"_s, u"09:00"_s};
        // A duplicate changes nothing, not even the order of a queue stored out of order.
        QTest::newRow("duplicate") << QStringList{u"21:00"_s, u"09:00"_s} << u"09:00"_s
                                   << QStringList{u"21:00"_s, u"09:00"_s};
    }

    void addingPostingTimes()
    {
        QFETCH(QStringList, times);
        QFETCH(QString, added);
        QFETCH(QStringList, expected);
        QCOMPARE(withPostingTime(times, added), expected);
    }

    void saveBodies_data()
    {
        QTest::addColumn<bool>("isClient");
        QTest::addColumn<bool>("sendsNotes");
        QTest::newRow("staff") << false << true;
        QTest::newRow("client login") << true << false;
    }

    void saveBodies()
    {
        QFETCH(bool, isClient);
        QFETCH(bool, sendsNotes);
        // A stored colour outside the palette goes back unchanged; the notes go as typed.
        const ClientDraft draft{u"  Acme Co. "_s, u"#123456"_s, u"Europe/London"_s, {u"09:00"_s, u"18:30"_s},
                                u" Warm tone \n"_s};
        // Guards the premise of the test: if #123456 joined the palette, the check below would no
        // longer show that an outside colour is kept.
        QVERIFY(!clientPalette().contains(draft.color));
        QJsonObject expected{{u"name"_s, u"Acme Co."_s},
                             {u"color"_s, u"#123456"_s},
                             {u"timezone"_s, u"Europe/London"_s},
                             {u"posting_times"_s, QJsonArray{u"09:00"_s, u"18:30"_s}}};
        // The objects are compared whole, so for a client login even an empty notes key in the
        // body would fail.
        if (sendsNotes)
            expected.insert(u"notes"_s, u" Warm tone \n"_s);
        QCOMPARE(clientSaveBody(draft, isClient), expected);
    }

    void blankNamesRefused()
    {
        // Spaces and tabs alone count as no name. The other fields are empty in both drafts, and
        // the second is still accepted: an empty text means no refusal.
        QCOMPARE(clientDraftRefusal(ClientDraft{u" \t"_s, {}, {}, {}, {}}), u"Give the client a name."_s);
        QCOMPARE(clientDraftRefusal(ClientDraft{u"A"_s, {}, {}, {}, {}}), QString());
    }

    void palette()
    {
        const QStringList colours = clientPalette();
        QCOMPARE(colours.size(), 12);
        // Dropping this colour from the palette fails here even when another takes its place and
        // the count stays at twelve.
        QVERIFY(colours.contains(newClientColor.toString()));
    }
};

QTEST_GUILESS_MAIN(TestClientRules)
#include "tst_client_rules.moc"
