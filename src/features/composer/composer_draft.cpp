/*
 * Converts a composer draft between its three outside forms: an existing post, the JSON of the
 * unsent post, and the targets and check request built for the selected accounts. `fromPost` and
 * `fromJson` each fill a fresh draft, and `toJson` writes the form that `fromJson` reads back, so
 * their keys and defaults have to change together. On the way out, `targets` and `checkRequest`
 * share `overrideOf` and `optionsFor`, which keeps a checked post and a built one alike in
 * captions and options. Nothing here keeps state outside the draft itself.
 */
#include "features/composer/composer_draft.h"

#include <QJsonArray>
#include <QJsonValue>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace corvanel {

namespace {

using When = ComposerDraft::When;

// Each mode with the name an unsent post stores and the action a new post is created with.
struct ModeNames
{
    When mode;
    QStringView stored;
    QStringView createAction;
};
// Needs a row for every mode, because `namesOf` dereferences its search result without testing for
// the end. The stored names are also read back from saved drafts, so renaming one makes older
// drafts with that name restore as the queue.
constexpr ModeNames modeNames[] = {
    {When::Queue, u"queue", u"queue"},
    {When::Pick, u"pick", u"schedule"},
    {When::Now, u"now", u"publish_now"},
    {When::Draft, u"draft", u"draft"},
};

const ModeNames &namesOf(When mode)
{
    return *std::find_if(std::begin(modeNames), std::end(modeNames),
                         [mode](const ModeNames &names) { return names.mode == mode; });
}

// A stored mode that names none of the four restores as the queue.
When modeNamed(const QString &name)
{
    for (const ModeNames &names : modeNames) {
        if (names.stored == name)
            return names.mode;
    }
    return When::Queue;
}

// Keeps absent apart from empty: no value becomes JSON null, while an empty string stays a string.
QJsonValue orNull(const std::optional<QString> &text)
{
    return text ? QJsonValue(*text) : QJsonValue(QJsonValue::Null);
}

QJsonObject toObject(const QMap<QString, QString> &map)
{
    QJsonObject object;
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        object.insert(it.key(), it.value());
    return object;
}

// A value that is not a string becomes an empty string but keeps its key, so it still counts as an
// entry when the draft looks it up.
QMap<QString, QString> toMap(const QJsonObject &object)
{
    QMap<QString, QString> map;
    for (auto it = object.constBegin(); it != object.constEnd(); ++it)
        map.insert(it.key(), it.value().toString());
    return map;
}

} // namespace

ComposerDraft ComposerDraft::fromPost(const Post &post)
{
    ComposerDraft draft;
    draft.clientId = post.clientId;
    draft.caption = post.caption;
    bool threadTaken = false;
    for (const PostTarget &target : post.targets) {
        // An account named by several targets is listed once, at its first position; for its
        // override and format the last target that has one wins.
        if (!draft.accounts.contains(target.accountId))
            draft.accounts.append(target.accountId);
        if (target.captionOverride)
            draft.overrides.insert(target.accountId, *target.captionOverride);
        const QJsonValue format = target.options.value(u"ig_format"_s);
        if (format.isString())
            draft.igFormat.insert(target.accountId, format.toString());
        // Every X target carries the one thread the composer wrote for all of them, so the first
        // thread found is the thread.
        const QJsonValue thread = target.options.value(u"thread"_s);
        // An empty array also counts as the thread found, so later targets are then not looked at.
        if (thread.isArray() && !threadTaken) {
            threadTaken = true;
            // The detour through QVariant keeps parts that are not strings: the number 5 becomes
            // "5", where `toString` on the JSON value would give an empty text.
            for (const QJsonValue &part : thread.toArray())
                draft.thread.append(part.isString() ? part.toString() : part.toVariant().toString());
        }
    }
    for (const PostMedia &media : post.media) {
        PostMedia attached = media;
        attached.crop = media.crop.value_or(u"4:5"_s);
        draft.media.append(attached);
    }
    // A post that is not a draft opens in mode Pick whatever its status, with its scheduled time
    // as the picked one. For a draft, `picked` stays unset.
    if (post.status == u"draft") {
        draft.when = When::Draft;
    } else {
        draft.when = When::Pick;
        draft.picked = post.scheduledAt;
    }
    return draft;
}

