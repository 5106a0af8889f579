#pragma once

#include "data/models.h"

#include <QJsonObject>
#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>

#include <optional>

namespace corvanel {

// What the user wrote in the composer, as a plain value: the post being edited turned into it, the
// unsent post kept in the cache read back into it, and what the composer shows filled from it. The
// media are the ready attachments only; uploads still running are not part of a draft.
struct ComposerDraft
{
    Q_GADGET

public:
    // The modes of sending, in the order the "When" control shows them.
    enum class When
    {
        Queue,
        Pick,
        Now,
        Draft,
    };
    Q_ENUM(When)

    std::optional<QString> clientId{};
    QString caption{};
    // The selected accounts, in the order they were selected.
    QStringList accounts{};
    // Custom captions by account id.
    QMap<QString, QString> overrides{};
    // Instagram formats by account id; a missing entry means "feed".
    QMap<QString, QString> igFormat{};
    // The further parts of an X thread, empty ones included.
    QStringList thread{};
    // Position is the attachment's index in the strip (tiles that are not ready still take one).
    QList<PostMedia> media{};
    When when = When::Queue;
    std::optional<Timestamp> picked{};

    // A post opened for editing: a draft stays a draft, anything else is at its scheduled time.
    static ComposerDraft fromPost(const Post &post);
    // The unsent post as stored; a mode that names none is the queue. A media entry whose item cannot
    // be read is a RecordError.
    static ComposerDraft fromJson(const QJsonObject &json);
    QJsonObject toJson() const;

    // The action a new post is created with in `mode`.
    static QString createAction(When mode);

    QString textFor(const QString &accountId) const;
    QString igFormatOf(const QString &accountId) const;
    std::optional<QString> overrideOf(const QString &accountId) const;
    // The thread parts that are not blank, as written.
    QStringList threadPosts() const;
    // What one target is sent with: the Instagram format, or the X thread when it has text.
    QJsonObject optionsFor(const Account &account) const;
    // One pending target per account, in order.
    QList<PostTarget> targets(const QList<Account> &accounts) const;
    // The body of the server's check of this post for `accounts`.
    QJsonObject checkRequest(const QList<Account> &accounts) const;
};

} // namespace corvanel
