#pragma once

#include <QList>
#include <QObject>
#include <QString>

namespace corvanel {

// One stretch of a caption as the previews colour it.
struct RichRun
{
    Q_GADGET
    Q_PROPERTY(QString text MEMBER text)
    Q_PROPERTY(Kind kind MEMBER kind)

public:
    enum class Kind
    {
        Plain,
        Link,
        Mention,
        Hashtag
    };
    Q_ENUM(Kind)

    QString text{};
    Kind kind = Kind::Plain;

    friend bool operator==(const RichRun &, const RichRun &) = default;
};

// Splits a caption into runs, left to right: a link is "http://" or "https://" (lower case) followed
// by everything up to the next white space; a mention or hashtag is "@" or "#" followed by one or more
// ASCII letters, digits or underscores. The text between them is plain. Empty text gives no runs.
QList<RichRun> richRuns(const QString &text);

// The caption as Qt Quick styled text: links, mentions and hashtags in `color` ("#RGB", "#RRGGBB" or
// "#AARRGGBB"; any other text leaves them uncoloured), markup in the caption escaped, line breaks
// kept.
QString styledRichText(const QString &text, const QString &color);

// Caption text escaped for Qt Quick styled text, with its line breaks kept.
QString styledEscape(const QString &text);

} // namespace corvanel
