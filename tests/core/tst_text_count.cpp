/*
 * Checks how the length of a post is measured for each platform, what the limits are, and whether
 * a text holds a link. Three measures are told apart: a weighted count for x, in which a link
 * costs 23 and other code points 1 or 2, a plain count of code points for instagram and linkedin,
 * and a count of the characters a reader sees. The tables gather border cases, among them text
 * with unpaired surrogates, and the slots run each row through the functions.
 */
#include "core/text_count.h"

#include <QTest>

using namespace Qt::StringLiterals;
using namespace corvanel;

namespace {

// Builds a text from UTF-16 units, so that unpaired surrogates can be written down.
QString units(std::initializer_list<char16_t> us)
{
    QString s;
    for (char16_t u : us)
        s.append(QChar(u));
    return s;
}

} // namespace

class TextCountTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void counts_data();
    void counts();
    void limits_data();
    void limits();
    void containsLink_data();
    void containsLink();
    void graphemes_data();
    void graphemes();
};

void TextCountTest::counts_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("x");
    QTest::addColumn<int>("instagram");

    QTest::newRow("empty") << QString() << 0 << 0;
    QTest::newRow("ascii word") << u"hello"_s << 5 << 5;

    // Links
    QTest::newRow("scheme link only") << u"https://"_s + QString(40, u'a') << 23 << 48;
    // Ten letters, a space and a link: 10 + 1 + 23 = 34 for x, against 22 code points.
    QTest::newRow("bare domain after words") << u"abcdefghij example.com"_s << 34 << 22;
    QTest::newRow("link at start") << u"example.com rocks"_s << 29 << 17;
    QTest::newRow("link at end") << u"see http://x"_s << 27 << 12;
    QTest::newRow("two links one space") << u"https://a.io b.co"_s << 47 << 17;
    QTest::newRow("domain with path") << u"example.com/a/b?c=d more"_s << 28 << 24;
    // A bare domain ends at the first CJK character: 23 + 2 + 2 = 27. After a scheme, as in the
    // next row, the link takes such characters in.
    QTest::newRow("domain without path stops") << u"example.com\u65e5\u672c"_s << 27 << 13;
    QTest::newRow("scheme link runs on through CJK") << u"https://example.com/\u65e5\u672c"_s << 23 << 22;
    // The ending is not a known one, so the text is counted letter by letter.
    QTest::newRow("unlisted ending") << u"example.bar"_s << 11 << 11;
    QTest::newRow("capital scheme and domain") << u"HTTPS://EXAMPLE.ORG/PATH"_s << 23 << 24;
    QTest::newRow("capital bare domain") << u"Visit EXAMPLE.COM"_s << 29 << 17;

    // What comes before a bare domain
    QTest::newRow("e-mail address") << u"someone@example.com"_s << 19 << 19;
    QTest::newRow("at sign before domain") << u"@example.com"_s << 12 << 12;
    // An at sign stops a bare domain from being a link but not one with a scheme: 1 + 23 = 24.
    QTest::newRow("at sign before scheme link") << u"@https://x.com"_s << 24 << 14;
    QTest::newRow("underscore before domain") << u"xyz_example.com"_s << 15 << 15;
    // An underscore blocks the link in the row above; the accented letter does not, so this is 4 +
    // 23 = 27.
    QTest::newRow("accented letter is no word character") << u"caf\u00e9example.com"_s << 27 << 15;

    // Only ASCII white space, and the Unicode spaces, end a link; case folding stays within ASCII
    QTest::newRow("no-break space ends link") << u"https://a.co\u00a0next"_s << 28 << 17;
    QTest::newRow("ideographic space ends link") << u"https://a.co\u3000\u6b21"_s << 27 << 14;
    // The sign weighs 2 and stays outside the link: 2 + 23 = 25. Folded to k, it would become part
    // of the domain.
    QTest::newRow("kelvin sign is no k") << u"\u212aexample.com"_s << 25 << 12;
    // Folded to s, this would be a scheme link of 23; instead its 15 characters weigh 1 each.
    QTest::newRow("long s is no s") << u"http\u017f://example"_s << 15 << 15;

    // Weights of single code points
    QTest::newRow("CJK ideograph") << u"\u65e5"_s << 2 << 1;
    // The rows come in pairs around a border: U+10FF weighs 1 and U+1100 weighs 2, and so on for
    // U+200D and U+2037, the ends of two lighter ranges further up.
    QTest::newRow("last light code point") << u"\u10ff"_s << 1 << 1;
    QTest::newRow("first heavy code point") << u"\u1100"_s << 2 << 1;
    QTest::newRow("em dash") << u"\u2014"_s << 1 << 1;
    QTest::newRow("bullet") << u"\u2022"_s << 2 << 1;
    QTest::newRow("ellipsis") << u"\u2026"_s << 2 << 1;
    QTest::newRow("prime range end") << u"\u2037"_s << 1 << 1;
    QTest::newRow("after prime range") << u"\u2038"_s << 2 << 1;
    QTest::newRow("zero width joiner") << u"\u200d"_s << 1 << 1;
    QTest::newRow("left-to-right mark") << u"\u200e"_s << 2 << 1;
    // The mark is counted by itself; the text is not composed into one letter first.
    QTest::newRow("letter and combining mark") << u"e\u0301"_s << 2 << 2;

    // Emoji and surrogates
    QTest::newRow("emoji") << u"\U0001F600"_s << 2 << 1;
    QTest::newRow("skin tone") << u"\U0001F44D\U0001F3FD"_s << 4 << 2;
    // Three emoji at 2 and two joiners at 1 make 8, from five code points.
    QTest::newRow("joined family") << u"\U0001F469\u200d\U0001F469\u200d\U0001F467"_s << 8 << 5;
    // An unpaired surrogate counts as one code point of weight 2: 1 + 1 + 2 = 4.
    QTest::newRow("unpaired high surrogate at end") << units({u'a', u'b', 0xD83D}) << 4 << 3;
    QTest::newRow("unpaired low surrogate at start") << units({0xDE00, u'a', u'b'}) << 4 << 3;
    QTest::newRow("reversed pair") << units({0xDE00, 0xD83D}) << 4 << 2;
    // 2 for the surrogate, 1 for the space and 23 for the link.
    QTest::newRow("unpaired surrogate does not hide links")
        << units({0xD83D, u' '}) + u"example.com"_s << 26 << 13;
}

