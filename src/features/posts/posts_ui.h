#pragma once

#include "core/theme/tokens.h"

#include <QColor>
#include <QObject>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

namespace corvanel {

// What the posts views ask of C++ beyond their view models: a post's actions and the address of a
// stored medium. Exposed to QML as the singleton `PostsUi`.
class PostsUi : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    static PostsUi *create(QQmlEngine *, QJSEngine *) { return new PostsUi; }

    // The actions the post menu lists for `post` (a Post record): PostActions.
    Q_INVOKABLE static QVariantList actionsOf(const QVariant &post);

    // The address of the stored file with this key, on the program's server; empty for an empty key.
    Q_INVOKABLE static QString mediaUrl(const QString &key);
};

} // namespace corvanel
