/*
 * Builds the preview views for X and Instagram from posts made in memory and compares their
 * fields, so layout and text rules are tested without drawing anything. The tests climb from small
 * rules to the whole: one medium's aspect ratio, the frames of both cards, text split into runs
 * and turned into markup, and last the section that picks a target and fills its card. Each test
 * makes its own input, so none relies on another having run.
 */
#include "features/posts/previews/previews.h"
#include "features/posts/previews/rich_text.h"

#include "post_fixtures.h"

#include <QJsonArray>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace corvanel;
using postfixtures::medium;

namespace {

using OptText = std::optional<QString>;
using OptInt = std::optional<int>;

// Flattens every run to "kind:text", so a whole split is compared as one string list and a failure
// shows the first run that differs.
QStringList described(const QList<RichRun> &runs)
{
    // Indexed by the numeric value of the run's kind, so the names must keep the order of that
    // enum. A kind added there but not here would read past the end of the table.
    static const char *const kinds[] = {"plain", "link", "mention", "hashtag"};
    QStringList out{};
    for (const RichRun &run : runs)
        out.append(QLatin1StringView(kinds[int(run.kind)]) + u':' + run.text);
    return out;
}

} // namespace

// Qt Test runs the slots in the order declared. A slot ending in _data is no test itself: it is
// called once to fill the table, and the slot it is named after then runs once per row.
class PreviewsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void aspect_data();
    void aspect();
    void frames_data();
    void frames();
    void tallFormats();
    void xThread();
    void richRuns_data();
    void richRuns();
    void styledText();
    void section();
};

void PreviewsTest::aspect_data()
{
    QTest::addColumn<OptText>("crop");
    QTest::addColumn<OptInt>("width");
    QTest::addColumn<OptInt>("height");
    QTest::addColumn<double>("aspect");

    // By its size this medium would be 4000 / 1000 = 4.0; the crop decides, and the size is not
    // used.
    QTest::newRow("square") << OptText(u"1:1"_s) << OptInt(4000) << OptInt(1000) << 1.0;
    QTest::newRow("portrait") << OptText(u"4:5"_s) << OptInt{} << OptInt{} << 0.8;
    // 9 / 16 = 0.5625 lies under 0.8, the lower bound for ratios taken from the size. The bounds
    // must not be applied to this crop.
    QTest::newRow("tall, not clamped") << OptText(u"9:16"_s) << OptInt{} << OptInt{} << 0.5625;
    // Without a crop the ratio comes from the size and is held within 0.8..1.91: 4.0 comes down to
    // 1.91 here, and 0.25 goes up to 0.8 in the next row.
    QTest::newRow("very wide, clamped") << OptText{} << OptInt(4000) << OptInt(1000) << 1.91;
    QTest::newRow("very tall, clamped") << OptText{} << OptInt(1000) << OptInt(4000) << 0.8;
    QTest::newRow("own proportions") << OptText(u"3:2"_s) << OptInt(1500) << OptInt(1000) << 1.5;
    QTest::newRow("no dimensions") << OptText{} << OptInt{} << OptInt{} << 1.0;
    // A zero height cannot be divided by, so the result is the same square as for a medium without
    // dimensions.
    QTest::newRow("zero height") << OptText{} << OptInt(1000) << OptInt(0) << 1.0;
}

void PreviewsTest::aspect()
{
    QFETCH(OptText, crop);
    QFETCH(OptInt, width);
    QFETCH(OptInt, height);
    QFETCH(double, aspect);

    const PostMedia m = medium(crop, width, height);
    QCOMPARE(aspectFor(m.crop, &m.item), aspect);
    // Rows without a crop also cover the call with no media item: a null pointer must give the
    // square and not be read.
    if (!crop)
        QCOMPARE(aspectFor(std::nullopt, nullptr), 1.0);
}

