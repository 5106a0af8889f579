#pragma once

#include "core/post_status.h"
#include "data/models.h"

#include <QObject>
#include <QString>
#include <QVariantList>

namespace corvanel {

// One medium as a thumbnail or a preview frame needs it.
struct MediaView
{
    Q_GADGET
    Q_PROPERTY(QString mediaId MEMBER mediaId)
    Q_PROPERTY(QString kind MEMBER kind)
    Q_PROPERTY(QString storageKey MEMBER storageKey)
    Q_PROPERTY(QString thumbKey MEMBER thumbKey)
    Q_PROPERTY(int width MEMBER width)
    Q_PROPERTY(int height MEMBER height)

public:
    QString mediaId{};
    QString kind{};
    QString storageKey{};
    // Empty when the medium has no thumbnail.
    QString thumbKey{};
    // 0 when unknown.
    int width = 0;
    int height = 0;

    static MediaView of(const PostMedia &medium);
    friend bool operator==(const MediaView &, const MediaView &) = default;
};

// The media as MediaViews, at most `max` of them (all when negative).
QVariantList mediaViews(const QList<PostMedia> &media, qsizetype max = -1);

} // namespace corvanel