// Missing keys or values of the wrong type fall back to empty values or defaults, but a media item
// that cannot be read throws, so the caller gets no partial draft.
ComposerDraft ComposerDraft::fromJson(const QJsonObject &json)
{
    ComposerDraft draft;
    const QJsonValue clientId = json.value(u"client_id"_s);
    if (clientId.isString())
        draft.clientId = clientId.toString();
    draft.caption = json.value(u"caption"_s).toString();
    for (const QJsonValue &id : json.value(u"accounts"_s).toArray()) {
        if (id.isString() && !draft.accounts.contains(id.toString()))
            draft.accounts.append(id.toString());
    }
    draft.overrides = toMap(json.value(u"overrides"_s).toObject());
    draft.igFormat = toMap(json.value(u"ig_format"_s).toObject());
    for (const QJsonValue &part : json.value(u"thread"_s).toArray())
        draft.thread.append(part.toString());
    const QJsonArray media = json.value(u"media"_s).toArray();
    // The position is the index in the array, since `toJson` stores none: the order of the entries
    // is the order of the media.
    for (qsizetype i = 0; i < media.size(); ++i) {
        const QJsonObject entry = media.at(i).toObject();
        PostMedia attached{.mediaId = entry.value(u"media_id"_s).toString(),
                           .position = int(i),
                           .crop = entry.value(u"crop"_s).toString(u"4:5"_s)};
        try {
            attached.item = MediaBrief::fromJson(entry.value(u"item"_s).toObject());
        } catch (const RecordError &e) {
            // Adds where the error occurred before passing it on; for the third entry the path is
            // "media[2].item".
            throw e.within(u"composer draft"_s, u"media["_s + QString::number(i) + u"].item"_s);
        }
        draft.media.append(attached);
    }
    draft.when = modeNamed(json.value(u"when"_s).toString());
    // `toJson` writes null when no time is picked, and the type test leaves `picked` unset for it
    // instead of parsing an empty text.
    if (json.value(u"picked"_s).isString())
        draft.picked = Timestamp::parse(json.value(u"picked"_s).toString());
    return draft;
}

QJsonObject ComposerDraft::toJson() const
{
    // The whole item is stored beside its id, so `fromJson` can rebuild the media from this JSON
    // alone.
    QJsonArray stored;
    for (const PostMedia &m : media)
        stored.append(QJsonObject{{u"media_id"_s, m.mediaId},
                                  {u"crop"_s, m.crop.value_or(u"4:5"_s)},
                                  {u"item"_s, m.item.toJson()}});
    return QJsonObject{
        {u"client_id"_s, orNull(clientId)},
        {u"caption"_s, caption},
        {u"accounts"_s, QJsonArray::fromStringList(accounts)},
        {u"overrides"_s, toObject(overrides)},
        {u"ig_format"_s, toObject(igFormat)},
        {u"thread"_s, QJsonArray::fromStringList(thread)},
        {u"media"_s, stored},
        {u"when"_s, namesOf(when).stored.toString()},
        {u"picked"_s, picked ? QJsonValue(picked->toIso()) : QJsonValue(QJsonValue::Null)},
    };
}

QString ComposerDraft::createAction(When mode)
{
    return namesOf(mode).createAction.toString();
}

// The fallback depends on the key being present, not on the text: an empty override still replaces
// the main caption.
QString ComposerDraft::textFor(const QString &accountId) const
{
    return overrides.value(accountId, caption);
}

QString ComposerDraft::igFormatOf(const QString &accountId) const
{
    return igFormat.value(accountId, u"feed"_s);
}

std::optional<QString> ComposerDraft::overrideOf(const QString &accountId) const
{
    const auto found = overrides.constFind(accountId);
    return found == overrides.cend() ? std::nullopt : std::optional<QString>(found.value());
}

// Leaves out blank parts but returns the others untrimmed. Blank parts stay in `thread` and in the
// saved JSON, so a part not yet typed in survives a restore.
QStringList ComposerDraft::threadPosts() const
{
    QStringList posts;
    for (const QString &part : thread) {
        if (!part.trimmed().isEmpty())
            posts.append(part);
    }
    return posts;
}

// Uses the option keys that `fromPost` reads. With the parts " a ", "  " and "b", an X account
// gets the thread ["a", "b"]; when all parts are blank the `thread` key is left out. Other
// platforms get an empty object.
QJsonObject ComposerDraft::optionsFor(const Account &account) const
{
    if (account.platform == u"instagram")
        return QJsonObject{{u"ig_format"_s, igFormatOf(account.id)}};
    if (account.platform == u"x") {
        QJsonArray trimmed;
        for (const QString &part : threadPosts())
            trimmed.append(part.trimmed());
        if (!trimmed.isEmpty())
            return QJsonObject{{u"thread"_s, trimmed}};
    }
    return {};
}

// Follows the order of `selected`, not the draft's own `accounts`, so the caller decides which
// accounts are included.
QList<PostTarget> ComposerDraft::targets(const QList<Account> &selected) const
{
    QList<PostTarget> list;
    for (const Account &account : selected) {
        PostTarget target;
        target.accountId = account.id;
        target.captionOverride = overrideOf(account.id);
        target.options = optionsFor(account);
        target.status = u"pending"_s;
        list.append(target);
    }
    return list;
}

// Carries neither the mode nor the picked time, so changing only those gives the same request.
// Media go as id and crop, in list order, and an account without its own caption sends an explicit
// null.
QJsonObject ComposerDraft::checkRequest(const QList<Account> &selected) const
{
    QJsonArray targetList;
    for (const Account &account : selected) {
        targetList.append(QJsonObject{
            {u"account_id"_s, account.id},
            {u"caption_override"_s, orNull(overrideOf(account.id))},
            {u"options"_s, optionsFor(account)},
        });
    }
    QJsonArray attached;
    for (const PostMedia &m : media)
        attached.append(QJsonObject{{u"media_id"_s, m.mediaId}, {u"crop"_s, m.crop.value_or(u"4:5"_s)}});
    return QJsonObject{
        {u"client_id"_s, orNull(clientId)},
        {u"caption"_s, caption},
        {u"targets"_s, targetList},
        {u"media"_s, attached},
    };
}

} // namespace corvanel