// The same media in the two cards: X keeps its frame within 0.75..1.78 and lays several media out in
// a grid; Instagram pages through them under one frame.
void PreviewsTest::frames_data()
{
    QTest::addColumn<QList<PostMedia>>("media");
    QTest::addColumn<double>("xFrame");
    QTest::addColumn<bool>("xGrid");
    QTest::addColumn<double>("xCell");
    QTest::addColumn<int>("xShown");
    QTest::addColumn<double>("igFrame");
    QTest::addColumn<int>("igDots");

    const PostMedia square = medium(u"1:1"_s);
    QTest::newRow("4:5 photo") << QList<PostMedia>{medium(u"4:5"_s)} << 0.8 << false << 1.0 << 1 << 0.8 << 0;
    // The two cards part here: X lifts 0.5625 to its lower bound of 0.75, Instagram keeps the
    // crop's own ratio.
    QTest::newRow("9:16 photo") << QList<PostMedia>{medium(u"9:16"_s)} << 0.75 << false << 1.0 << 1 << 0.5625
                                << 0;
    QTest::newRow("wide photo without crop")
        << QList<PostMedia>{medium({}, 4000, 1000)} << 1.78 << false << 1.0 << 1 << 1.91 << 0;
    // Halving a 16:9 frame leaves two cells of 8:9, which the view gives as 0.89.
    QTest::newRow("two media side by side")
        << QList<PostMedia>{square, square} << 16.0 / 9.0 << true << 0.89 << 2 << 1.0 << 2;
    // Four cells, two by two, keep the frame's 16:9, given as 1.78. The fifth medium is left out
    // on X but still counts as a dot on Instagram, whose frame follows the first medium (4:5 =
    // 0.8) although the rest are square.
    QTest::newRow("five media, four shown on X")
        << QList<PostMedia>{medium(u"4:5"_s), square, square, square, square} << 16.0 / 9.0 << true << 1.78
        << 4 << 0.8 << 5;
    // Frames fall back to 1.0 and not to zero, so a height can still be worked out from them.
    QTest::newRow("no media") << QList<PostMedia>{} << 1.0 << false << 1.0 << 0 << 1.0 << 0;
}

void PreviewsTest::frames()
{
    QFETCH(QList<PostMedia>, media);
    QFETCH(double, xFrame);
    QFETCH(bool, xGrid);
    QFETCH(double, xCell);
    QFETCH(int, xShown);
    QFETCH(double, igFrame);
    QFETCH(int, igDots);

    const XPreviewView x = XPreviewView::build(u"bakery"_s, u"Bakery"_s, u"Hi"_s, media, {});
    // Doubles are compared with a tiny relative tolerance. It absorbs rounding in 16.0 / 9.0, but
    // would not let 8.0 / 9.0 pass for 0.89.
    QCOMPARE(x.frameAspect, xFrame);
    QCOMPARE(x.grid, xGrid);
    QCOMPARE(x.cellAspect, xCell);
    QCOMPARE(x.media.size(), xShown);

    const InstagramPreviewView ig = InstagramPreviewView::build(u"bakery"_s, u"Hi"_s, media, u"feed"_s);
    QCOMPARE(ig.frameAspect, igFrame);
    QCOMPARE(ig.hasMedia, !media.isEmpty());
    QCOMPARE(ig.media.size(), media.size());
    // Dots need more than one medium. For a single one the count is 0 and not 1, so flag and count
    // agree.
    QCOMPARE(ig.showsDots, igDots > 0);
    QCOMPARE(ig.dotCount, igDots);
    QVERIFY(ig.showsActions);
    QVERIFY(ig.showsCaption);
}

// For a reel or a story the format sets the frame: these two square media would give 1.0 and two
// dots in a feed, but here give 9:16 and no dots, actions or caption.
void PreviewsTest::tallFormats()
{
    const QList<PostMedia> media{medium(u"1:1"_s), medium(u"1:1"_s)};
    for (const auto &[format, label] : {std::pair(u"reel"_s, u"Reel"_s), std::pair(u"story"_s, u"Story"_s)}) {
        const InstagramPreviewView ig = InstagramPreviewView::build(u"bakery"_s, u"Hi"_s, media, format);
        QVERIFY(ig.tall);
        QCOMPARE(ig.formatLabel, label);
        QCOMPARE(ig.frameAspect, 0.5625);
        QVERIFY(!ig.showsActions);
        QVERIFY(!ig.showsCaption);
        QVERIFY(!ig.showsDots);
    }
    // With no handle there is no first letter to take, so the avatar gets a question mark.
    QCOMPARE(InstagramPreviewView::build(QString(), u"Hi"_s, {}, u"feed"_s).avatarLetter, u"?"_s);
}

