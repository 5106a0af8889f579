/*
 * Builds the values QML draws as previews of a post. PreviewsView::build pairs the post's targets
 * with their known accounts, picks one and passes its caption, media and options to the card
 * builder for the account's platform. Both card builders size their frame with aspectFor and
 * convert the media through mediaViews. No state is kept between calls, so a changed post, account
 * or choice needs a new build.
 */
#include "features/posts/previews/previews.h"

#include "features/posts/previews/rich_text.h"

#include <QJsonArray>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace corvanel {

namespace {

constexpr double tallAspect = 0.5625;
constexpr qsizetype xGridMax = 4;

// A thread's posts as texts; a number or a truth value written where a text belongs reads as its text.
QStringList threadTexts(const QJsonValue &thread)
{
    // A missing value, or one that is no array, gives an empty list and so no thread.
    QStringList texts{};
    for (const QJsonValue &element : thread.toArray())
        texts.append(element.isString() ? element.toString() : element.toVariant().toString());
    return texts;
}

} // namespace

double aspectFor(const std::optional<QString> &crop, const MediaBrief *item)
{
    // An absent crop equals none of these strings and falls through to the proportions.
    if (crop == u"1:1")
        return 1.0;
    if (crop == u"4:5")
        return 0.8;
    if (crop == u"9:16")
        return tallAspect;
    // The height test prevents a division by zero. 1920 by 1080 gives 1.78, 1000 by 2000 is raised
    // to 0.8, and 3000 by 1000 is lowered to 1.91.
    if (item && item->width && item->height && *item->height >= 1)
        return std::clamp(double(*item->width) / double(*item->height), 0.8, 1.91);
    return 1.0;
}

QString avatarLetter(const QString &handle)
{
    if (handle.isEmpty())
        return u"?"_s;
    // A character outside the basic plane, such as an emoji, takes two UTF-16 units; cutting after
    // the first would leave half a character.
    const qsizetype length =
        handle.size() > 1 && handle.at(0).isHighSurrogate() && handle.at(1).isLowSurrogate() ? 2 : 1;
    return handle.first(length).toUpper();
}

QString XPostBlock::styledText(const QString &color) const
{
    return styledRichText(text, color);
}

XPreviewView XPreviewView::build(const QString &handle, const QString &displayName, const QString &text,
                                 const QList<PostMedia> &media, const QStringList &thread)
{
    XPreviewView view{};
    view.avatarLetter = corvanel::avatarLetter(handle);
    view.name = displayName.isEmpty() ? handle : displayName;
    view.meta = u"  @"_s + handle + u" · now"_s;

    view.blocks.append(QVariant::fromValue(XPostBlock{text, !thread.isEmpty(), !media.isEmpty()}));
    // The last block gets no connector: a thread of two gives true for the main post, then true
    // and false.
    for (qsizetype i = 0; i < thread.size(); ++i)
        view.blocks.append(QVariant::fromValue(XPostBlock{thread.at(i), i + 1 < thread.size(), false}));

    if (media.size() == 1) {
        const PostMedia &only = media.first();
        // This card's range is narrower than that of aspectFor: a "9:16" crop comes as 0.5625 and
        // becomes 0.75, and 1.91 becomes 1.78.
        view.frameAspect = std::clamp(aspectFor(only.crop, &only.item), 0.75, 1.78);
        view.media = mediaViews(media);
    } else if (media.size() > 1) {
        view.grid = true;
        view.frameAspect = 16.0 / 9.0;
        // Half the width of a 16:9 frame at full height is 1.78 / 2 = 0.89; halving the height as
        // well brings it back to 1.78.
        view.cellAspect = media.size() == 2 ? 0.89 : 1.78;
        view.media = mediaViews(media, xGridMax);
    }
    return view;
}

QString InstagramPreviewView::styledCaption() const
{
    // The result is read as markup, so both parts are escaped and only the bold tags act as tags.
    return u"<b>"_s + styledEscape(handle) + u"</b> "_s + styledEscape(caption);
}

InstagramPreviewView InstagramPreviewView::build(const QString &handle, const QString &caption,
                                                 const QList<PostMedia> &media, const QString &format)
{
    InstagramPreviewView view{};
    view.avatarLetter = corvanel::avatarLetter(handle);
    view.handle = handle;
    view.caption = caption;
    view.tall = format == u"story" || format == u"reel";
    if (format == u"story")
        view.formatLabel = u"Story"_s;
    else if (format == u"reel")
        view.formatLabel = u"Reel"_s;
    // The first medium sets the frame for every page. A feed post without media keeps the default
    // of 1.0.
    if (view.tall)
        view.frameAspect = tallAspect;
    else if (!media.isEmpty())
        view.frameAspect = aspectFor(media.first().crop, &media.first().item);
    view.hasMedia = !media.isEmpty();
    view.media = mediaViews(media);
    view.showsActions = !view.tall;
    view.showsCaption = !view.tall;
    view.showsDots = !view.tall && media.size() >= 2;
    view.dotCount = view.showsDots ? int(media.size()) : 0;
    return view;
}

PreviewsView PreviewsView::build(const Post &post, const QHash<QString, Account> &accounts, int chosen)
{
    // Points into the post and the account table, which both outlive this call and are not changed
    // during it.
    struct Shown
    {
        const PostTarget *target;
        const Account *account;
    };
    QList<Shown> shown{};
    for (const PostTarget &target : post.targets) {
        const auto account = accounts.constFind(target.accountId);
        if (account != accounts.cend())
            shown.append(Shown{&target, &*account});
    }

    PreviewsView view{};
    if (shown.isEmpty())
        return view;
    view.visible = true;
    for (const Shown &s : shown)
        view.choices.append(u"@"_s + s.account->handle);
    view.showsChoices = shown.size() >= 2;
    // The early return above matters here: with no targets the upper bound would be -1, below the
    // lower one, which std::clamp does not allow. A choice of 5 among two targets becomes 1.
    view.index = std::clamp(chosen, 0, int(shown.size()) - 1);

    const Shown &current = shown.at(view.index);
    const Account &account = *current.account;
    // An override that is present but empty still replaces the post's caption.
    const QString caption = current.target->captionOverride.value_or(post.caption);
    view.accountId = account.id;
    view.instagram = account.platform == u"instagram";
    if (view.instagram) {
        // A missing format, or one that is no string, counts as "feed".
        const QString format = current.target->options.value(u"ig_format"_s).toString(u"feed"_s);
        view.instagramPreview = InstagramPreviewView::build(account.handle, caption, post.media, format);
    } else {
        view.xPreview = XPreviewView::build(account.handle, account.displayName, caption, post.media,
                                            threadTexts(current.target->options.value(u"thread"_s)));
    }
    return view;
}

} // namespace corvanel
