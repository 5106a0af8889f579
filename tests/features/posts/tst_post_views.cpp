/*
 * Builds the row, detail and target views from fixture records and compares the texts and flags
 * they would show. The time is passed into the builders, so a fixed now gives the same "Today" or
 * "Tomorrow" whenever the tests run, and expected times are reckoned in the client's or the post's
 * zone. Tiles and accounts come out as QVariantList, which unwrap() turns back into typed lists
 * before they are compared.
 */
#include "features/posts/post_detail.h"
#include "features/posts/post_row.h"

#include "post_fixtures.h"

#include <QTest>

using namespace Qt::StringLiterals;
using namespace corvanel;
using postfixtures::at;
using postfixtures::utc;

// Lets a whole Post be a test column, which travels in a QVariant. It has to stand outside any
// namespace and before the first addColumn<Post>.
Q_DECLARE_METATYPE(corvanel::Post)

namespace {

// Wednesday 4 March 2026, noon UTC; the fixture client is in Paris (UTC+1).
const QDateTime now = utc(u"2026-03-04T12:00:00Z"_s);

// A variant holding some other type yields a default-built T, so a wrong type shows up as empty
// texts in the comparisons and not as an error here.
template <typename T> QList<T> unwrap(const QVariantList &list)
{
    QList<T> out{};
    for (const QVariant &v : list)
        out.append(v.value<T>());
    return out;
}

QStringList titles(const QVariantList &tiles)
{
    QStringList out{};
    for (const DetailTile &t : unwrap<DetailTile>(tiles))
        out.append(t.title);
    return out;
}

} // namespace

class PostViewsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void rowTexts_data();
    void rowTexts();
    void rowBottomLine();
    void carouselAspect_data();
    void carouselAspect();
    void targetSubtitle_data();
    void targetSubtitle();
    void openableLinks_data();
    void openableLinks();
    void targetTiles();
    void scheduleSection();
    void reviewSection_data();
    void reviewSection();
    void failureAndCaption();
};

void PostViewsTest::rowTexts_data()
{
    QTest::addColumn<Post>("post");
    QTest::addColumn<bool>("clientKnown");
    QTest::addColumn<bool>("showClient");
    // What the row decides, against showClient, which is what the list asks for: the client is
    // shown when it is both asked for and known.
    QTest::addColumn<bool>("showsClient");
    QTest::addColumn<QString>("time");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<bool>("placeholder");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("error");

    // The visible caption falls back to the placeholder, but the spoken label keeps the caption as
    // stored: the space after the full stop and the three of the caption make four.
    Post spaces = postfixtures::post();
    spaces.caption = u"   "_s;
    QTest::newRow("caption of spaces, no time")
        << spaces << true << false << false << u"No time set"_s << u"No caption"_s << true
        << u"Draft post for Bakery.    "_s << QString();

    // 09:00 UTC on 5 March is 10:00 in Paris, one day after now. The visible caption is trimmed
    // while the label keeps its spaces and line break.
    Post scheduled = postfixtures::post(u"scheduled"_s);
    scheduled.caption = u"  Fresh bread \n"_s;
    scheduled.scheduledAt = at(u"2026-03-05T09:00:00Z"_s);
    QTest::newRow("scheduled, shown in the client's zone, all clients listed")
        << scheduled << true << true << true << u"Tomorrow, 10:00"_s << u"Fresh bread"_s << false
        << u"Scheduled post for Bakery, Tomorrow, 10:00.   Fresh bread \n"_s << QString();

    // With no client to ask, the post's own zone counts: 08:15 UTC is 03:15 in New York, five
    // hours behind on that date. The publishing time stands in for the missing scheduled one, and
    // the label drops "for" and the name.
    Post published = postfixtures::post(u"published"_s);
    published.caption = u"Hi"_s;
    published.timezone = u"America/New_York"_s;
    published.publishedAt = at(u"2026-03-04T08:15:00Z"_s);
    QTest::newRow("published without a scheduled time, client unknown")
        << published << false << true << false << u"Today, 03:15"_s << u"Hi"_s << false
        << u"Published post, Today, 03:15. Hi"_s << QString();

    // The status alone brings up no error line; there has to be a reason to show. The label of a
    // post without a caption still ends in the space that would precede it.
    Post failedQuietly = postfixtures::post(u"failed"_s);
    QTest::newRow("failed without a reason")
        << failedQuietly << true << false << false << u"No time set"_s << u"No caption"_s << true
        << u"Failed post for Bakery. "_s << QString();

    Post failed = postfixtures::post(u"failed"_s);
    failed.lastError = u"Token expired"_s;
    QTest::newRow("failed with a reason")
        << failed << true << false << false << u"No time set"_s << u"No caption"_s << true
        << u"Failed post for Bakery. "_s << u"Token expired"_s;

    // The reason is the same kind of text as in the row above, so only the status can hide it.
    Post draftWithReason = postfixtures::post(u"draft"_s);
    draftWithReason.lastError = u"Old failure"_s;
    QTest::newRow("a reason left on a draft is not shown")
        << draftWithReason << true << false << false << u"No time set"_s << u"No caption"_s << true
        << u"Draft post for Bakery. "_s << QString();
}