void TextCountTest::counts()
{
    QFETCH(QString, text);
    QFETCH(int, x);
    QFETCH(int, instagram);

    QCOMPARE(countFor(u"x", text), x);
    QCOMPARE(countFor(u"instagram", text), instagram);
    // linkedin shares the plain count, so it has no column of its own.
    QCOMPARE(countFor(u"linkedin", text), instagram);
}

void TextCountTest::limits_data()
{
    QTest::addColumn<QString>("platform");
    QTest::addColumn<int>("limit");

    QTest::newRow("x") << u"x"_s << 280;
    QTest::newRow("instagram") << u"instagram"_s << 2200;
    // Names that do not match exactly, the empty one included, get the limit of 2200.
    QTest::newRow("unknown") << u"mastodon"_s << 2200;
    QTest::newRow("upper-case X is not x") << u"X"_s << 2200;
    QTest::newRow("empty") << QString() << 2200;
}

void TextCountTest::limits()
{
    QFETCH(QString, platform);
    QFETCH(int, limit);
    QCOMPARE(limitFor(platform), limit);
}

void TextCountTest::containsLink_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("link");

    // A full stop followed by a space does not make a domain.
    QTest::newRow("plain sentence") << u"No links here. Really."_s << false;
    QTest::newRow("bare domain") << u"Shop at example.co today"_s << true;
    QTest::newRow("e-mail address") << u"Write to hi@example.com"_s << false;
    QTest::newRow("after unpaired surrogate") << units({0xDBFF}) + u" https://x"_s << true;
}

void TextCountTest::containsLink()
{
    QFETCH(QString, text);
    QFETCH(bool, link);
    // Qualified, as the plain name would find this slot.
    QCOMPARE(corvanel::containsLink(text), link);
}

void TextCountTest::graphemes_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("count");

    QTest::newRow("empty") << QString() << 0;
    QTest::newRow("plain") << u"Thanks!"_s << 7;
    // Five UTF-16 units, but the accent joins the e before it.
    QTest::newRow("combining accent") << u"Cafe\u0301"_s << 4;
    QTest::newRow("emoji with skin tone") << u"\U0001F44D\U0001F3FD"_s << 1;
    // A joined family is one character here, while a similar one weighs 8 in the count for x.
    QTest::newRow("family joined by ZWJ") << u"\U0001F468\u200D\U0001F469\u200D\U0001F467"_s << 1;
    // The two regional indicators form one flag; the space, o and k make it 4.
    QTest::newRow("flag") << u"\U0001F1EF\U0001F1F5 ok"_s << 4;
    // The surrogate stands as a character of its own and does not swallow its neighbours.
    QTest::newRow("unpaired surrogate") << units({u'a', 0xD800, u'b'}) << 3;
}

void TextCountTest::graphemes()
{
    QFETCH(QString, text);
    QFETCH(int, count);
    QCOMPARE(graphemeCount(text), count);
}

QTEST_GUILESS_MAIN(TextCountTest)
#include "tst_text_count.moc"
