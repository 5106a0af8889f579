#pragma once

#include "data/models.h"
#include "features/posts/view_types.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <optional>

namespace corvanel {

// Width ÷ height of a preview frame for a medium: "1:1" 1.0, "4:5" 0.8, "9:16" 0.5625; any other crop
// (or none) the item's own proportions when both sides are known and the height is at least 1, kept
// within 0.8..1.91; otherwise 1.0.
double aspectFor(const std::optional<QString> &crop, const MediaBrief *item);

// The letter of a preview avatar: the handle's first character upper-cased, "?" for an empty handle.
QString avatarLetter(const QString &handle);

// One post block of the X card: the main post or one post of its thread.
struct XPostBlock
{
    Q_GADGET
    Q_PROPERTY(QString text MEMBER text)
    Q_PROPERTY(bool connector MEMBER connector)
    Q_PROPERTY(bool hasMedia MEMBER hasMedia)

public:
    QString text{};
    // A line from the avatar down to the next block of the thread.
    bool connector = false;
    // Only the main post carries the media.
    bool hasMedia = false;

    // The text with its links, mentions and hashtags in `color`, as styled text.
    Q_INVOKABLE QString styledText(const QString &color) const;

    friend bool operator==(const XPostBlock &, const XPostBlock &) = default;
};

// A post card in the manner of X, with its thread below.
struct XPreviewView
{
    Q_GADGET
    Q_PROPERTY(QString avatarLetter MEMBER avatarLetter)
    Q_PROPERTY(QString name MEMBER name)
    Q_PROPERTY(QString meta MEMBER meta)
    Q_PROPERTY(QVariantList blocks MEMBER blocks)
    Q_PROPERTY(QVariantList media MEMBER media)
    Q_PROPERTY(bool grid MEMBER grid)
    Q_PROPERTY(double frameAspect MEMBER frameAspect)
    Q_PROPERTY(double cellAspect MEMBER cellAspect)

public:
    QString avatarLetter{};
    // The display name, or the handle when it has none (bold).
    QString name{};
    // "  @handle · now" after the name, in the secondary colour.
    QString meta{};
    // XPostBlocks: the main post, then one per thread post.
    QVariantList blocks{};
    // MediaViews the frame holds: the one medium, or the first four of a grid.
    QVariantList media{};
    // Two or more media: a two-column grid in a 16:9 frame.
    bool grid = false;
    double frameAspect = 1.0;
    // Width ÷ height of a grid cell: 0.89 for two media side by side, 1.78 for three or four.
    double cellAspect = 1.0;

    static XPreviewView build(const QString &handle, const QString &displayName, const QString &text,
                              const QList<PostMedia> &media, const QStringList &thread);
    friend bool operator==(const XPreviewView &, const XPreviewView &) = default;
};

// A post card in the manner of Instagram: a feed post, or the tall frame of a reel or story.
struct InstagramPreviewView
{
    Q_GADGET
    Q_PROPERTY(QString avatarLetter MEMBER avatarLetter)
    Q_PROPERTY(QString handle MEMBER handle)
    Q_PROPERTY(QString caption MEMBER caption)
    Q_PROPERTY(bool tall MEMBER tall)
    Q_PROPERTY(QString formatLabel MEMBER formatLabel)
    Q_PROPERTY(double frameAspect MEMBER frameAspect)
    Q_PROPERTY(bool hasMedia MEMBER hasMedia)
    Q_PROPERTY(QVariantList media MEMBER media)
    Q_PROPERTY(bool showsActions MEMBER showsActions)
    Q_PROPERTY(bool showsDots MEMBER showsDots)
    Q_PROPERTY(int dotCount MEMBER dotCount)
    Q_PROPERTY(bool showsCaption MEMBER showsCaption)

public:
    QString avatarLetter{};
    QString handle{};
    QString caption{};
    // A story or a reel.
    bool tall = false;
    // "Story" or "Reel" over the tall frame; empty for a feed post.
    QString formatLabel{};
    double frameAspect = 1.0;
    // Without media the frame reads "Add a photo or video".
    bool hasMedia = false;
    // MediaViews, one page each.
    QVariantList media{};
    // The action row and the caption show only under a feed post.
    bool showsActions = false;
    // One dot per medium when a feed post has two or more.
    bool showsDots = false;
    int dotCount = 0;
    bool showsCaption = false;

    // The handle in bold, a space and the caption, as styled text.
    Q_INVOKABLE QString styledCaption() const;

    static InstagramPreviewView build(const QString &handle, const QString &caption,
                                      const QList<PostMedia> &media, const QString &format);
    friend bool operator==(const InstagramPreviewView &, const InstagramPreviewView &) = default;
};

// The previews section of a saved post: one preview per target whose account is known, one shown at a
// time.
struct PreviewsView
{
    Q_GADGET
    Q_PROPERTY(bool visible MEMBER visible)
    Q_PROPERTY(QStringList choices MEMBER choices)
    Q_PROPERTY(bool showsChoices MEMBER showsChoices)
    Q_PROPERTY(int index MEMBER index)
    Q_PROPERTY(QString accountId MEMBER accountId)
    Q_PROPERTY(bool instagram MEMBER instagram)
    Q_PROPERTY(corvanel::InstagramPreviewView instagramPreview MEMBER instagramPreview)
    Q_PROPERTY(corvanel::XPreviewView xPreview MEMBER xPreview)

public:
    // False when no target's account is known: the section is left out.
    bool visible = false;
    // "@handle" per shown target, for the segmented control when there are two or more.
    QStringList choices{};
    bool showsChoices = false;
    // The shown target among `choices`.
    int index = 0;
    // The shown account; the cross-fade between previews is keyed by it.
    QString accountId{};
    // Which of the two previews is shown.
    bool instagram = false;
    InstagramPreviewView instagramPreview{};
    XPreviewView xPreview{};

    // `chosen` is kept within the targets shown.
    static PreviewsView build(const Post &post, const QHash<QString, Account> &accounts, int chosen);
    friend bool operator==(const PreviewsView &, const PreviewsView &) = default;
};

} // namespace corvanel