void PostViewsTest::rowTexts()
{
    QFETCH(Post, post);
    QFETCH(bool, clientKnown);
    QFETCH(bool, showClient);
    QFETCH(bool, showsClient);
    QFETCH(QString, time);
    QFETCH(QString, caption);
    QFETCH(bool, placeholder);
    QFETCH(QString, label);
    QFETCH(QString, error);

    const Client client = postfixtures::client();
    // The unknown client is passed as a null pointer, which the builder has to accept. The
    // accounts are empty, as these rows check texts alone.
    const PostRowView row = PostRowView::build(post, clientKnown ? &client : nullptr, {}, showClient, now);
    QCOMPARE(row.showsClient, showsClient);
    QCOMPARE(row.timeText, time);
    QCOMPARE(row.captionText, caption);
    QCOMPARE(row.captionIsPlaceholder, placeholder);
    QCOMPARE(row.accessibleLabel, label);
    // The flag is tied to the text: an error line is shown exactly when there is something to put
    // in it.
    QCOMPARE(row.showsError, !error.isEmpty());
    QCOMPARE(row.errorText, error);
}

// Four accounts at most, counted among those still known; the media count only for several media.
void PostViewsTest::rowBottomLine()
{
    Post post = postfixtures::post(u"scheduled"_s);
    // Six targets, of which "gone" has no account in the map below, so five could be shown.
    for (const QString &id : {u"a1"_s, u"gone"_s, u"a2"_s, u"a3"_s, u"a4"_s, u"a5"_s})
        post.targets.append(postfixtures::target(id));
    post.pending = true;
    post.media = {postfixtures::medium(u"1:1"_s), postfixtures::medium(u"4:5"_s), postfixtures::medium({})};
    const auto accounts = postfixtures::accountsById({
        postfixtures::account(u"a1"_s, u"instagram"_s, u"bakery"_s),
        postfixtures::account(u"a2"_s, u"x"_s, u"bakery_x"_s),
        postfixtures::account(u"a3"_s, u"x"_s, u"three"_s),
        postfixtures::account(u"a4"_s, u"instagram"_s, u"four"_s),
        postfixtures::account(u"a5"_s, u"x"_s, u"five"_s),
    });

    const PostRowView row = PostRowView::build(post, nullptr, accounts, false, now);
    const QList<RowAccount> shown = unwrap<RowAccount>(row.accounts);
    QCOMPARE(shown.size(), 4);
    QCOMPARE(shown[0], (RowAccount{u"instagram"_s, u"@bakery"_s}));
    QCOMPARE(shown[1], (RowAccount{u"x"_s, u"@bakery_x"_s}));
    // The fourth place goes to a4, which shows that "gone" took none. Cutting the targets to four
    // before looking them up would leave just a1, a2 and a3.
    QCOMPARE(shown[3].label, u"@four"_s);
    QVERIFY(row.pending);
    QVERIFY(row.hasMedia);
    QVERIFY(row.showsMediaCount);
    QCOMPARE(row.mediaCountText, u" 3"_s);
    // The tag ends in the post's id, which keeps the tags of two rows in one list apart.
    QCOMPARE(row.heroTag, u"post-media-p1"_s);

    // The row holds what was built from three media, so it is built again to test the limit case
    // of one.
    post.media.resize(1);
    QVERIFY(!PostRowView::build(post, nullptr, accounts, false, now).showsMediaCount);
}

