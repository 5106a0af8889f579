#pragma once

#include "features/posts/post_detail.h"
#include "state/record_models.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>

namespace corvanel {

class AppState;
template <typename T> class Watch;

// One post as the detail shows it, watched by id in the cache: still loading, gone, or its
// PostDetailView, made anew whenever the post, its client or the accounts change.
class PostDetailViewModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString postId READ postId WRITE setPostId NOTIFY postIdChanged)
    // The previews' chosen target.
    Q_PROPERTY(int previewIndex READ previewIndex WRITE setPreviewIndex NOTIFY changed)
    // The cache has not answered yet.
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    // The cache has no such post (deleted here or elsewhere).
    Q_PROPERTY(bool gone READ gone NOTIFY changed)
    Q_PROPERTY(corvanel::PostDetailView view READ view NOTIFY changed)
    // The Post record, for the actions; not valid while loading or gone.
    Q_PROPERTY(QVariant post READ post NOTIFY changed)
    // The post's client; not valid when unknown.
    Q_PROPERTY(corvanel::ClientView client READ client NOTIFY changed)

public:
    // On the state main made.
    explicit PostDetailViewModel(QObject *parent = nullptr);
    explicit PostDetailViewModel(AppState &state, QObject *parent = nullptr);
    ~PostDetailViewModel() override;

    QString postId() const { return m_postId; }
    void setPostId(const QString &id);
    int previewIndex() const { return m_previewIndex; }
    void setPreviewIndex(int index);

    bool loading() const { return m_loading; }
    bool gone() const { return !m_loading && !m_post; }
    const PostDetailView &view() const { return m_view; }
    QVariant post() const;
    const ClientView &client() const { return m_client; }

    // Makes the view anew from what the cache holds now. A timer calls it every minute, so that
    // "Today" turns into "Yesterday" on an open detail.
    void rebuild();

Q_SIGNALS:
    void postIdChanged();
    void changed();

private:
    QPointer<AppState> m_state;
    QString m_postId;
    int m_previewIndex = 0;
    std::shared_ptr<Watch<std::optional<Post>>> m_watch;
    QMetaObject::Connection m_watchConnection;
    bool m_loading = true;
    std::optional<Post> m_post;
    PostDetailView m_view;
    ClientView m_client;
    QTimer m_minute;
};

} // namespace corvanel
