// The inbox's rules that need no server: times of rows, filter pills, banners, the empty list, label
// colours and the reply limit.
#include "features/inbox/inbox_rules.h"

#include <QtTest>

using namespace Qt::StringLiterals;
using namespace corvanel;

namespace {

// The handle doubles as the id, and the client is fixed at c1, which lets banners ask for another
// client and expect nothing. Only the X account row overrides the platform.
Account instagram(const QString &handle, const QString &status, const QString &inboxStatus,
                  const QString &detail = {}, const QString &platform = u"instagram"_s)
{
    Account a;
    a.id = handle;
    a.clientId = u"c1"_s;
    a.platform = platform;
    a.handle = handle;
    a.status = status;
    a.inboxStatus = inboxStatus;
    a.inboxDetail = detail;
    return a;
}

} // namespace

class TestInboxRules : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Wednesday 4 March 2026, 14:07 on the machine's clock.
    void when_data()
    {
        QTest::addColumn<QDateTime>("at");
        QTest::addColumn<QString>("text");
        // The offsets below count from this moment, and when() builds the same moment again for
        // the call. Change both together.
        const QDateTime now(QDate(2026, 3, 4), QTime(14, 7));
        // Under a full minute reads "now"; at exactly 60 seconds the row below already shows the
        // clock time, 14:06.
        QTest::newRow("59 seconds ago") << now.addSecs(-59) << u"now"_s;
        // A time ahead of the clock reads "now" as well, not 15:07.
        QTest::newRow("later than now") << now.addSecs(3600) << u"now"_s;
        QTest::newRow("a minute ago") << now.addSecs(-60) << u"14:06"_s;
        QTest::newRow("early today") << QDateTime(QDate(2026, 3, 4), QTime(0, 5)) << u"00:05"_s;
        // Only 14 hours and 8 minutes ago, yet it shows the weekday: a clock time is kept for the
        // same calendar day, however short the gap.
        QTest::newRow("yesterday evening") << QDateTime(QDate(2026, 3, 3), QTime(23, 59)) << u"Tue"_s;
        // This is 25 February at 14:07:01, also a Wednesday, so "Wed" here means last week's. The
        // switch to a date goes by elapsed time: one second earlier, at a full 7 days, the same
        // day reads "25 Feb".
        QTest::newRow("a second short of 7 days") << now.addDays(-7).addSecs(1) << u"Wed"_s;
        QTest::newRow("7 days") << now.addDays(-7) << u"25 Feb"_s;
        QTest::newRow("8 days") << now.addDays(-8) << u"24 Feb"_s;
    }
    void when()
    {
        QFETCH(QDateTime, at);
        QFETCH(QString, text);
        QCOMPARE(inboxWhen(at, QDateTime(QDate(2026, 3, 4), QTime(14, 7))), text);
    }

    void filterPill_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<int>("count"); // -1: no count
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("spoken");
        QTest::newRow("all counted") << u"all"_s << 12 << u"All  12"_s << u"All, 12 to do"_s;
        QTest::newRow("zero shows no number but is read") << u"complaint"_s << 0 << u"Complaint"_s
                                                           << u"Complaint, 0 to do"_s;
        // A missing count differs from a count of 0: here the spoken name drops the number too,
        // while 0 is still read out as "0 to do".
        QTest::newRow("no count") << u"lead"_s << -1 << u"Lead"_s << u"Lead"_s;
        QTest::newRow("spam") << u"spam"_s << 3 << u"Spam  3"_s << u"Spam, 3 to do"_s;
    }
    void filterPill()
    {
        QFETCH(QString, key);
        QFETCH(int, count);
        QFETCH(QString, text);
        QFETCH(QString, spoken);
        // The table's column is a plain int, so -1 stands for no count and becomes nullopt. Zero
        // has to stay a real value.
        const std::optional<int> given = count < 0 ? std::nullopt : std::optional<int>(count);
        QCOMPARE(filterPillText(key, given), text);
        QCOMPARE(filterPillAccessibleName(key, given), spoken);
    }

    void labels()
    {
        QCOMPARE(labelName(u"question"_s), u"Question"_s);
        QCOMPARE(labelName(u"none"_s), u"No label"_s);
        // "all" leaves out spam but includes threads without a label. The comparison also fixes
        // the order of the labels.
        QCOMPARE(labelsOfQuery(u"all"_s),
                 QStringList({u"complaint"_s, u"lead"_s, u"question"_s, u"praise"_s, u"none"_s}));
        QCOMPARE(labelsOfQuery(u"spam"_s), QStringList({u"spam"_s}));
        const LabelColors light = labelColors(u"lead"_s, false);
        QCOMPARE(light.foreground, QColor(u"#0A5FC2"_s));
        // The background is the accent colour at alpha 36 on light and 56 on dark. The text is a
        // darker blue on light, but the accent itself on dark.
        QCOMPARE(light.background, QColor::fromRgb(0x0A, 0x84, 0xFF, 36));
        QCOMPARE(labelColors(u"lead"_s, true).foreground, QColor(u"#0A84FF"_s));
        QCOMPARE(labelColors(u"lead"_s, true).background.alpha(), 56);
        // A label the rules do not know takes the text colour of spam.
        QCOMPARE(labelColors(u"odd"_s, false).foreground, labelColors(u"spam"_s, false).foreground);
    }

    void banners_data()
    {
        QTest::addColumn<Account>("account");
        // Whether inboxAccounts should list the account at all; only a listed account is asked for
        // a banner.
        QTest::addColumn<bool>("inbox");
        QTest::addColumn<QString>("banner"); // empty: none
        QTest::newRow("needs permission, with detail")
            << instagram(u"shop"_s, u"connected"_s, u"needs_permission"_s, u"Allow messages"_s) << true
            << u"@shop: Allow messages"_s;
        // An expiring account still belongs to the inbox. Without a detail the banner falls back
        // to a general sentence naming the handle.
        QTest::newRow("error, without detail") << instagram(u"shop"_s, u"expiring"_s, u"error"_s) << true
                                               << u"The inbox for @shop needs attention."_s;
        QTest::newRow("inbox fine") << instagram(u"shop"_s, u"connected"_s, u"ok"_s) << true << QString();
        // A disconnected account is left out of the inbox, so its error gives no banner. The X
        // account below is left out by its platform although it is connected.
        QTest::newRow("disconnected with an error") << instagram(u"shop"_s, u"disconnected"_s, u"error"_s)
                                                    << false << QString();
        QTest::newRow("an X account") << instagram(u"shop"_s, u"connected"_s, u"error"_s, {}, u"x"_s) << false
                                      << QString();
    }
    void banners()
    {
        QFETCH(Account, account);
        QFETCH(bool, inbox);
        QFETCH(QString, banner);
        // nullopt means accounts of every client. Asking for c2 must give none, since the helper
        // puts the account under c1.
        const QList<Account> accounts = inboxAccounts({account}, std::nullopt);
        QCOMPARE(accounts.size(), inbox ? 1 : 0);
        QCOMPARE(inboxAccounts({account}, u"c2"_s).size(), 0);
        // first() needs a list with something in it, so an account that was left out goes straight
        // to no banner.
        const auto text = accounts.isEmpty() ? std::nullopt : bannerText(accounts.first());
        QCOMPARE(text.value_or(QString()), banner);
    }

    void emptyState_data()
    {
        QTest::addColumn<QString>("status");
        QTest::addColumn<bool>("accounts");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("message");
        // Having no accounts changes the message only; the title still follows the status, so both
        // statuses share this text.
        const QString connect = u"Connect an Instagram account to see its comments and messages here."_s;
        QTest::newRow("to do, no accounts") << u"open"_s << false << u"All sorted."_s << connect;
        QTest::newRow("handled, no accounts") << u"handled"_s << false << u"Nothing handled yet"_s << connect;
        QTest::newRow("to do") << u"open"_s << true << u"All sorted."_s
                               << u"New comments and DMs land here, already labelled. We check every few minutes."_s;
        QTest::newRow("handled") << u"handled"_s << true << u"Nothing handled yet"_s
                                 << u"Replies and anything you mark handled show up here."_s;
    }
    void emptyState()
    {
        QFETCH(QString, status);
        QFETCH(bool, accounts);
        QFETCH(QString, title);
        QFETCH(QString, message);
        const InboxEmpty empty = inboxEmpty(status, accounts);
        QCOMPARE(empty.title, title);
        QCOMPARE(empty.message, message);
        // Checking now is offered only when there is an account to check.
        QCOMPARE(empty.checkNow, accounts);
    }

    void thread()
    {
        // Two fields are odd on purpose: the author is null, which must read "someone" with the
        // initial S, and hidden is the string "true" and not a boolean, which must count as not
        // hidden.
        const InboxThread t(QJsonObject{{u"kind"_s, u"dm"_s},
                                        {u"author_handle"_s, QJsonValue()},
                                        {u"label"_s, u"lead"_s},
                                        {u"hidden"_s, u"true"_s},
                                        {u"account_handle"_s, u"shop"_s},
                                        {u"last_inbound_text"_s, u"Prices?"_s}});
        QCOMPARE(t.author(), u"someone"_s);
        QCOMPARE(t.initial(), u"S"_s);
        QVERIFY(!t.hidden());
        QCOMPARE(threadAccessibleName(t, u"now"_s), u"Message from someone, Lead, now: Prices?"_s);
        QCOMPARE(threadMeta(t, u"Bloom"_s), u"DM to @shop · Bloom"_s);
        QCOMPARE(checkNotice(0), u"Up to date"_s);
        QCOMPARE(checkNotice(3), u"3 new"_s);
    }

    void neighbours_data()
    {
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<QString>("id");
        QTest::addColumn<int>("step");
        QTest::addColumn<QString>("next"); // empty: none
        // The order the list had while b was still in it. neighbours() repeats it as seen, so the
        // two must stay equal.
        const QStringList seen{u"a"_s, u"b"_s, u"c"_s, u"d"_s};
        const QStringList withoutB{u"a"_s, u"c"_s, u"d"_s};
        QTest::newRow("next") << seen << u"b"_s << 1 << u"c"_s;
        QTest::newRow("previous") << seen << u"b"_s << -1 << u"a"_s;
        QTest::newRow("past the end") << seen << u"d"_s << 1 << QString();
        QTest::newRow("past the start") << seen << u"a"_s << -1 << QString();
        // b is no longer shown, so its place comes from the seen order a, b, c, d: one step on
        // gives c, one step back gives a.
        QTest::newRow("gone: the one after where it stood") << withoutB << u"b"_s << 1 << u"c"_s;
        QTest::newRow("gone: the one before") << withoutB << u"b"_s << -1 << u"a"_s;
        // c and d came after b but are gone as well, so there is no next one; a is not offered,
        // because it stood before b.
        QTest::newRow("gone, and the rest too") << QStringList{u"a"_s} << u"b"_s << 1 << QString();
        QTest::newRow("never seen") << seen << u"x"_s << 1 << QString();
    }
    void neighbours()
    {
        QFETCH(QStringList, shown);
        QFETCH(QString, id);
        QFETCH(int, step);
        QFETCH(QString, next);
        const QStringList seen{u"a"_s, u"b"_s, u"c"_s, u"d"_s};
        QCOMPARE(neighbourOf(shown, seen, id, step).value_or(QString()), next);
    }

    void replyLimit_data()
    {
        QTest::addColumn<bool>("dm");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("kept"); // characters as a person sees them
        // One character to a reader, but two code points of two UTF-16 units each, so its QString
        // size is 4. A thousand of them fill the limit of 1000 with a size of 4000.
        const QString thumb = u"\U0001F44D\U0001F3FD"_s; // a thumb with its skin tone
        QTest::newRow("1001 into a direct message") << true << QString(1001, u'a') << 1000;
        QTest::newRow("2200 into a comment") << false << QString(2200, u'a') << 2200;
        QTest::newRow("2201 into a comment") << false << QString(2201, u'a') << 2200;
        QTest::newRow("emoji with skin tones count once") << true << thumb.repeated(1000) << 1000;
        QTest::newRow("the 1001st emoji is not split") << true << thumb.repeated(1001) << 1000;
    }
    void replyLimit()
    {
        QFETCH(bool, dm);
        QFETCH(QString, typed);
        QFETCH(int, kept);
        // The prefix is needed: inside the class, replyLimit names this test slot, which hides the
        // free function.
        const QString fitted = fitToLimit(typed, corvanel::replyLimit(dm));
        QCOMPARE(graphemeCount(fitted), kept);
        QVERIFY(typed.startsWith(fitted));
        // Catches a cut between thumb and skin tone, which the two checks above would let through:
        // 999 whole thumbs and a bare one still count as 1000 characters and match the start of
        // the text, but their size is 3998, not a multiple of 4.
        QVERIFY(fitted.size() % (typed.at(0) == u'a' ? 1 : 4) == 0);
    }
};

QTEST_GUILESS_MAIN(TestInboxRules)
#include "tst_inbox_rules.moc"