void PreviewsTest::xThread()
{
    const XPreviewView x =
        XPreviewView::build(u"bakery"_s, QString(), u"Main"_s, {medium(u"1:1"_s)}, {u"Two"_s, u"Three"_s});
    // An empty display name falls back to the handle, and the avatar letter is its first letter in
    // upper case.
    QCOMPARE(x.name, u"bakery"_s);
    QCOMPARE(x.meta, u"  @bakery · now"_s);
    QCOMPARE(x.avatarLetter, u"B"_s);
    QCOMPARE(x.blocks.size(), 3);
    // The first flag is true while another block follows, the second on the opening block of a
    // post with media. Hence true/true, true/false, false/false here, and false/false for the
    // single post without media below.
    QCOMPARE(x.blocks[0].value<XPostBlock>(), (XPostBlock{u"Main"_s, true, true}));
    QCOMPARE(x.blocks[1].value<XPostBlock>(), (XPostBlock{u"Two"_s, true, false}));
    QCOMPARE(x.blocks[2].value<XPostBlock>(), (XPostBlock{u"Three"_s, false, false}));

    const XPreviewView single = XPreviewView::build(u"bakery"_s, u"The Bakery"_s, u"Main"_s, {}, {});
    QCOMPARE(single.name, u"The Bakery"_s);
    QCOMPARE(single.blocks.size(), 1);
    QCOMPARE(single.blocks[0].value<XPostBlock>(), (XPostBlock{u"Main"_s, false, false}));
}

void PreviewsTest::richRuns_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("runs");

    QTest::newRow("link, mention and hashtag")
        << u"See https://ex.com/a?b=1 by @anna_b #Fresh2026"_s
        << QStringList{u"plain:See "_s, u"link:https://ex.com/a?b=1"_s, u"plain: by "_s, u"mention:@anna_b"_s,
                       u"plain: "_s,    u"hashtag:#Fresh2026"_s};
    QTest::newRow("punctuation after a mention or hashtag stays plain")
        << u"(@bob), #tag!"_s
        << QStringList{u"plain:("_s, u"mention:@bob"_s, u"plain:), "_s, u"hashtag:#tag"_s, u"plain:!"_s};
    QTest::newRow("a link runs to the next white space")
        << u"Go: http://ex.com/x, now"_s
        << QStringList{u"plain:Go: "_s, u"link:http://ex.com/x,"_s, u"plain: now"_s};
    QTest::newRow("at sign inside a word")
        << u"mail@example.com"_s << QStringList{u"plain:mail"_s, u"mention:@example"_s, u"plain:.com"_s};
    // A sign opens a run only when a word character follows directly. The first @ is followed by
    // another @ and stays plain; the space and the first # then form one plain run.
    QTest::newRow("doubled signs") << u"@@bob ##tag"_s
                                   << QStringList{u"plain:@"_s, u"mention:@bob"_s, u"plain: #"_s,
                                                  u"hashtag:#tag"_s};
    // Pieces that turn out to be no link, mention or hashtag are merged with the text around them,
    // so this gives one plain run and not several.
    QTest::newRow("signs and schemes alone") << u"@ # http:// x"_s << QStringList{u"plain:@ # http:// x"_s};
    QTest::newRow("scheme in capitals is not a link")
        << u"HTTPS://EX.COM"_s << QStringList{u"plain:HTTPS://EX.COM"_s};
    QTest::newRow("word characters are ASCII") << u"#café"_s << QStringList{u"hashtag:#caf"_s, u"plain:é"_s};
    QTest::newRow("no-break space ends a link")
        << u"https://ex.com\u00a0next"_s << QStringList{u"link:https://ex.com"_s, u"plain:\u00a0next"_s};
    QTest::newRow("line break ends a link")
        << u"https://ex.com\n#next"_s
        << QStringList{u"link:https://ex.com"_s, u"plain:\n"_s, u"hashtag:#next"_s};
    QTest::newRow("empty") << QString() << QStringList{};
}

