/*
 * Flattens stored media into values QML can read, with an absent thumbnail key or size turned into
 * an empty string or 0.
 */
#include "features/posts/view_types.h"

namespace corvanel {

MediaView MediaView::of(const PostMedia &medium)
{
    return MediaView{
        .mediaId = medium.mediaId,
        .kind = medium.item.kind,
        .storageKey = medium.item.storageKey,
        .thumbKey = medium.item.thumbKey.value_or(QString()),
        .width = medium.item.width.value_or(0),
        .height = medium.item.height.value_or(0),
    };
}

QVariantList mediaViews(const QList<PostMedia> &media, qsizetype max)
{
    // With `max` 4, six media give four views and two give two.
    const qsizetype n = max < 0 ? media.size() : std::min(max, media.size());
    QVariantList views{};
    views.reserve(n);
    for (qsizetype i = 0; i < n; ++i)
        views.append(QVariant::fromValue(MediaView::of(media.at(i))));
    return views;
}

} // namespace corvanel
