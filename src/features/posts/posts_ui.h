#pragma once

#include "core/theme/tokens.h"

#include <QColor>
#include <QObject>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <functional>

class QQmlEngine;
class QJSEngine;

namespace corvanel {

class AppState;

// What the posts views ask of C++ beyond their view models: opening a post, its actions and the
// address of a stored medium. Exposed to QML as the singleton `PostsUi`.
class PostsUi : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    // Turns a storage key into the address of the stored file.
    using MediaResolver = std::function<QString(const QString &key)>;

    static PostsUi *create(QQmlEngine *, QJSEngine *) { return new PostsUi; }

    // The program sets this once the API client exists; until then media have no address.
    static void setMediaResolver(MediaResolver resolver);

    // The state main made, which the posts' view models follow. Ends the program when there is none:
    // a posts view without it could show nothing.
    static AppState &appState();

    // Opens the post in the side pane or as a page, by the window's width.
    Q_INVOKABLE static void openPost(const QString &postId, double windowWidth);
    // The actions the post menu lists for `post` (a Post record): PostActions.
    Q_INVOKABLE static QVariantList actionsOf(const QVariant &post);

    // Empty for an empty key.
    Q_INVOKABLE static QString mediaUrl(const QString &key);
};

} // namespace corvanel
