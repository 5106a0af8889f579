// The composer's state without a window: how it starts, what it says, what blocks sending, and the
// unsent post kept in the cache.
#include "composer_world.h"

#include "core/format.h"
#include "core/post_status.h"

#include <QJsonArray>

using namespace Qt::StringLiterals;
using namespace corvanel;
using namespace corvanel::test;

namespace {

// Makes exactly `wanted` the selected accounts, in that order.
void selectOnly(Composer &composer, const QStringList &wanted)
{
    // Toggling flips an account on or off, so the accounts a new post selects by itself have to be
    // switched off first; otherwise the second loop would switch off a wanted one that was already
    // on.
    for (const QString &id : composer.draft().accounts)
        composer.toggleAccount(id);
    // An id listed twice in `wanted` would be toggled twice and end up unselected.
    for (const QString &id : wanted)
        composer.toggleAccount(id);
}

// One role of every row, read as the views read it.
QStringList column(const KeyedRowsModel &model, const QString &role)
{
    // `roleNames()` maps number to name, so `key()` searches it backwards; -1 stands for a name
    // the model does not have.
    const int number = model.roleNames().key(role.toLatin1(), -1);
    Q_ASSERT(number >= 0);
    QStringList values;
    // `toString()` turns every value into text, which is why a boolean role such as "enabled" is
    // compared with "true" and "false".
    for (int row = 0; row < model.count(); ++row)
        values.append(model.data(model.index(row), number).toString());
    return values;
}

// Builds a post of client c1 with a custom caption and the reel format on ig1, a thread on x3 and
// one cropped photo, so that opening it has to fill nearly every part of the draft. Status and
// time come from the caller; `std::nullopt` means the post has no time.
Post editedPost(const QString &status, std::optional<Timestamp> scheduledAt)
{
    Post post;
    post.id = u"p1"_s;
    post.clientId = u"c1"_s;
    post.status = status;
    post.caption = u"Spring is here"_s;
    post.scheduledAt = scheduledAt;
    PostTarget instagram;
    instagram.accountId = u"ig1"_s;
    instagram.captionOverride = u"Spring, in pictures"_s;
    instagram.options = QJsonObject{{u"ig_format"_s, u"reel"_s}};
    PostTarget lost;
    lost.accountId = u"x3"_s;
    // The thread sits in the options of the X target. Its second entry is a number on purpose: the
    // composer is expected to read it as the text "3".
    lost.options = QJsonObject{{u"thread"_s, QJsonArray{u"Part two"_s, 3}}};
    post.targets = {instagram, lost};
    const MediaItem item = makeItem(u"m1"_s);
    // The 1:1 crop differs from the 4:5 that items added from the library get, so a test can tell
    // a crop that was read from one that was filled in.
    post.media = {PostMedia{.mediaId = item.id, .position = 0, .crop = u"1:1"_s, .item = item.brief}};
    return post;
}

} // namespace