void PreviewsTest::richRuns()
{
    QFETCH(QString, text);
    QFETCH(QStringList, runs);
    // Qualified because the slot has the same name and would hide the free function.
    QCOMPARE(described(corvanel::richRuns(text)), runs);
}

// Captions are the user's text: markup in them must show as typed.
void PreviewsTest::styledText()
{
    // Only the tags added by the function stay markup. The line break has to become <br>, since
    // rich text shows a bare newline as a space.
    QCOMPARE(styledRichText(u"<b>#tag</b> & \"co\"\nnext"_s, u"#0A84FF"_s),
             u"&lt;b&gt;<font color=\"#0A84FF\">#tag</font>&lt;/b&gt; &amp; &quot;co&quot;<br>next"_s);
    // The colour is placed inside a quoted attribute, so a value that closes the quote and adds
    // another attribute is refused whole: the hashtag then comes out without a font tag.
    QCOMPARE(styledRichText(u"#tag"_s, u"#0A84FF\" size=\"40"_s), u"#tag"_s);
    const XPostBlock block{u"@a"_s, false, false};
    QCOMPARE(block.styledText(u"#abc"_s), u"<font color=\"#abc\">@a</font>"_s);

    InstagramPreviewView ig{};
    ig.handle = u"a<b"_s;
    ig.caption = u"1 > 0"_s;
    QCOMPARE(ig.styledCaption(), u"<b>a&lt;b</b> 1 &gt; 0"_s);
}

void PreviewsTest::section()
{
    Post post = postfixtures::post();
    post.caption = u"Shared words"_s;
    post.media = {medium(u"1:1"_s)};
    PostTarget ig = postfixtures::target(u"ig"_s);
    ig.captionOverride = u"Instagram words"_s;
    ig.options = QJsonObject{{u"ig_format"_s, u"reel"_s}};
    PostTarget x = postfixtures::target(u"x"_s);
    // The thread holds a number beside a string; it must show up as the text "3" and not be
    // dropped.
    x.options = QJsonObject{{u"thread"_s, QJsonArray{u"Two"_s, 3}}};
    // The first target's account is not in the map. Such targets are skipped before counting, so
    // index 0 means the Instagram target and only two choices remain.
    post.targets = {postfixtures::target(u"gone"_s), ig, x};

    Account xAccount = postfixtures::account(u"x"_s, u"x"_s, u"bakery_x"_s);
    xAccount.displayName = u"The Bakery"_s;
    const auto accounts =
        postfixtures::accountsById({postfixtures::account(u"ig"_s, u"instagram"_s, u"bakery"_s), xAccount});

    const PreviewsView first = PreviewsView::build(post, accounts, 0);
    QVERIFY(first.visible);
    QCOMPARE(first.choices, (QStringList{u"@bakery"_s, u"@bakery_x"_s}));
    QVERIFY(first.showsChoices);
    QCOMPARE(first.accountId, u"ig"_s);
    QVERIFY(first.instagram);
    QCOMPARE(first.instagramPreview.caption, u"Instagram words"_s);
    QVERIFY(first.instagramPreview.tall);

    // A chosen index beyond the targets shows the last one.
    const PreviewsView last = PreviewsView::build(post, accounts, 7);
    QCOMPARE(last.index, 1);
    QVERIFY(!last.instagram);
    QCOMPARE(last.xPreview.name, u"The Bakery"_s);
    QCOMPARE(last.xPreview.blocks.size(), 3);
    QCOMPARE(last.xPreview.blocks[0].value<XPostBlock>().text, u"Shared words"_s);
    QCOMPARE(last.xPreview.blocks[2].value<XPostBlock>().text, u"3"_s);

    // Without a format the Instagram card is a feed post.
    post.targets = {postfixtures::target(u"ig"_s)};
    const PreviewsView one = PreviewsView::build(post, accounts, 0);
    QVERIFY(!one.showsChoices);
    QVERIFY(!one.instagramPreview.tall);
    QCOMPARE(one.instagramPreview.caption, u"Shared words"_s);

    // Every account removed: no section at all.
    QVERIFY(!PreviewsView::build(post, {}, 0).visible);
}

QTEST_GUILESS_MAIN(PreviewsTest)
#include "tst_previews.moc"
