/*
 * Splits a caption into plain and marked runs and writes them out as styled text. richRuns asks
 * matchAt at each position where a run could begin, and styledRichText escapes each run and wraps
 * the marked ones in a font tag. Escaping comes after the split, so the runs joined together give
 * back the caption unchanged.
 */
#include "features/posts/previews/rich_text.h"

#include <QStringView>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace corvanel {

namespace {

bool isWordChar(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9') || u == u'_';
}

// White space as the platforms' own auto-linking sees it, the byte order mark included.
bool isSpace(QChar c)
{
    return c.isSpace() || c.unicode() == 0xFEFF;
}

struct Match
{
    qsizetype length = 0;
    RichRun::Kind kind = RichRun::Kind::Plain;
};

// Looks for a run that begins exactly at `i`; a length of 0 means there is none. `i` must be below
// the text's size, because the first character is read without a check.
Match matchAt(QStringView text, qsizetype i)
{
    const QStringView rest = text.sliced(i);
    for (QStringView scheme : {u"https://", u"http://"}) {
        if (!rest.startsWith(scheme))
            continue;
        qsizetype end = scheme.size();
        while (end < rest.size() && !isSpace(rest[end]))
            ++end;
        // A scheme with nothing after it is no link and stays plain.
        if (end > scheme.size())
            return {end, RichRun::Kind::Link};
    }
    if (rest.front() == u'@' || rest.front() == u'#') {
        qsizetype end = 1;
        while (end < rest.size() && isWordChar(rest[end]))
            ++end;
        if (end > 1)
            return {end, rest.front() == u'@' ? RichRun::Kind::Mention : RichRun::Kind::Hashtag};
    }
    return {};
}

// Accepts only "#" and hex digits, since the colour goes unescaped into an attribute.
bool isColour(QStringView color)
{
    if (!color.startsWith(u'#'))
        return false;
    const QStringView digits = color.sliced(1);
    if (digits.size() != 3 && digits.size() != 6 && digits.size() != 8)
        return false;
    return std::all_of(digits.begin(), digits.end(), [](QChar c) {
        const char16_t u = c.unicode();
        return (u >= u'0' && u <= u'9') || (u >= u'a' && u <= u'f') || (u >= u'A' && u <= u'F');
    });
}

} // namespace

QList<RichRun> richRuns(const QString &text)
{
    QList<RichRun> runs{};
    qsizetype plainStart = 0;
    qsizetype i = 0;
    while (i < text.size()) {
        const Match m = matchAt(text, i);
        if (m.length == 0) {
            ++i;
            continue;
        }
        // Flushes the plain text before the match. "Hi @ann!" matches at 3 with length 4, giving
        // "Hi ", "@ann" and, after the loop, "!".
        if (i > plainStart)
            runs.append(RichRun{text.sliced(plainStart, i - plainStart), RichRun::Kind::Plain});
        runs.append(RichRun{text.sliced(i, m.length), m.kind});
        i += m.length;
        plainStart = i;
    }
    if (i > plainStart)
        runs.append(RichRun{text.sliced(plainStart, i - plainStart), RichRun::Kind::Plain});
    return runs;
}

QString styledEscape(const QString &text)
{
    // Escaping comes first, or the brackets of the added breaks would be escaped too.
    QString escaped = text.toHtmlEscaped();
    // The pair goes before the single "\n", so that it gives one break and leaves no stray "\r".
    escaped.replace(u"\r\n"_s, u"<br>"_s);
    escaped.replace(u'\n', u"<br>"_s);
    return escaped;
}

QString styledRichText(const QString &text, const QString &color)
{
    const bool coloured = isColour(color);
    QString out{};
    for (const RichRun &run : richRuns(text)) {
        if (run.kind == RichRun::Kind::Plain || !coloured)
            out += styledEscape(run.text);
        else
            out += u"<font color=\""_s + color + u"\">"_s + styledEscape(run.text) + u"</font>"_s;
    }
    return out;
}

} // namespace corvanel