void PostViewsTest::carouselAspect_data()
{
    QTest::addColumn<std::optional<QString>>("crop");
    QTest::addColumn<double>("aspect");

    // The aspect is width over height: 4:5 gives 0.8 and 9:16 gives 0.5625.
    QTest::newRow("square") << std::optional(u"1:1"_s) << 1.0;
    QTest::newRow("portrait 4:5") << std::optional(u"4:5"_s) << 0.8;
    QTest::newRow("tall 9:16") << std::optional(u"9:16"_s) << 0.5625;
    QTest::newRow("no crop") << std::optional<QString>{} << 0.8;
    // The text is not simply divided, which would give about 1.78; a crop that is not known gets
    // the same 0.8 as no crop.
    QTest::newRow("unknown crop") << std::optional(u"16:9"_s) << 0.8;
}

void PostViewsTest::carouselAspect()
{
    QFETCH(std::optional<QString>, crop);
    QFETCH(double, aspect);
    QCOMPARE(carouselAspectFor(crop), aspect);

    Post post = postfixtures::post();
    // The first medium decides, and by its crop alone: its size would give 4.0 and the second
    // medium 1.0, yet the row's aspect is expected.
    post.media = {postfixtures::medium(crop, 4000, 1000), postfixtures::medium(u"1:1"_s)};
    QCOMPARE(PostDetailView::build(post, nullptr, {}, now).carouselAspect, aspect);
}

void PostViewsTest::targetSubtitle_data()
{
    QTest::addColumn<std::optional<QString>>("error");
    QTest::addColumn<std::optional<QString>>("captionOverride");
    QTest::addColumn<QString>("platform");
    QTest::addColumn<QString>("subtitle");

    using Opt = std::optional<QString>;
    // The order of choice is the error, then the custom caption, then the platform's name. This
    // row sets all three, so the first has to win.
    QTest::newRow("error wins over a custom caption")
        << Opt(u"Media rejected"_s) << Opt(u"Own words"_s) << u"x"_s << u"Media rejected"_s;
    QTest::newRow("an empty error does not count")
        << Opt(u""_s) << Opt(u"Own words"_s) << u"x"_s << u"Custom caption"_s;
    QTest::newRow("instagram") << Opt{} << Opt{} << u"instagram"_s << u"Instagram"_s;
    QTest::newRow("x") << Opt{} << Opt{} << u"x"_s << u"X"_s;
    // A platform without a display name of its own shows its stored code unchanged.
    QTest::newRow("another platform as stored") << Opt{} << Opt{} << u"threads"_s << u"threads"_s;
    // An empty platform makes the test pass no account at all, and the subtitle is then empty.
    QTest::newRow("removed account") << Opt{} << Opt{} << QString() << QString();
}

void PostViewsTest::targetSubtitle()
{
    QFETCH(std::optional<QString>, error);
    QFETCH(std::optional<QString>, captionOverride);
    QFETCH(QString, platform);
    QFETCH(QString, subtitle);

    PostTarget target = postfixtures::target(u"a1"_s);
    target.errorMessage = error;
    target.captionOverride = captionOverride;
    const Account account = postfixtures::account(u"a1"_s, platform, u"bakery"_s);
    // The namespace is spelled out because the test method of the same name would otherwise hide
    // the function.
    QCOMPARE(corvanel::targetSubtitle(target, platform.isEmpty() ? nullptr : &account), subtitle);
}