// Each test builds its own `World`, so cache, selected client and clock start afresh and the tests
// do not depend on their order. Most of them open a composer, change it through its public calls
// and then compare what it says; `primaryActionRule` works on hand-made facts instead. Slots
// ending in `_data` supply the rows for the slot of the same name. The slot `localIssues` hides
// the free function of that name inside the class, so calls to the function must keep their
// `corvanel::` prefix.
class ComposerStateTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void newPostWithoutClients()
    {
        World world;
        world.seed(false);
        auto composer = world.open();

        QVERIFY(!composer->hasClient());
        QVERIFY(composer->draft().accounts.isEmpty());
        // The order counts: the client comes before the accounts, and the footer shows the first
        // entry of this list.
        QCOMPARE(corvanel::localIssues(composer->facts()), (QStringList{u"Choose a client."_s, u"Choose at least one account."_s}));
        QCOMPARE(composer->footerFirstLine(), u"Choose a client."_s);
        QCOMPARE(composer->clientRowLabel(), u"Client: none"_s);
        // The missing client disables the button, not the issues as such; `primaryActionRule`
        // checks the two apart.
        QVERIFY(!composer->primaryActionEnabled());
    }

    void newPostStartValues()
    {
        // Both halves share this world. The inner block ends the first composer before another
        // client is selected and the second one opens.
        World world;
        world.seed();
        {
            // No client chosen: the first active client by name, with every account it can post to.
            auto composer = world.open();
            QCOMPARE(composer->clientId(), u"c1"_s);
            QCOMPARE(composer->draft().accounts, (QStringList{u"ig1"_s, u"ig2"_s, u"x1"_s, u"x2"_s}));
            // The fifth account has a chip too, but a disabled one, and the default selection
            // above leaves it out.
            QCOMPARE(column(*composer->accountChips(), u"enabled"_s),
                     (QStringList{u"true"_s, u"true"_s, u"true"_s, u"true"_s, u"false"_s}));
            QCOMPARE(composer->when(), Composer::When::Queue);
            QVERIFY(composer->canChangeClient());
            QCOMPARE(composer->clientRowLabel(), u"Client: Bloom. Change client"_s);
            QCOMPARE(composer->title(), u"New post"_s);
            // 700 is the smallest value at which a new post's caption takes the focus. An edited
            // post refuses it even at 1600, see `editedPostStartValues`.
            QVERIFY(composer->captionTakesFocus(700));
            QVERIFY(!composer->captionTakesFocus(699));
        }
        // A client selected in the app wins over the first one by name.
        world.selectClient(u"c2"_s);
        const QDateTime at = worldStart().addDays(2);
        // Opening with a time puts the composer in Pick mode with that time already set, instead
        // of the usual Queue.
        auto composer = world.open(at);
        QCOMPARE(composer->clientId(), u"c2"_s);
        QVERIFY(composer->draft().accounts.isEmpty());
        QCOMPARE(composer->noAccountsText(),
                 u"Cedar has no connected accounts yet. Connect one in Settings → Clients."_s);
        QCOMPARE(composer->counters()->count(), 0);
        QCOMPARE(composer->when(), Composer::When::Pick);
        QCOMPARE(composer->pickedTime(), at);
    }

    // The cached accounts may still be loading when the sheet opens: a new post's accounts follow them
    // until the user picks some.
    void defaultAccountsFollowAccountsThatArriveLate()
    {
        World world;
        // Seeds the clients but holds the accounts back, so the composer opens before it has any
        // to select.
        world.seed(true, false);
        auto composer = world.open();
        QVERIFY(composer->draft().accounts.isEmpty());
        world.addAccounts();
        // The accounts reach the composer through the cache and the event loop, so the test has to
        // poll for them.
        QTRY_COMPARE(composer->draft().accounts, (QStringList{u"ig1"_s, u"ig2"_s, u"x1"_s, u"x2"_s}));

        // Switching one account off counts as the user's own choice; from here on the selection
        // must no longer follow the cache.
        composer->toggleAccount(u"ig1"_s);
        const Account late = makeAccount(u"ig3"_s, u"c1"_s, u"instagram"_s, u"f"_s);
        finish(world.db.upsertAll({CachedEntity{u"account"_s, late.id, late.clientId, {}, {}, late.toJson()}})).result();
        // Waits until the state really holds the sixth account. Without this the next comparison
        // could pass simply because ig3 had not arrived yet.
        QTRY_COMPARE(world.state->accounts().size(), 6);
        QCOMPARE(composer->draft().accounts, (QStringList{u"ig2"_s, u"x1"_s, u"x2"_s}));
    }

    void editedPostStartValues_data()
    {
        QTest::addColumn<QString>("status");
        // Minutes from the world's start, negative for the past. The draft row's 0 is not used,
        // since a draft gets no time at all.
        QTest::addColumn<int>("scheduledInMinutes");
        QTest::addColumn<Composer::When>("when");
        QTest::addColumn<bool>("timePassed");

        QTest::newRow("draft") << u"draft"_s << 0 << Composer::When::Draft << false;
        QTest::newRow("scheduled") << u"scheduled"_s << 90 << Composer::When::Pick << false;
        // A failed post keeps its old time, so it opens in Pick mode and reports at once that the
        // time has passed.
        QTest::newRow("failed in the past") << u"failed"_s << -30 << Composer::When::Pick << true;
    }

    void editedPostStartValues()
    {
        QFETCH(QString, status);
        QFETCH(int, scheduledInMinutes);
        QFETCH(Composer::When, when);
        QFETCH(bool, timePassed);

        World world;
        world.seed();
        const std::optional<Timestamp> scheduledAt =
            status == u"draft" ? std::nullopt
                               : std::optional<Timestamp>(worldStart().addSecs(scheduledInMinutes * 60));
        auto composer = world.open({}, editedPost(status, scheduledAt));

        QCOMPARE(composer->title(), u"Edit post"_s);
        QCOMPARE(composer->caption(), u"Spring is here"_s);
        // An account that lost its connection stays selected and says so.
        QCOMPARE(composer->draft().accounts, (QStringList{u"ig1"_s, u"x3"_s}));
        // The message concerns x3: the composer keeps it selected and raises an issue rather than
        // dropping it silently from the post.
        QVERIFY(corvanel::localIssues(composer->facts()).contains(u"@d needs to be reconnected."_s));
        QCOMPARE(composer->draft().overrideOf(u"ig1"_s), u"Spring, in pictures"_s);
        // The section opens by itself because the post already has a custom caption; in `sections`
        // it stays closed until one is added.
        QVERIFY(composer->showOverrides());
        QCOMPARE(composer->draft().igFormatOf(u"ig1"_s), u"reel"_s);
        QCOMPARE(composer->draft().thread, (QStringList{u"Part two"_s, u"3"_s}));
        QCOMPARE(composer->media()->crops(), QStringList{u"1:1"_s});
        QCOMPARE(composer->media()->readyMedia().size(), 1);
        QCOMPARE(composer->when(), when);
        // A draft has no time to compare; dereferencing the empty optional would be undefined.
        if (scheduledAt)
            QCOMPARE(composer->pickedTime(), scheduledAt->toDateTime());
        QCOMPARE(corvanel::localIssues(composer->facts()).contains(u"That time has passed."_s), timePassed);
        // The client of an existing post is fixed, so the row label also loses its "Change client"
        // part.
        QVERIFY(!composer->canChangeClient());
        QCOMPARE(composer->clientRowLabel(), u"Client: Bloom"_s);
        QVERIFY(!composer->captionTakesFocus(1600));
        // Nothing has been changed yet, so there is no unsent edit to tell the user about.
        QCOMPARE(composer->closeNotice(), QString());
        // A post that is already saved says "Save" in Pick mode, where a new one says "Schedule".
        if (when == Composer::When::Pick)
            QCOMPARE(composer->buttonLabel(), u"Save"_s);
    }

    void localIssues_data()
    {
        QTest::addColumn<QStringList>("accounts");
        QTest::addColumn<QString>("caption");
        // Empty means that ig1 gets no custom caption and uses the main one.
        QTest::addColumn<QString>("instagramCaption");
        QTest::addColumn<Composer::When>("when");
        // Seconds before the world's present time; -1 means that no time is picked.
        QTest::addColumn<int>("pickedSecondsAgo");
        QTest::addColumn<bool>("withMedia");
        QTest::addColumn<QStringList>("issues");

        const QStringList x{u"x1"_s};
        const QString x280(280, u'a');
        const QString x281(281, u'a');
        QTest::newRow("X at its limit") << x << x280 << QString() << Composer::When::Queue << -1 << false
                                        << QStringList();
        QTest::newRow("X one over") << x << x281 << QString() << Composer::When::Queue << -1 << false
                                    << QStringList{u"@b: 1 characters over the X limit."_s};
        // Each account is measured by its own text: x1 by the five letters of "Short", ig1 by its
        // 2201 letters, one more than the 2200 allowed. The photo keeps the missing-media issue
        // out of the result.
        QTest::newRow("Instagram custom caption over")
            << QStringList{u"ig1"_s, u"x1"_s} << u"Short"_s << QString(2201, u'a') << Composer::When::Queue << -1
            << true << QStringList{u"@a: 1 characters over the Instagram limit."_s};
        // Both accounts lack media, but the message names the platform and not the account, so it
        // must appear once.
        QTest::newRow("two Instagram accounts without media, said once")
            << QStringList{u"ig1"_s, u"ig2"_s} << u"Hi"_s << QString() << Composer::When::Queue << -1 << false
            << QStringList{u"Instagram needs at least one photo or video."_s};
        QTest::newRow("no accounts") << QStringList() << u"Hi"_s << QString() << Composer::When::Queue << -1
                                     << false << QStringList{u"Choose at least one account."_s};
        QTest::newRow("a draft needs neither accounts nor media")
            << QStringList() << u"Hi"_s << QString() << Composer::When::Draft << -1 << false << QStringList();
        QTest::newRow("a draft for Instagram without media")
            << QStringList{u"ig1"_s} << u"Hi"_s << QString() << Composer::When::Draft << -1 << false
            << QStringList();
        // A time just gone by is still accepted: 59 seconds pass and 61 do not, so the tolerance
        // ends at about a minute.
        QTest::newRow("picked 59 s ago") << x << u"Hi"_s << QString() << Composer::When::Pick << 59 << false
                                         << QStringList();
        QTest::newRow("picked 61 s ago") << x << u"Hi"_s << QString() << Composer::When::Pick << 61 << false
                                         << QStringList{u"That time has passed."_s};
        // Three issues at once fix the order: ig1's missing media, then x1's long caption, as the
        // accounts were selected, and the time last.
        QTest::newRow("in order: accounts, then time")
            << QStringList{u"ig1"_s, u"x1"_s} << x281 << QString() << Composer::When::Pick << 61 << false
            << QStringList{u"Instagram needs at least one photo or video."_s,
                           u"@b: 1 characters over the X limit."_s, u"That time has passed."_s};
    }

    void localIssues()
    {
        QFETCH(QStringList, accounts);
        QFETCH(QString, caption);
        QFETCH(QString, instagramCaption);
        QFETCH(Composer::When, when);
        QFETCH(int, pickedSecondsAgo);
        QFETCH(bool, withMedia);
        QFETCH(QStringList, issues);

        World world;
        world.seed();
        world.selectClient(u"c1"_s);
        auto composer = world.open();
        // Replaces the default selection of four accounts, whose own issues would otherwise mix
        // with those of the row.
        selectOnly(*composer, accounts);
        composer->setCaption(caption);
        if (!instagramCaption.isEmpty()) {
            // `addOverride` starts the custom caption as a copy of the main one; `setOverride`
            // then puts the row's text in its place.
            composer->addOverride(u"ig1"_s);
            composer->setOverride(u"ig1"_s, instagramCaption);
        }
        if (withMedia)
            composer->addLibraryItems(QList<MediaItem>{makeItem(u"m1"_s)});
        composer->setWhen(when);
        // Zero would be a real pick, the present moment, so a negative number is what marks
        // "none".
        if (pickedSecondsAgo >= 0)
            composer->pickTime(world.clock.now().addSecs(-pickedSecondsAgo));

        // Comparing whole lists checks the order and that nothing is said twice, not just that a
        // message is present.
        QCOMPARE(corvanel::localIssues(composer->facts()), issues);
        QCOMPARE(composer->footerFirstIsIssue(), !issues.isEmpty());
        if (!issues.isEmpty())
            QCOMPARE(composer->footerFirstLine(), issues.first());
    }

    void confirmationCostAndFooter()
    {
        World world;
        world.seed();
        world.selectClient(u"c1"_s);
        auto composer = world.open();

        selectOnly(*composer, {u"ig1"_s, u"x1"_s, u"x2"_s});
        QCOMPARE(corvanel::confirmation(composer->facts()), u"Posting to @a on Instagram, @b on X and @c on X"_s);
        // Draft mode changes the opening words, since nothing is going to be posted.
        composer->setWhen(Composer::When::Draft);
        QCOMPARE(corvanel::confirmation(composer->facts()), u"Draft for @a on Instagram, @b on X and @c on X"_s);
        // The composer is still in Draft mode here, yet an empty selection gives the same neutral
        // sentence instead of "Draft for" with no names.
        selectOnly(*composer, {});
        QCOMPARE(corvanel::confirmation(composer->facts()), u"No accounts selected"_s);

        // One X account: a caption with a link and two thread parts without, one part of spaces only.
        selectOnly(*composer, {u"x1"_s});
        composer->setCaption(u"Read it at bloom.com today"_s);
        for (const QString &part : {u"Two"_s, u"   "_s, u"Three"_s}) {
            composer->addThreadPart();
            // `count() - 1` is the part that was added on the line before.
            composer->setThreadPart(composer->threadParts()->count() - 1, part);
        }
        // The cost is a floating-point sum, so an exact comparison with 0.23 could fail on
        // rounding alone.
        QVERIFY(qFuzzyCompare(corvanel::estimatedCost(composer->facts()), 0.23));
        // The options meant for the platform leave out the part of spaces. The draft itself keeps
        // blank parts, as `snapshotIsSavedAfterThePause` shows.
        QCOMPARE(composer->draft().optionsFor(makeAccount(u"x1"_s, u"c1"_s, u"x"_s, u"b"_s)),
                 (QJsonObject{{u"thread"_s, QJsonArray{u"Two"_s, u"Three"_s}}}));

        // Draft: no time; cost only.
        QCOMPARE(composer->footerSecondLine(), u"X cost ≈ $0.230"_s);
        composer->setWhen(Composer::When::Pick);
        // The world starts at 14:07 UTC; 3600 - 420 = 3180 seconds, or 53 minutes, later it is
        // 15:00. London is on UTC in early March, so the text shows the same hour.
        composer->pickTime(worldStart().addSecs(3600 - 7 * 60));
        QCOMPARE(composer->footerSecondLine(), u"Today, 15:00 London  ·  X cost ≈ $0.230"_s);
        QCOMPARE(composer->whenText(), u"Today, 15:00 (London)"_s);
        QCOMPARE(composer->footerFirstLine(), u"Posting to @b on X"_s);
        composer->setWhen(Composer::When::Now);
        // The picked time from before must not show up once the mode is Now.
        QCOMPARE(composer->footerSecondLine(), u"X cost ≈ $0.230"_s);
    }

    void modeTexts_data()
    {
        QTest::addColumn<QString>("client");
        QTest::addColumn<Composer::When>("when");
        QTest::addColumn<bool>("picked");
        QTest::addColumn<QString>("whenText");
        QTest::addColumn<QString>("button");

        // At 14:07 UTC in London the next of 09:00 and 17:00 is today's 17:00.
        QTest::newRow("queue with a slot")
            << u"c1"_s << Composer::When::Queue << false << u"Next free slot: Today, 17:00 (London)"_s
            << u"Add to queue"_s;
        // Without posting times there is no slot to offer, but the mode and its button text stay
        // the same.
        QTest::newRow("queue without posting times")
            << u"c2"_s << Composer::When::Queue << false << u"No posting times set for this client"_s
            << u"Add to queue"_s;
        QTest::newRow("pick without a time")
            << u"c1"_s << Composer::When::Pick << false << u"Choose a date and time"_s << u"Schedule"_s;
        // The test picks 14:00 UTC on 5 March 2026. New York is five hours behind until its clocks
        // change on 8 March, which gives 09:00 the next day.
        QTest::newRow("pick with a time in New York")
            << u"c2"_s << Composer::When::Pick << true << u"Tomorrow, 09:00 (New York)"_s << u"Schedule"_s;
        QTest::newRow("now") << u"c1"_s << Composer::When::Now << false
                             << u"Publishes as soon as you tap Post Now"_s << u"Post now"_s;
        QTest::newRow("draft") << u"c1"_s << Composer::When::Draft << false
                               << u"Saved for later; it won't be published"_s << u"Save draft"_s;
    }

    void modeTexts()
    {
        QFETCH(QString, client);
        QFETCH(Composer::When, when);
        QFETCH(bool, picked);
        QFETCH(QString, whenText);
        QFETCH(QString, button);

        World world;
        world.seed();
        world.selectClient(client);
        auto composer = world.open();
        // The spy has to exist before `setWhen`, because the signal is expected during that call.
        QSignalSpy sheet(composer.get(), &Composer::timeSheetRequested);
        // Choosing "Pick time" with no time asks for the time sheet at once.
        QCOMPARE(composer->setWhen(when), when == Composer::When::Pick);
        QCOMPARE(sheet.count(), when == Composer::When::Pick ? 1 : 0);
        if (picked)
            composer->pickTime(QDateTime(QDate(2026, 3, 5), QTime(14, 0), QTimeZone::utc()));
        // The next free slot is worked out asynchronously, so `whenText` is ready only once the
        // slot is valid. Client c2 has no posting times and never gets one; waiting for it would
        // run into the timeout.
        if (client == u"c1" && when == Composer::When::Queue)
            QTRY_VERIFY(composer->queueSlot().isValid());
        QCOMPARE(composer->whenText(), whenText);
        QCOMPARE(composer->whenIsPick(), when == Composer::When::Pick);
        QCOMPARE(composer->buttonLabel(), button);
    }

    // The one rule behind the footer button and Ctrl/Cmd+Enter.
    void primaryActionRule_data()
    {
        QTest::addColumn<bool>("client");
        QTest::addColumn<bool>("uploading");
        QTest::addColumn<bool>("submitting");
        QTest::addColumn<bool>("withIssues");
        QTest::addColumn<bool>("enabled");

        QTest::newRow("ready") << true << false << false << false << true;
        // Issues leave the button working; only a missing client, an upload or a submission turns
        // it off.
        QTest::newRow("issues do not disable it") << true << false << false << true << true;
        QTest::newRow("a file uploads") << true << true << false << false << false;
        QTest::newRow("no client") << false << false << false << true << false;
        QTest::newRow("a submission runs or went through") << true << false << true << false << false;
    }

    void primaryActionRule()
    {
        QFETCH(bool, client);
        QFETCH(bool, uploading);
        QFETCH(bool, submitting);
        QFETCH(bool, withIssues);
        QFETCH(bool, enabled);

        // The facts are filled in by hand, without a world or a composer, so each condition can be
        // set on its own, including states that are hard to reach through the interface.
        ComposerFacts facts;
        if (client) {
            Client bloom;
            bloom.id = u"c1"_s;
            facts.client = bloom;
            facts.draft.clientId = bloom.id;
        }
        if (!withIssues) {
            // The account goes in twice: its id in the draft and the full account in `selected`.
            // Leaving both empty is what creates the issue for the other rows.
            facts.draft.accounts = {u"x1"_s};
            facts.selected = {makeAccount(u"x1"_s, u"c1"_s, u"x"_s, u"b"_s)};
        }
        facts.uploading = uploading;
        facts.submitting = submitting;
        facts.now = worldStart();
        // Checks the setup itself. It also shows that an upload or a submission is not an issue:
        // those rows have an empty list and a disabled button.
        QCOMPARE(corvanel::localIssues(facts).isEmpty(), client && !withIssues);
        QCOMPARE(corvanel::primaryActionEnabled(facts), enabled);
    }

    void counters_data()
    {
        QTest::addColumn<QString>("account");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("tone");
        QTest::addColumn<QString>("accessible");

        // 252 is 90 % of 280 and still has the quiet tone; one character more changes it to Info,
        // and Danger starts only past the limit.
        QTest::newRow("X at 252") << u"x1"_s << QString(252, u'a') << u"252 / 280"_s << int(Tone::Secondary)
                                  << u"X: 252 of 280 characters"_s;
        QTest::newRow("X at 253") << u"x1"_s << QString(253, u'a') << u"253 / 280"_s << int(Tone::Info)
                                  << u"X: 253 of 280 characters"_s;
        QTest::newRow("X at 281") << u"x1"_s << QString(281, u'a') << u"281 / 280"_s << int(Tone::Danger)
                                  << u"X: 281 of 280 characters, over the limit"_s;
        QTest::newRow("Instagram link") << u"ig1"_s << u"https://bloom.com"_s << u"17 / 2200"_s
                                        << int(Tone::Secondary) << u"Instagram: 17 of 2200 characters"_s;
    }

    void counters()
    {
        QFETCH(QString, account);
        QFETCH(QString, caption);
        QFETCH(QString, text);
        QFETCH(int, tone);
        QFETCH(QString, accessible);

        World world;
        world.seed();
        world.selectClient(u"c1"_s);
        auto composer = world.open();
        selectOnly(*composer, {account});
        composer->setCaption(caption);
        // With one account selected there is exactly one counter, so row 0 below is the right one.
        QCOMPARE(composer->counters()->count(), 1);
        const auto counter = composer->counters()->at<CaptionCounterRow>(0);
        QCOMPARE(counter.text, text);
        QCOMPARE(counter.tone, tone);
        QCOMPARE(counter.accessibleLabel, accessible);
    }

    // Which sections show, and what the per-account options, the thread and the preview hold.
    void sections()
    {
        World world;
        world.seed();
        world.selectClient(u"c1"_s);
        auto composer = world.open();
        QSignalSpy saved(composer.get(), &Composer::draftSaved);

        selectOnly(*composer, {u"x1"_s});
        QVERIFY(composer->threadVisible());
        QVERIFY(!composer->overridesVisible());
        QCOMPARE(composer->counters()->count(), 1);
        QCOMPARE(composer->previewPlatform(), u"x"_s);
        composer->toggleAccount(u"ig1"_s);
        QVERIFY(composer->overridesVisible());
        QVERIFY(!composer->showOverrides());
        // The rows follow the order of selection: x1 was chosen first, so X stands before
        // Instagram.
        QCOMPARE(column(*composer->counters(), u"key"_s), (QStringList{u"x"_s, u"instagram"_s}));
        QCOMPARE(composer->previewPlatforms().size(), 2);

        // A custom caption starts as the main caption and then goes its own way.
        composer->setCaption(u"Main"_s);
        composer->addOverride(u"ig1"_s);
        composer->setCaption(u"Main, later"_s);
        QCOMPARE(composer->draft().textFor(u"ig1"_s), u"Main"_s);
        QCOMPARE(composer->accountOptions()->at<AccountOptionRow>(1).overrideHint, u"Caption for @a"_s);
        composer->removeOverride(u"ig1"_s);
        QCOMPARE(composer->draft().textFor(u"ig1"_s), u"Main, later"_s);

        // Removing part 2 of three renumbers the rest; empty parts are not changes.
        QVERIFY(saved.wait(2000));
        saved.clear();
        QCOMPARE(composer->threadButtonLabel(), u"Make it a thread on X"_s);
        for (int i = 0; i < 3; ++i)
            composer->addThreadPart();
        QVERIFY(!saved.wait(100));
        composer->setThreadPart(0, u"first"_s);
        composer->setThreadPart(2, u"a 😀"_s);
        // Index 1 is the part that was left empty, so the two written parts move together and keep
        // their order.
        composer->removeThreadPart(1);
        QCOMPARE(composer->draft().thread, (QStringList{u"first"_s, u"a 😀"_s}));
        // The main caption is part 1 of the thread, so the first entry of the list is called part
        // 2.
        QCOMPARE(column(*composer->threadParts(), u"hint"_s),
                 (QStringList{u"Thread part 2 (X only)"_s, u"Thread part 3 (X only)"_s}));
        // "first" has 5 characters; in "a 😀" the letter and the space count one each and the emoji
        // two, which makes 4.
        QCOMPARE(column(*composer->threadParts(), u"count"_s), (QStringList{u"5 / 280"_s, u"4 / 280"_s}));
        QCOMPARE(composer->threadButtonLabel(), u"Add another part"_s);

        // The preview follows the selection.
        composer->setPreviewPlatform(u"instagram"_s);
        QVERIFY(composer->previewIsInstagram());
        QCOMPARE(composer->previewAccountId(), u"ig1"_s);
        // Removing the account that was being previewed must not leave the preview on a platform
        // with no account; it falls back to X.
        composer->toggleAccount(u"ig1"_s);
        QCOMPARE(composer->previewPlatform(), u"x"_s);
        // One block for the main caption and one for each of the two thread parts.
        QCOMPARE(composer->xPreview().blocks.size(), 3);
        selectOnly(*composer, {});
        QVERIFY(!composer->previewVisible());
    }

    void changingTheClient()
    {
        World world;
        world.seed();
        world.selectClient(u"c1"_s);
        auto composer = world.open();
        // Fills the draft with things that belong to client c1, the photo and the custom caption,
        // and with things that do not depend on a client, the format and the thread.
        composer->addLibraryItems(QList<MediaItem>{makeItem(u"m1"_s)});
        composer->addOverride(u"ig1"_s);
        composer->setIgFormat(u"ig1"_s, u"story"_s);
        composer->addThreadPart();
        composer->setThreadPart(0, u"kept"_s);

        composer->chooseClient(u"c2"_s);
        QCOMPARE(composer->clientId(), u"c2"_s);
        // Media, custom captions and accounts belong to the old client and must go, or they could
        // end up in the new client's post.
        QCOMPARE(composer->media()->attachments()->count(), 0);
        QVERIFY(!composer->draft().overrideOf(u"ig1"_s));
        QVERIFY(composer->draft().accounts.isEmpty());
        // The format stays stored under ig1's id although c2 has no such account; with ig1
        // unselected it has no effect on the selection.
        QCOMPARE(composer->draft().igFormatOf(u"ig1"_s), u"story"_s);
        QCOMPARE(composer->draft().thread, QStringList{u"kept"_s});
        // The time zone and the posting times come from the client, so both follow the change at
        // once.
        QCOMPARE(composer->zone(), u"America/New_York"_s);
        QCOMPARE(composer->whenText(), u"No posting times set for this client"_s);
    }

    // The unsent post: what is written 400 ms after the last change, and under which keys.
    void snapshotIsSavedAfterThePause()
    {
        World world;
        world.seed();
        world.selectClient(u"c1"_s);
        auto composer = world.open();
        QSignalSpy saved(composer.get(), &Composer::draftSaved);

        selectOnly(*composer, {u"ig1"_s, u"x1"_s});
        composer->setCaption(u"Hello"_s);
        // Added after the caption was set, so the custom caption starts as "Hello"; that is the
        // text expected under "overrides" below.
        composer->addOverride(u"x1"_s);
        composer->setIgFormat(u"ig1"_s, u"reel"_s);
        // Of the two parts only the second gets a text. The empty first one must be stored as
        // well, or "Second" would come back in the wrong place.
        composer->addThreadPart();
        composer->addThreadPart();
        composer->setThreadPart(1, u"Second"_s);
        composer->addLibraryItems(QList<MediaItem>{makeItem(u"m1"_s), makeItem(u"m2"_s, u"video"_s)});
        // The file does not exist, so its upload cannot succeed and it never gets a media id that
        // could be stored.
        composer->addFiles({QUrl::fromLocalFile(world.dir.filePath(u"missing.jpg"_s))});
        composer->setWhen(Composer::When::Pick);
        composer->pickTime(QDateTime(QDate(2026, 3, 5), QTime(9, 0), QTimeZone::utc()));
        QVERIFY(saved.wait(2000));
        // All the changes above come within one pause and must end in a single write, not one
        // write per change.
        QCOMPARE(saved.count(), 1);

        const QJsonObject item1 = makeItem(u"m1"_s).brief.toJson();
        const QJsonObject item2 = makeItem(u"m2"_s, u"video"_s).brief.toJson();
        // The order of keys does not matter when JSON objects are compared, but the order inside
        // arrays does, so accounts, thread and media are checked in sequence.
        const QJsonObject expected{
            {u"client_id"_s, u"c1"_s},
            {u"caption"_s, u"Hello"_s},
            {u"accounts"_s, QJsonArray{u"ig1"_s, u"x1"_s}},
            {u"overrides"_s, QJsonObject{{u"x1"_s, u"Hello"_s}}},
            {u"ig_format"_s, QJsonObject{{u"ig1"_s, u"reel"_s}}},
            {u"thread"_s, QJsonArray{u""_s, u"Second"_s}},
            // The file that failed to upload is left out.
            {u"media"_s, QJsonArray{QJsonObject{{u"media_id"_s, u"m1"_s}, {u"crop"_s, u"4:5"_s}, {u"item"_s, item1}},
                                    QJsonObject{{u"media_id"_s, u"m2"_s}, {u"crop"_s, u"4:5"_s}, {u"item"_s, item2}}}},
            {u"when"_s, u"pick"_s},
            {u"picked"_s, u"2026-03-05T09:00:00.000Z"_s},
        };
        QCOMPARE(world.storedDraft(), std::optional<QJsonObject>(expected));
        // The snapshot is the draft's own JSON form, so a field added to the draft has to be added
        // to the expected object too.
        QCOMPARE(composer->draft().toJson(), expected);
    }

    void closingWithinThePauseKeepsTheEarlierSnapshot()
    {
        World world;
        world.seed();
        const QJsonObject earlier{{u"caption"_s, u"Earlier"_s}, {u"accounts"_s, QJsonArray{u"x1"_s}}};
        // Has to be stored before `open()`, which is when the composer looks for an unsent post.
        world.storeDraft(earlier);
        auto composer = world.open();
        QCOMPARE(composer->caption(), u"Earlier"_s);

        composer->setCaption(u"Later"_s);
        // Closes before the 400 ms are over. Closing does not write the pending change, so the
        // cache must still hold "Earlier".
        composer->close();
        // Gives a write started by `close()` time to reach the cache, where the next line would
        // see it.
        QTest::qWait(100);
        QCOMPARE(world.storedDraft(), std::optional<QJsonObject>(earlier));
        QCOMPARE(composer->closeNotice(),
                 u"Kept as an unsent post. It will be here when you open New Post again."_s);
    }

    void restoreRules_data()
    {
        QTest::addColumn<QJsonObject>("stored");
        QTest::addColumn<bool>("restored");

        const QJsonObject media{{u"media_id"_s, u"m1"_s},
                                {u"crop"_s, u"9:16"_s},
                                {u"item"_s, makeItem(u"m1"_s).brief.toJson()}};
        // A caption or at least one media item makes an entry worth restoring. Accounts alone, or
        // a thread alone as in the next row, do not.
        QTest::newRow("empty caption, no media")
            << QJsonObject{{u"caption"_s, u""_s}, {u"media"_s, QJsonArray()}, {u"accounts"_s, QJsonArray{u"x1"_s}}}
            << false;
        // A null caption and a missing media key must be treated like empty ones.
        QTest::newRow("null caption, media missing")
            << QJsonObject{{u"caption"_s, QJsonValue()}, {u"thread"_s, QJsonArray{u"part"_s}}} << false;
        QTest::newRow("only media") << QJsonObject{{u"caption"_s, u""_s}, {u"media"_s, QJsonArray{media}}} << true;
        QTest::newRow("everything")
            << QJsonObject{{u"client_id"_s, u"c2"_s},
                           {u"caption"_s, u"Unsent"_s},
                           {u"accounts"_s, QJsonArray{u"x1"_s}},
                           {u"overrides"_s, QJsonObject{{u"x1"_s, u"Custom"_s}}},
                           {u"ig_format"_s, QJsonObject{{u"ig1"_s, u"story"_s}}},
                           {u"thread"_s, QJsonArray{u"Two"_s, u""_s}},
                           {u"media"_s, QJsonArray{media}},
                           {u"when"_s, u"pick"_s},
                           {u"picked"_s, u"2026-03-06T10:00:00.000Z"_s}}
            << true;
        // An unknown mode falls back to Queue, and a null client id falls back to the client
        // selected in the app, here c1.
        QTest::newRow("a mode that names none")
            << QJsonObject{{u"caption"_s, u"Unsent"_s}, {u"when"_s, u"later"_s}, {u"client_id"_s, QJsonValue()}}
            << true;
    }

    void restoreRules()
    {
        QFETCH(QJsonObject, stored);
        QFETCH(bool, restored);

        World world;
        world.seed();
        world.selectClient(u"c1"_s);
        world.storeDraft(stored);
        // Built by hand and not through `world.open()`, so that both spies are connected before
        // `open()` can send anything.
        auto composer = std::make_unique<Composer>(*world.state);
        QSignalSpy notices(composer.get(), &Composer::notice);
        QSignalSpy looked(composer.get(), &Composer::restoreFinished);
        composer->open();
        // The signal comes whether or not something was restored, so the rows that restore nothing
        // do not have to wait for a timeout.
        QTRY_COMPARE_WITH_TIMEOUT(looked.count(), 1, 15000);

        // The entry stays in the cache either way: only a successful submission removes it.
        QCOMPARE(world.storedDraft(), std::optional<QJsonObject>(stored));
        QCOMPARE(notices.count(), restored ? 1 : 0);
        if (!restored) {
            QCOMPARE(composer->caption(), QString());
            // An entry that is not restored has no effect at all: the new post gets its four
            // default accounts, not the single x1 stored in the first row.
            QCOMPARE(composer->draft().accounts, (QStringList{u"ig1"_s, u"ig2"_s, u"x1"_s, u"x2"_s}));
            QVERIFY(composer->draft().thread.isEmpty());
            return;
        }
        QCOMPARE(notices.first().at(0).toString(), u"Restored your unsent post"_s);
        QCOMPARE(notices.first().at(1).toBool(), false);
        QCOMPARE(composer->caption(), stored.value(u"caption"_s).toString());
        // `toString` returns its default for a null or missing value, so the expectation follows
        // the same fallback to c1.
        QCOMPARE(composer->clientId(), stored.value(u"client_id"_s).toString(u"c1"_s));
        QStringList accounts;
        for (const QJsonValue &id : stored.value(u"accounts"_s).toArray())
            accounts.append(id.toString());
        // A restored entry without accounts leaves the selection empty; the default accounts must
        // not fill in for it.
        QCOMPARE(composer->draft().accounts, accounts);
        // Counts the parts as stored, empty ones included: the "everything" row has "Two" and an
        // empty part, so 2.
        QCOMPARE(composer->draft().thread.size(), stored.value(u"thread"_s).toArray().size());
        QCOMPARE(composer->media()->crops().size(), stored.value(u"media"_s).toArray().size());
        // Only the "everything" row has custom captions, so this branch checks the fields that row
        // alone supplies.
        if (stored.contains(u"overrides"_s)) {
            QCOMPARE(composer->draft().overrideOf(u"x1"_s), u"Custom"_s);
            QVERIFY(composer->showOverrides());
            QCOMPARE(composer->draft().igFormatOf(u"ig1"_s), u"story"_s);
            QCOMPARE(composer->media()->crops(), QStringList{u"9:16"_s});
            QCOMPARE(composer->when(), Composer::When::Pick);
            QCOMPARE(composer->pickedTime(), QDateTime(QDate(2026, 3, 6), QTime(10, 0), QTimeZone::utc()));
            // The zone comes from the restored client c2, not from c1, which is the one selected
            // in the app.
            QCOMPARE(composer->zone(), u"America/New_York"_s);
        } else if (stored.contains(u"when"_s)) {
            QCOMPARE(composer->when(), Composer::When::Queue);
        }
    }

    void editedPostRestoresItsUnsentEdit()
    {
        World world;
        world.seed();
        const Post post = editedPost(u"draft"_s, std::nullopt);
        // This entry is stored under the post's id and the next one under the key for new posts.
        // Both exist at once to show that editing a post reads only its own.
        world.storeDraft(QJsonObject{{u"caption"_s, u"Edited offline"_s}, {u"accounts"_s, QJsonArray{u"ig1"_s}},
                                     {u"when"_s, u"draft"_s}},
                         post.id);
        world.storeDraft(QJsonObject{{u"caption"_s, u"A new post"_s}});
        auto composer = world.open({}, post);
        QCOMPARE(composer->draftKey(), post.id);
        QCOMPARE(composer->caption(), u"Edited offline"_s);
        // The account list is replaced as a whole: x3, which the post itself has, is gone because
        // the unsent edit does not name it.
        QCOMPARE(composer->draft().accounts, QStringList{u"ig1"_s});
        // Custom captions of the post stay unless the unsent edit names them.
        QCOMPARE(composer->draft().overrideOf(u"ig1"_s), u"Spring, in pictures"_s);
    }
};

// Supplies `main()` and the application object whose event loop the timers, signals and waits
// above need. The `.moc` include after it is required because the `Q_OBJECT` class is defined in a
// .cpp file.
QTEST_MAIN(ComposerStateTest)
#include "tst_composer_state.moc"
