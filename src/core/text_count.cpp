#include "core/text_count.h"

#include <QRegularExpression>
#include <QTextBoundaryFinder>

using namespace Qt::StringLiterals;

namespace corvanel {

namespace {

// A link is "http://" or "https://" up to the next white space, or a bare domain (labels of letters,
// digits and hyphens, each followed by a point, ending in one of ten endings, then an optional path)
// that does not follow "@" or a word character, so neither the domain of an e-mail address nor the
// tail of a longer word counts. Letters match in either case.
//
// The pattern is spelt out instead of relying on PCRE2's own classes and case folding, because in
// UTF mode those are not the ASCII-only rules we want: caseless matching folds U+017F and U+212A
// into "s" and "k", and \s misses the Unicode spaces (no-break space, ideographic space, ...), which
// would let a link run on through them. Word characters are [A-Za-z0-9_] only.
const QRegularExpression &linkPattern()
{
    static const QRegularExpression pattern = [] {
        const QString notSpace =
            u"[^\\t\\n\\x{0b}\\f\\r \\x{a0}\\x{1680}\\x{2000}-\\x{200a}\\x{2028}\\x{2029}\\x{202f}\\x{205f}\\x{3000}\\x{feff}]"_s;
        QRegularExpression re(
            u"[Hh][Tt][Tt][Pp][Ss]?://"_s + notSpace + u"+"_s
            + u"|(?<![@A-Za-z0-9_])(?:[A-Za-z0-9-]+\\.)+"
              u"(?:[Cc][Oo][Mm]|[Nn][Ee][Tt]|[Oo][Rr][Gg]|[Ii][Oo]|[Cc][Oo]|[Aa][Pp][Pp]|[Dd][Ee][Vv]"
              u"|[Ll][Yy]|[Mm][Ee]|[Aa][Ii])"
              u"(?:/"_s
            + notSpace + u"*)?"_s);
        re.optimize();
        return re;
    }();
    return pattern;
}

constexpr bool isHighSurrogate(char16_t u)
{
    return u >= 0xD800 && u <= 0xDBFF;
}

constexpr bool isLowSurrogate(char16_t u)
{
    return u >= 0xDC00 && u <= 0xDFFF;
}

qsizetype firstUnpairedSurrogate(QStringView text, qsizetype from)
{
    const char16_t *const units = text.utf16();
    const qsizetype n = text.size();
    for (qsizetype i = from; i < n; ++i) {
        const char16_t u = units[i];
        if (u < 0xD800 || u > 0xDFFF)
            continue;
        if (isHighSurrogate(u) && i + 1 < n && isLowSurrogate(units[i + 1]))
            ++i;
        else
            return i;
    }
    return -1;
}

// PCRE2 refuses a subject that is not well-formed UTF-16 and then finds nothing at all, so a single
// stray surrogate would hide every link in the text. An unpaired surrogate is neither white space, a
// word character nor "@", so U+FFFD in its place gives the same matches at the same positions.
QString withoutUnpairedSurrogates(const QString &text)
{
    qsizetype i = firstUnpairedSurrogate(text, 0);
    if (i < 0)
        return text;
    QString copy = text;
    for (; i >= 0; i = firstUnpairedSurrogate(copy, i + 1))
        copy[i] = QChar::ReplacementCharacter;
    return copy;
}

// Calls f(start, end) for every link, left to right, not overlapping.
template<typename F>
void forEachLink(const QString &text, F &&f)
{
    QRegularExpressionMatchIterator it = linkPattern().globalMatch(withoutUnpairedSurrogates(text));
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        f(m.capturedStart(), m.capturedEnd());
    }
}

constexpr bool isLight(char16_t u)
{
    return u <= 0x10FF || (u >= 0x2000 && u <= 0x200D) || (u >= 0x2010 && u <= 0x201F)
        || (u >= 0x2032 && u <= 0x2037);
}

// Weight on X of the UTF-16 units [begin, end): a surrogate pair is one code point above U+FFFF and
// weighs 2; any other unit, an unpaired surrogate included, is a code point of its own.
int weigh(const char16_t *begin, const char16_t *end)
{
    int sum = 0;
    while (begin != end) {
        const char16_t u = *begin++;
        if (isHighSurrogate(u) && begin != end && isLowSurrogate(*begin)) {
            ++begin;
            sum += 2;
        } else {
            sum += isLight(u) ? 1 : 2;
        }
    }
    return sum;
}

int codePointCount(const QString &text)
{
    const char16_t *p = QStringView(text).utf16();
    const char16_t *const end = p + text.size();
    int count = 0;
    while (p != end) {
        if (isHighSurrogate(*p++) && p != end && isLowSurrogate(*p))
            ++p;
        ++count;
    }
    return count;
}

bool isX(QStringView platform)
{
    return platform == u"x";
}

} // namespace

int limitFor(QStringView platform)
{
    return isX(platform) ? xCharacterLimit : defaultCharacterLimit;
}

int countFor(QStringView platform, const QString &text)
{
    return isX(platform) ? xWeightedLength(text) : codePointCount(text);
}

int xWeightedLength(const QString &text)
{
    const char16_t *const units = QStringView(text).utf16();
    int sum = 0;
    qsizetype p = 0;
    forEachLink(text, [&](qsizetype start, qsizetype end) {
        sum += weigh(units + p, units + start) + xLinkWeight;
        p = end;
    });
    return sum + weigh(units + p, units + text.size());
}

bool containsLink(const QString &text)
{
    return linkPattern().match(withoutUnpairedSurrogates(text)).hasMatch();
}

int graphemeCount(const QString &text)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    while (finder.toNextBoundary() > 0)
        ++count;
    return count;
}

} // namespace corvanel