void PostViewsTest::openableLinks_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("opens");

    QTest::newRow("https") << u"https://www.instagram.com/p/abc/"_s << true;
    QTest::newRow("http") << u"http://x.com/bakery/status/1"_s << true;
    // QUrl lowers the scheme as it parses, on both sides of the comparison in the test, so
    // capitals make no difference.
    QTest::newRow("scheme in capitals") << u"HTTPS://x.com/i/1"_s << true;
    QTest::newRow("file") << u"file:///etc/passwd"_s << false;
    QTest::newRow("script") << u"javascript:alert(1)"_s << false;
    QTest::newRow("app scheme") << u"instagram://media?id=1"_s << false;
    // The scheme alone is not enough; the address has to name a host as well.
    QTest::newRow("no host") << u"https://"_s << false;
    QTest::newRow("relative") << u"/p/abc"_s << false;
    QTest::newRow("empty") << QString() << false;
}

void PostViewsTest::openableLinks()
{
    QFETCH(QString, address);
    QFETCH(bool, opens);
    // A refused address comes back as an empty QUrl, which callers test for. An accepted one comes
    // back unchanged.
    const QUrl url = openableLink(address);
    QCOMPARE(!url.isEmpty(), opens);
    if (opens)
        QCOMPARE(url, QUrl(address));
}

void PostViewsTest::targetTiles()
{
    // The link belongs to the target and not to the account, so it still opens after the account
    // is removed. Only the title and the tooltip lose their names and fall back to general words.
    PostTarget removed = postfixtures::target(u"gone"_s);
    removed.permalink = u"https://x.com/i/1"_s;
    removed.status = u"published"_s;
    const TargetTile gone = TargetTile::build(removed, nullptr);
    QCOMPARE(gone.title, u"Removed account"_s);
    QVERIFY(!gone.hasAccount);
    QVERIFY(gone.canOpen);
    QCOMPARE(gone.openTooltip, u"Open on platform"_s);
    QCOMPARE(gone.status, u"published"_s);

    // The account is known here, so the title and the tooltip are complete; the address alone
    // switches the link off and leaves it empty.
    PostTarget unsafe = postfixtures::target(u"a1"_s);
    unsafe.permalink = u"file:///C:/Windows/system32/calc.exe"_s;
    const Account account = postfixtures::account(u"a1"_s, u"instagram"_s, u"bakery"_s);
    const TargetTile tile = TargetTile::build(unsafe, &account);
    QCOMPARE(tile.title, u"@bakery"_s);
    QCOMPARE(tile.openTooltip, u"Open on Instagram"_s);
    QVERIFY(!tile.canOpen);
    QVERIFY(tile.link.isEmpty());
}

void PostViewsTest::scheduleSection()
{
    // New York is five hours behind UTC on this date, so 14:00 and 14:01 UTC read 09:00 and 09:01.
    // The post has no zone set and takes the client's.
    Post post = postfixtures::post(u"published"_s);
    post.scheduledAt = at(u"2026-03-04T14:00:00Z"_s);
    post.publishedAt = at(u"2026-03-04T14:01:00Z"_s);
    post.pending = true;
    const Client client = postfixtures::client(u"Bakery"_s, u"America/New_York"_s);

    const QList<DetailTile> tiles =
        unwrap<DetailTile>(PostDetailView::build(post, &client, {}, now).scheduleTiles);
    // The order is fixed: the scheduled time, the publishing time, then the sync notice. The last
    // two appear only when the post has something for them.
    QCOMPARE(tiles.size(), 3);
    QCOMPARE(tiles[0].title, u"Today, 09:00"_s);
    QCOMPARE(tiles[0].subtitle, u"Time zone: America/New York"_s);
    QCOMPARE(tiles[1].title, u"Published Today, 09:01"_s);
    QCOMPARE(tiles[1].tone, Tone::Success);
    QCOMPARE(tiles[2].title, u"Waiting to sync"_s);

    // Without any time the first tile remains, and it names no zone even though the client has
    // one.
    const Post draft = postfixtures::post();
    const QList<DetailTile> plain =
        unwrap<DetailTile>(PostDetailView::build(draft, &client, {}, now).scheduleTiles);
    QCOMPARE(plain.size(), 1);
    QCOMPARE(plain[0].title, u"No time set"_s);
    QCOMPARE(plain[0].subtitle, QString());
}

void PostViewsTest::reviewSection_data()
{
    QTest::addColumn<QString>("approvalState");
    // When a row has records, the test also reads the second tile as an approval, so such a row
    // needs at least two, with the approval second.
    QTest::addColumn<QList<Approval>>("approvals");
    QTest::addColumn<QStringList>("titles");
    QTest::addColumn<QStringList>("subtitles");

    QTest::newRow("no review") << u"none"_s << QList<Approval>{} << QStringList{} << QStringList{};
    // With no records to list, the state alone makes a single tile, and there is no note or time
    // for its subtitle.
    QTest::newRow("approved without records")
        << u"approved"_s << QList<Approval>{} << QStringList{u"Approved"_s} << QStringList{QString()};
    QTest::newRow("any other state without records")
        << u"pending_review"_s << QList<Approval>{} << QStringList{u"Changes requested"_s}
        << QStringList{QString()};
    // Records count before the state and keep their order. 16:30 UTC on 3 March is 17:30 in Paris,
    // yesterday, and 08:00 UTC on the 4th is 09:00 today. A note goes in quotes above the time;
    // without one the time stands alone.
    QTest::newRow("records, even with the state none")
        << u"none"_s
        << QList<Approval>{{u"changes_requested"_s, u"Brighter photo\nplease"_s,
                            at(u"2026-03-03T16:30:00Z"_s)},
                           {u"approved"_s, QString(), at(u"2026-03-04T08:00:00Z"_s)}}
        << QStringList{u"Changes requested"_s, u"Approved by Bakery"_s}
        << QStringList{u"“Brighter photo\nplease”\nYesterday, 17:30"_s, u"Today, 09:00"_s};
}

void PostViewsTest::reviewSection()
{
    QFETCH(QString, approvalState);
    QFETCH(QList<Approval>, approvals);
    QFETCH(QStringList, titles);
    QFETCH(QStringList, subtitles);

    Post post = postfixtures::post(u"scheduled"_s);
    post.approvalState = approvalState;
    post.approvals = approvals;
    const Client client = postfixtures::client();
    const PostDetailView view = PostDetailView::build(post, &client, {}, now);
    // The section is shown exactly when it has a tile.
    QCOMPARE(view.showsReview, !titles.isEmpty());
    // The local list fetched from the row hides the helper of the same name, so the helper is
    // called through the global scope.
    QCOMPARE(::titles(view.reviewTiles), titles);
    QStringList shownSubtitles{};
    for (const DetailTile &t : unwrap<DetailTile>(view.reviewTiles))
        shownSubtitles.append(t.subtitle);
    QCOMPARE(shownSubtitles, subtitles);

    // Without the client, an approval is the client's in general.
    if (!approvals.isEmpty())
        QCOMPARE(::titles(PostDetailView::build(post, nullptr, {}, now).reviewTiles)[1],
                 u"Approved by client"_s);
}

void PostViewsTest::failureAndCaption()
{
    Post post = postfixtures::post(u"failed"_s);
    post.lastError = u"Token expired"_s;
    // The detail keeps the line break and the indent as written.
    post.caption = u"Line one\n  indented"_s;
    PostDetailView view = PostDetailView::build(post, nullptr, {}, now);
    QVERIFY(view.showsError);
    QCOMPARE(view.errorText, u"Token expired"_s);
    QCOMPARE(view.captionText, u"Line one\n  indented"_s);
    QCOMPARE(view.title, u"Failed"_s);
    QVERIFY(!view.hasClient);
    QVERIFY(!view.previews.visible);

    // The reason is still set on the post, so the error can disappear only because the status
    // changed.
    post.status = u"scheduled"_s;
    // Line breaks count as blank too, so this caption gives way to the placeholder.
    post.caption = u" \n "_s;
    view = PostDetailView::build(post, nullptr, {}, now);
    QVERIFY(!view.showsError);
    QVERIFY(view.captionIsPlaceholder);
    QCOMPARE(view.captionText, u"No caption"_s);
}

QTEST_GUILESS_MAIN(PostViewsTest)
#include "tst_post_views.moc"
