#include "features/composer/composer.h"

#include "core/clock.h"
#include "core/debug_console.h"
#include "core/format.h"
#include "core/motion.h"
#include "core/post_status.h"
#include "core/text_count.h"
#include "data/api/api_client.h"
#include "data/repository.h"
#include "state/app_state.h"
#include "state/notifiers.h"

#include <QJsonArray>
#include <QJsonValue>
#include <QSet>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace corvanel {

namespace {

const QString draftKeyPrefixNew = u"new"_s;

bool canPostWith(const Account &account)
{
    return account.status == u"connected" || account.status == u"expiring";
}

// Each mode with the name an unsent post stores and the action a new post is created with.
struct ModeNames
{
    Composer::When mode;
    QStringView stored;
    QStringView createAction;
};
constexpr ModeNames modeNames[] = {
    {Composer::When::Queue, u"queue", u"queue"},
    {Composer::When::Pick, u"pick", u"schedule"},
    {Composer::When::Now, u"now", u"publish_now"},
    {Composer::When::Draft, u"draft", u"draft"},
};

const ModeNames &namesOf(Composer::When mode)
{
    return *std::find_if(std::begin(modeNames), std::end(modeNames),
                         [mode](const ModeNames &names) { return names.mode == mode; });
}

QString modeName(Composer::When mode)
{
    return namesOf(mode).stored.toString();
}

// A stored mode that names none of the four restores as the queue.
Composer::When modeNamed(const QString &name)
{
    for (const ModeNames &names : modeNames) {
        if (names.stored == name)
            return names.mode;
    }
    return Composer::When::Queue;
}

QString createAction(Composer::When mode)
{
    return namesOf(mode).createAction.toString();
}

bool isBlank(const QString &text)
{
    return text.trimmed().isEmpty();
}

QString at(const QString &handle)
{
    return u"@"_s + handle;
}

} // namespace

QString Composer::Attachment::state() const
{
    if (ready())
        return u"ready"_s;
    if (task && task->state() == UploadState::Uploading)
        return u"uploading"_s;
    return u"failed"_s;
}

Composer::Composer(QObject *parent) : Composer(AppState::instance(), parent) {}

Composer::Composer(AppState &state, QObject *parent) : Composer(&state, parent) {}

Composer::Composer(AppState *state, QObject *parent)
    : QObject(parent),
      m_state(state),
      m_chips(std::make_unique<KeyedRowsModel>(
          QList<QByteArray>{"key", "handle", "label", "displayName", "platform", "avatarUrl", "selected", "enabled"})),
      m_counters(std::make_unique<KeyedRowsModel>(
          QList<QByteArray>{"key", "label", "text", "tone", "over", "accessibleLabel"})),
      m_options(std::make_unique<KeyedRowsModel>(
          QList<QByteArray>{"key", "handle", "label", "avatarUrl", "platform", "isInstagram", "igFormat",
                            "hasOverride", "overrideText", "overrideHint"})),
      m_threadModel(std::make_unique<KeyedRowsModel>(QList<QByteArray>{"key", "text", "hint", "count"})),
      m_attachmentModel(std::make_unique<KeyedRowsModel>(
          QList<QByteArray>{"key", "state", "progress", "kind", "storageKey", "thumbKey", "crop", "showsCrop",
                            "cropLabel", "cropAccessibleLabel"}))
{
    m_saveTimer.setSingleShot(true);
    m_checkTimer.setSingleShot(true);
    connect(&m_saveTimer, &QTimer::timeout, this, [this] { runDetached(saveDraft()); });
    connect(&m_checkTimer, &QTimer::timeout, this, [this] { runDetached(fetchServerPreview()); });

    if (!state)
        return;
    // The chips and the client row follow the cached accounts and clients while the sheet is open.
    connect(state, &AppState::accountsChanged, this, [this] {
        if (m_opened && !m_closed) {
            if (!m_editing && !m_accountsPicked)
                selectDefaultAccounts();
            refreshAccounts();
            refreshCounters();
            refreshPreview();
            refreshFooter();
        }
    });
    connect(state->activeClients(), &KeyedListModel::countChanged, this, &Composer::clientChanged);
    connect(state->activeClients(), &QAbstractItemModel::dataChanged, this, &Composer::clientChanged);
}

Composer::~Composer()
{
    close();
}

Clock &Composer::clock() const
{
    return m_state ? m_state->clock() : Clock::system();
}

// ---------------------------------------------------------------------------------------------------
// Opening and closing

void Composer::setEditingInput(const QVariant &post)
{
    m_editingInput = post;
    Q_EMIT inputsChanged();
}

void Composer::setAtInput(const QVariant &at)
{
    m_atInput = at;
    Q_EMIT inputsChanged();
}

void Composer::componentComplete()
{
    open(m_atInput, m_editingInput);
}

void Composer::open(const QVariant &at, const QVariant &editing)
{
    if (m_opened || !m_state)
        return;
    m_opened = true;

    if (editing.metaType() == QMetaType::fromType<Post>()) {
        const Post post = editing.value<Post>();
        m_editing = post;
        m_clientId = post.clientId;
        m_caption = post.caption;
        bool threadTaken = false;
        for (const PostTarget &target : post.targets) {
            if (!m_accounts.contains(target.accountId))
                m_accounts.append(target.accountId);
            if (target.captionOverride) {
                m_overrides.insert(target.accountId, *target.captionOverride);
                m_showOverrides = true;
            }
            const QJsonValue format = target.options.value(u"ig_format"_s);
            if (format.isString())
                m_igFormat.insert(target.accountId, format.toString());
            // Every X target carries the one thread the composer wrote for all of them, so the first
            // thread found is the thread.
            const QJsonValue thread = target.options.value(u"thread"_s);
            if (thread.isArray() && !threadTaken) {
                threadTaken = true;
                for (const QJsonValue &part : thread.toArray())
                    appendThreadPart(part.isString() ? part.toString() : part.toVariant().toString());
            }
        }
        for (const PostMedia &media : post.media) {
            Attachment attachment;
            attachment.mediaId = media.mediaId;
            attachment.item = media.item;
            attachment.crop = media.crop.value_or(u"4:5"_s);
            attachment.seen = UploadState::Done;
            m_media.append(attachment);
        }
        if (post.status == u"draft") {
            m_when = When::Draft;
        } else {
            m_when = When::Pick;
            m_picked = post.scheduledAt;
        }
    } else {
        const std::optional<QString> &selected = m_state->selectedClientId()->id();
        if (selected && !selected->isEmpty()) {
            m_clientId = *selected;
        } else {
            const QList<Client> &active = m_state->activeClients()->clients();
            if (!active.isEmpty())
                m_clientId = active.first().id;
        }
        const QDateTime when = at.toDateTime();
        if (at.isValid() && !at.isNull() && when.isValid()) {
            m_when = When::Pick;
            m_picked = Timestamp(when);
        }
        selectDefaultAccounts();
    }

    Q_EMIT openedChanged();
    Q_EMIT clientChanged();
    Q_EMIT captionChanged();
    Q_EMIT showOverridesChanged();
    Q_EMIT whenChanged();
    refreshAccounts();
    refreshCounters();
    refreshThread();
    refreshMedia();
    refreshPreview();
    refreshFooter();

    runDetached(restoreDraft());
    refreshQueueSlot();
}

void Composer::close()
{
    if (m_closed)
        return;
    m_closed = true;
    m_saveTimer.stop();
    m_checkTimer.stop();
    for (const Attachment &attachment : std::as_const(m_media)) {
        if (attachment.task)
            disconnect(attachment.task, nullptr, this, nullptr);
    }
}

QString Composer::closeNotice() const
{
    if (isEditing() || (m_caption.isEmpty() && m_media.isEmpty()))
        return {};
    return u"Kept as an unsent post. It will be here when you open New Post again."_s;
}

bool Composer::captionTakesFocus(double windowWidth) const
{
    return !isEditing() && windowWidth >= 700;
}

// ---------------------------------------------------------------------------------------------------
// Saving while typing

void Composer::changed()
{
    if (m_closed || !m_opened)
        return;
    m_stale = true;
    m_saveTimer.start(clock().scaled(std::chrono::milliseconds(saveDelayMs)));
    m_checkTimer.start(clock().scaled(std::chrono::milliseconds(checkDelayMs)));
    refreshFooter();
}

QCoro::Task<> Composer::saveDraft()
{
    if (m_closed || !m_state)
        co_return;
    QPointer<Composer> self(this);
    Repository *repository = m_state->repository();
    const QString key = draftKey();
    const QJsonObject stored = snapshot();
    co_await repository->saveComposerDraft(key, stored);
    if (self)
        Q_EMIT draftSaved();
}

QString Composer::draftKey() const
{
    return m_editing ? m_editing->id : draftKeyPrefixNew;
}

QJsonObject Composer::snapshot() const
{
    QJsonObject overrides;
    for (auto it = m_overrides.cbegin(); it != m_overrides.cend(); ++it)
        overrides.insert(it.key(), it.value());
    QJsonObject formats;
    for (auto it = m_igFormat.cbegin(); it != m_igFormat.cend(); ++it)
        formats.insert(it.key(), it.value());
    QJsonArray media;
    for (const Attachment &attachment : m_media) {
        if (attachment.ready())
            media.append(QJsonObject{{u"media_id"_s, *attachment.mediaId},
                                     {u"crop"_s, attachment.crop},
                                     {u"item"_s, attachment.item->toJson()}});
    }
    return QJsonObject{
        {u"client_id"_s, m_clientId ? QJsonValue(*m_clientId) : QJsonValue(QJsonValue::Null)},
        {u"caption"_s, m_caption},
        {u"accounts"_s, QJsonArray::fromStringList(m_accounts)},
        {u"overrides"_s, overrides},
        {u"ig_format"_s, formats},
        {u"thread"_s, QJsonArray::fromStringList(threadTexts())},
        {u"media"_s, media},
        {u"when"_s, modeName(m_when)},
        {u"picked"_s, m_picked ? QJsonValue(m_picked->toIso()) : QJsonValue(QJsonValue::Null)},
    };
}

QCoro::Task<> Composer::restoreDraft()
{
    if (m_closed || !m_state)
        co_return;
    QPointer<Composer> self(this);
    Repository *repository = m_state->repository();
    const QString key = draftKey();
    const std::optional<QJsonObject> loaded = co_await repository->loadComposerDraft(key);
    if (!self || m_closed)
        co_return;
    // Told however the look ends, a failure included.
    struct Finished
    {
        Composer *composer;
        ~Finished() { Q_EMIT composer->restoreFinished(); }
    } finished{this};
    if (!loaded)
        co_return;
    const QJsonObject &stored = *loaded;

    const QJsonValue caption = stored.value(u"caption"_s);
    const QJsonArray media = stored.value(u"media"_s).toArray();
    if (caption.toString().isEmpty() && media.isEmpty())
        co_return;

    // Everything is read before anything is applied: a stored entry that cannot be read leaves the
    // composer as it opened.
    QList<Attachment> restoredMedia;
    for (qsizetype i = 0; i < media.size(); ++i) {
        const QJsonObject entry = media.at(i).toObject();
        Attachment attachment;
        attachment.mediaId = entry.value(u"media_id"_s).toString();
        attachment.crop = entry.value(u"crop"_s).toString(u"4:5"_s);
        try {
            attachment.item = MediaBrief::fromJson(entry.value(u"item"_s).toObject());
        } catch (const RecordError &e) {
            throw e.within(u"composer draft"_s, u"media["_s + QString::number(i) + u"].item"_s);
        }
        attachment.seen = UploadState::Done;
        restoredMedia.append(attachment);
    }
    std::optional<Timestamp> picked;
    if (stored.value(u"picked"_s).isString())
        picked = Timestamp::parse(stored.value(u"picked"_s).toString());

    const std::optional<QString> clientBefore = m_clientId;
    const QJsonValue clientId = stored.value(u"client_id"_s);
    if (clientId.isString())
        m_clientId = clientId.toString();
    m_caption = caption.toString();
    m_accounts.clear();
    m_accountsPicked = true;
    for (const QJsonValue &id : stored.value(u"accounts"_s).toArray()) {
        if (id.isString() && !m_accounts.contains(id.toString()))
            m_accounts.append(id.toString());
    }
    const QJsonObject overrides = stored.value(u"overrides"_s).toObject();
    for (auto it = overrides.constBegin(); it != overrides.constEnd(); ++it)
        m_overrides.insert(it.key(), it.value().toString());
    m_showOverrides = !m_overrides.isEmpty();
    const QJsonObject formats = stored.value(u"ig_format"_s).toObject();
    for (auto it = formats.constBegin(); it != formats.constEnd(); ++it)
        m_igFormat.insert(it.key(), it.value().toString());
    m_thread.clear();
    for (const QJsonValue &part : stored.value(u"thread"_s).toArray())
        appendThreadPart(part.toString());
    for (const Attachment &attachment : std::as_const(m_media)) {
        if (attachment.task && !attachment.ready() && m_state->uploads())
            m_state->uploads()->cancel(attachment.task);
    }
    m_media = restoredMedia;
    m_when = modeNamed(stored.value(u"when"_s).toString());
    m_picked = picked;

    Q_EMIT clientChanged();
    Q_EMIT captionChanged();
    Q_EMIT showOverridesChanged();
    Q_EMIT whenChanged();
    refreshAccounts();
    refreshCounters();
    refreshThread();
    refreshMedia();
    refreshPreview();
    refreshFooter();
    // The slot looked up at opening belongs to the client the composer opened with.
    if (m_clientId != clientBefore) {
        m_queueSlot.reset();
        refreshQueueSlot();
    }
    Q_EMIT notice(u"Restored your unsent post"_s, false);
}

// ---------------------------------------------------------------------------------------------------
// Client and accounts

std::optional<Client> Composer::client() const
{
    if (!m_clientId || !m_state)
        return std::nullopt;
    return m_state->clientById(*m_clientId);
}

ClientView Composer::clientView() const
{
    return ClientView::of(client());
}

QString Composer::clientName() const
{
    const std::optional<Client> c = client();
    return c ? c->name : u"Choose a client"_s;
}

bool Composer::canChangeClient() const
{
    return !isEditing() && m_state && m_state->activeClients()->count() > 1;
}

QString Composer::clientRowLabel() const
{
    const std::optional<Client> c = client();
    QString label = u"Client: "_s + (c ? c->name : u"none"_s);
    if (canChangeClient())
        label += u". Change client"_s;
    return label;
}

QString Composer::zone() const
{
    const std::optional<Client> c = client();
    return c ? c->timezone : u"UTC"_s;
}

void Composer::selectDefaultAccounts()
{
    m_accounts.clear();
    if (!m_clientId || !m_state)
        return;
    for (const Account &account : accountsOf(m_state->accounts(), *m_clientId)) {
        if (canPostWith(account))
            m_accounts.append(account.id);
    }
}

void Composer::refreshQueueSlot()
{
    const std::optional<Client> c = client();
    if (!c || m_closed)
        return;
    runDetached(loadQueueSlot(*c, ++m_slotGeneration));
}

QCoro::Task<> Composer::loadQueueSlot(Client forClient, quint64 generation)
{
    QPointer<Composer> self(this);
    Repository *repository = m_state->repository();
    const std::optional<Timestamp> slot = co_await repository->nextFreeSlot(forClient);
    if (!self || m_closed || generation != m_slotGeneration)
        co_return;
    m_queueSlot = slot;
    Q_EMIT whenChanged();
    refreshFooter();
}

void Composer::chooseClient(const QString &id)
{
    if (m_closed || !canChangeClient() || id.isEmpty() || m_clientId == id)
        return;
    m_clientId = id;
    for (const Attachment &attachment : std::as_const(m_media)) {
        if (attachment.task && !attachment.ready())
            m_state->uploads()->cancel(attachment.task);
    }
    m_media.clear();
    m_overrides.clear();
    m_accountsPicked = false;
    selectDefaultAccounts();
    m_serverPreview.reset();
    m_queueSlot.reset();
    Q_EMIT clientChanged();
    Q_EMIT whenChanged();
    refreshAccounts();
    refreshCounters();
    refreshMedia();
    refreshPreview();
    refreshQueueSlot();
    changed();
}

QList<Account> Composer::selectedAccounts() const
{
    QList<Account> selected;
    if (!m_state)
        return selected;
    const QList<Account> &all = m_state->accounts();
    for (const QString &id : m_accounts) {
        const auto found =
            std::find_if(all.cbegin(), all.cend(), [&id](const Account &a) { return a.id == id; });
        if (found != all.cend())
            selected.append(*found);
    }
    return selected;
}

QString Composer::platformOf(const QString &accountId) const
{
    if (!m_state)
        return {};
    const std::optional<Account> account = m_state->accountById(accountId);
    return account ? account->platform : QString();
}

void Composer::toggleAccount(const QString &accountId)
{
    if (m_closed || !m_state)
        return;
    const std::optional<Account> account = m_state->accountById(accountId);
    if (!account || !canPostWith(*account) || (m_clientId && account->clientId != *m_clientId))
        return;
    if (!m_accounts.removeOne(accountId))
        m_accounts.append(accountId);
    m_accountsPicked = true;
    refreshAccounts();
    refreshCounters();
    refreshPreview();
    changed();
}

QString Composer::noAccountsText() const
{
    const std::optional<Client> c = client();
    if (!c || !accountsOf(m_state->accounts(), c->id).isEmpty())
        return {};
    return c->name + u" has no connected accounts yet. Connect one in Settings → Clients."_s;
}

bool Composer::overridesVisible() const
{
    const QList<Account> selected = selectedAccounts();
    return selected.size() >= 2
           || std::any_of(selected.cbegin(), selected.cend(),
                          [](const Account &a) { return a.platform == u"instagram"; });
}

bool Composer::threadVisible() const
{
    const QList<Account> selected = selectedAccounts();
    return std::any_of(selected.cbegin(), selected.cend(), [](const Account &a) { return a.platform == u"x"; });
}

// ---------------------------------------------------------------------------------------------------
// Caption, custom captions, formats and thread

void Composer::setCaption(const QString &caption)
{
    if (m_closed || caption == m_caption)
        return;
    m_caption = caption;
    Q_EMIT captionChanged();
    refreshCounters();
    refreshPreview();
    changed();
}

void Composer::setShowOverrides(bool show)
{
    if (show == m_showOverrides)
        return;
    m_showOverrides = show;
    Q_EMIT showOverridesChanged();
}

void Composer::setIgFormat(const QString &accountId, const QString &format)
{
    static const QStringList formats{u"feed"_s, u"reel"_s, u"story"_s};
    if (m_closed || !formats.contains(format) || igFormatOf(accountId) == format)
        return;
    m_igFormat.insert(accountId, format);
    refreshOptions();
    refreshPreview();
    changed();
}

QString Composer::igFormatOf(const QString &accountId) const
{
    return m_igFormat.value(accountId, u"feed"_s);
}

std::optional<QString> Composer::overrideOf(const QString &accountId) const
{
    const auto found = m_overrides.constFind(accountId);
    return found == m_overrides.cend() ? std::nullopt : std::optional<QString>(found.value());
}

void Composer::addOverride(const QString &accountId)
{
    if (m_closed || m_overrides.contains(accountId))
        return;
    m_overrides.insert(accountId, m_caption);
    refreshOptions();
    refreshPreview();
    changed();
}

void Composer::setOverride(const QString &accountId, const QString &text)
{
    const auto found = m_overrides.find(accountId);
    if (m_closed || found == m_overrides.end() || found.value() == text)
        return;
    found.value() = text;
    refreshOptions();
    refreshPreview();
    changed();
}

void Composer::removeOverride(const QString &accountId)
{
    if (m_closed || !m_overrides.remove(accountId))
        return;
    refreshOptions();
    refreshPreview();
    changed();
}

QString Composer::textFor(const QString &accountId) const
{
    return m_overrides.value(accountId, m_caption);
}

void Composer::appendThreadPart(const QString &text)
{
    m_thread.append(ThreadPart{m_nextThreadKey++, text});
}

QStringList Composer::threadTexts() const
{
    QStringList texts;
    texts.reserve(m_thread.size());
    for (const ThreadPart &part : m_thread)
        texts.append(part.text);
    return texts;
}

void Composer::addThreadPart()
{
    if (m_closed)
        return;
    appendThreadPart(QString());
    refreshThread();
}

void Composer::setThreadPart(int index, const QString &text)
{
    if (m_closed || index < 0 || index >= m_thread.size() || m_thread.at(index).text == text)
        return;
    m_thread[index].text = text;
    refreshThread();
    refreshPreview();
    changed();
}

void Composer::removeThreadPart(int index)
{
    if (m_closed || index < 0 || index >= m_thread.size())
        return;
    m_thread.remove(index);
    refreshThread();
    refreshPreview();
    changed();
}

QString Composer::threadButtonLabel() const
{
    return m_thread.isEmpty() ? u"Make it a thread on X"_s : u"Add another part"_s;
}

// ---------------------------------------------------------------------------------------------------
// Media

void Composer::addFiles(const QList<QUrl> &files)
{
    if (m_closed || !hasClient())
        return;
    UploadManager *uploads = m_state->uploads();
    for (const QUrl &file : files) {
        UploadTask *task = uploads->start(*m_clientId, file.isLocalFile() ? file.toLocalFile() : file.toString());
        if (!task)
            continue;
        Attachment attachment;
        attachment.task = task;
        attachment.taskId = task->id();
        m_media.append(attachment);
        listenTo(task);
        refreshMedia();
        // An upload may end before anything listens (a file that cannot be read).
        uploadChanged(task);
    }
    refreshFooter();
}

void Composer::listenTo(UploadTask *task)
{
    connect(task, &UploadTask::progressChanged, this, [this] {
        if (!m_closed)
            refreshMedia();
    });
    connect(task, &UploadTask::changed, this, [this, task] { uploadChanged(task); });
}

void Composer::uploadChanged(UploadTask *task)
{
    if (m_closed)
        return;
    const auto found = std::find_if(m_media.begin(), m_media.end(),
                                    [task](const Attachment &a) { return a.task == task; });
    if (found == m_media.end() || found->ready())
        return;
    const UploadState state = task->state();
    if (state == found->seen) {
        refreshMedia();
        return;
    }
    found->seen = state;
    if (state == UploadState::Done && task->result()) {
        found->mediaId = task->result()->id;
        found->item = task->result()->brief;
        refreshMedia();
        refreshPreview();
        changed();
        return;
    }
    refreshMedia();
    refreshFooter();
    if (state == UploadState::Failed)
        Q_EMIT notice(task->error().isEmpty() ? u"Upload failed."_s : task->error(), true);
}

void Composer::addLibraryItems(const QVariantList &items)
{
    QList<MediaItem> chosen;
    for (const QVariant &item : items) {
        if (item.metaType() == QMetaType::fromType<MediaItem>())
            chosen.append(item.value<MediaItem>());
    }
    addLibraryItems(chosen);
}

void Composer::addLibraryItems(const QList<MediaItem> &items)
{
    if (m_closed || !hasClient())
        return;
    for (const MediaItem &item : items) {
        const bool present = std::any_of(m_media.cbegin(), m_media.cend(),
                                         [&item](const Attachment &a) { return a.mediaId == item.id; });
        if (present)
            continue;
        Attachment attachment;
        attachment.mediaId = item.id;
        attachment.item = item.brief;
        attachment.seen = UploadState::Done;
        m_media.append(attachment);
    }
    refreshMedia();
    refreshPreview();
    changed();
}

void Composer::removeAttachment(int index)
{
    if (m_closed || index < 0 || index >= m_media.size())
        return;
    const Attachment removed = m_media.takeAt(index);
    if (removed.task) {
        disconnect(removed.task, nullptr, this, nullptr);
        if (!removed.ready())
            m_state->uploads()->cancel(removed.task);
    }
    refreshMedia();
    refreshPreview();
    changed();
}

void Composer::retryAttachment(int index)
{
    if (m_closed || index < 0 || index >= m_media.size())
        return;
    const Attachment &attachment = m_media.at(index);
    if (attachment.ready() || !attachment.task || attachment.task->state() != UploadState::Failed)
        return;
    m_state->uploads()->retry(attachment.task);
}

void Composer::cycleCrop(int index)
{
    if (m_closed || index < 0 || index >= m_media.size())
        return;
    Attachment &attachment = m_media[index];
    if (!attachment.ready() || attachment.item->kind != u"image")
        return;
    attachment.crop = nextCrop(attachment.crop);
    refreshMedia();
    refreshPreview();
    changed();
}

void Composer::moveAttachment(int from, int to)
{
    if (m_closed || from < 0 || from >= m_media.size() || to < 0 || to >= m_media.size() || from == to)
        return;
    m_media.move(from, to);
    refreshMedia();
    refreshPreview();
    changed();
}

QStringList Composer::crops() const
{
    QStringList list;
    for (const Attachment &attachment : m_media)
        list.append(attachment.crop);
    return list;
}

QList<PostMedia> Composer::readyMedia() const
{
    QList<PostMedia> ready;
    for (qsizetype i = 0; i < m_media.size(); ++i) {
        const Attachment &attachment = m_media.at(i);
        if (attachment.ready())
            ready.append(PostMedia{.mediaId = *attachment.mediaId,
                                   .position = int(i),
                                   .crop = attachment.crop,
                                   .item = *attachment.item});
    }
    return ready;
}

bool Composer::isUploading() const
{
    return std::any_of(m_media.cbegin(), m_media.cend(),
                       [](const Attachment &a) { return a.state() == u"uploading"; });
}

// ---------------------------------------------------------------------------------------------------
// When

bool Composer::setWhen(When mode)
{
    if (m_closed)
        return false;
    if (mode != m_when) {
        m_when = mode;
        Q_EMIT whenChanged();
    }
    const bool askTime = mode == When::Pick && !m_picked && hasClient();
    if (askTime)
        Q_EMIT timeSheetRequested();
    changed();
    return askTime;
}

void Composer::chooseTime()
{
    if (!m_closed && hasClient())
        Q_EMIT timeSheetRequested();
}

void Composer::pickTime(const QDateTime &instant)
{
    if (m_closed || !instant.isValid())
        return;
    m_picked = Timestamp(instant);
    Q_EMIT whenChanged();
    changed();
}

QDateTime Composer::pickedTime() const
{
    return m_picked ? m_picked->toDateTime() : QDateTime();
}

QDateTime Composer::queueSlot() const
{
    return m_queueSlot ? m_queueSlot->toDateTime() : QDateTime();
}

QDateTime Composer::timeSheetInitial() const
{
    if (m_picked)
        return m_picked->toDateTime();
    return queueSlot();
}

QString Composer::whenText() const
{
    const QString z = zone();
    const QDateTime now = clock().now();
    switch (m_when) {
    case When::Queue: {
        if (m_queueSlot)
            return u"Next free slot: "_s + formatWhen(m_queueSlot->toDateTime(), z, now) + u" ("_s + shortZone(z)
                   + u")"_s;
        const std::optional<Client> c = client();
        if (c && !c->postingTimes.isEmpty())
            return u"Finding the next free slot…"_s;
        return u"No posting times set for this client"_s;
    }
    case When::Pick:
        if (m_picked)
            return formatWhen(m_picked->toDateTime(), z, now) + u" ("_s + shortZone(z) + u")"_s;
        return u"Choose a date and time"_s;
    case When::Now:
        return u"Publishes as soon as you tap Post Now"_s;
    case When::Draft:
        return u"Saved for later; it won't be published"_s;
    }
    return {};
}

std::optional<Timestamp> Composer::effectiveTime() const
{
    switch (m_when) {
    case When::Queue:
        return m_queueSlot;
    case When::Pick:
        return m_picked;
    case When::Now:
        return Timestamp(clock().now());
    case When::Draft:
        break;
    }
    return std::nullopt;
}

// ---------------------------------------------------------------------------------------------------
// Preview

QVariantList Composer::previewPlatforms() const
{
    QVariantList platforms;
    QSet<QString> seen;
    for (const Account &account : selectedAccounts()) {
        if (seen.contains(account.platform))
            continue;
        seen.insert(account.platform);
        platforms.append(QVariantMap{{u"value"_s, account.platform}, {u"label"_s, platformLabel(account.platform)}});
    }
    return platforms;
}

QString Composer::previewPlatform() const
{
    return m_previewPlatform;
}

void Composer::setPreviewPlatform(const QString &platform)
{
    if (platform == m_previewPlatform)
        return;
    m_previewPlatform = platform;
    refreshPreview();
}

QString Composer::previewAccountId() const
{
    for (const Account &account : selectedAccounts()) {
        if (account.platform == m_previewPlatform)
            return account.id;
    }
    return {};
}

bool Composer::previewIsInstagram() const
{
    return m_previewPlatform == u"instagram";
}

InstagramPreviewView Composer::instagramPreview() const
{
    const std::optional<Account> account = m_state ? m_state->accountById(previewAccountId()) : std::nullopt;
    if (!account || account->platform != u"instagram")
        return {};
    return InstagramPreviewView::build(account->handle, textFor(account->id), readyMedia(), igFormatOf(account->id));
}

XPreviewView Composer::xPreview() const
{
    const std::optional<Account> account = m_state ? m_state->accountById(previewAccountId()) : std::nullopt;
    if (!account || account->platform == u"instagram")
        return {};
    QStringList thread;
    for (const ThreadPart &part : m_thread) {
        if (!isBlank(part.text))
            thread.append(part.text);
    }
    return XPreviewView::build(account->handle, account->displayName, textFor(account->id), readyMedia(), thread);
}

// ---------------------------------------------------------------------------------------------------
// Issues, confirmation, cost

QStringList Composer::localIssues() const
{
    QStringList issues;
    const auto add = [&issues](const QString &issue) {
        if (!issues.contains(issue))
            issues.append(issue);
    };
    if (!client())
        add(u"Choose a client."_s);
    if (m_accounts.isEmpty() && m_when != When::Draft)
        add(u"Choose at least one account."_s);
    for (const Account &account : selectedAccounts()) {
        const CaptionCounter counter = CaptionCounter::of(account.platform, textFor(account.id));
        if (counter.over())
            add(at(account.handle) + u": "_s + QString::number(counter.count - counter.limit)
                + u" characters over the "_s + platformLabel(account.platform) + u" limit."_s);
        if (account.platform == u"instagram" && m_media.isEmpty() && m_when != When::Draft)
            add(u"Instagram needs at least one photo or video."_s);
        if (!canPostWith(account))
            add(at(account.handle) + u" needs to be reconnected."_s);
    }
    if (m_when == When::Pick && m_picked && *m_picked < Timestamp(clock().now().addSecs(-60)))
        add(u"That time has passed."_s);
    return issues;
}

QStringList Composer::serverIssues() const
{
    QStringList issues;
    if (m_stale || !m_serverPreview)
        return issues;
    for (const TargetPreview &target : m_serverPreview->targets) {
        for (const PreviewIssue &issue : target.issues) {
            if (issue.blocking)
                issues.append(at(target.handle) + u": "_s + issue.message);
        }
    }
    return issues;
}

QString Composer::confirmation() const
{
    const QList<Account> selected = selectedAccounts();
    if (selected.isEmpty())
        return u"No accounts selected"_s;
    QStringList phrases;
    for (const Account &account : selected)
        phrases.append(at(account.handle) + u" on "_s + platformLabel(account.platform));
    return (m_when == When::Draft ? u"Draft for "_s : u"Posting to "_s) + joinPhrases(phrases);
}

double Composer::estimatedCost() const
{
    if (m_serverPreview)
        return m_serverPreview->estimatedCostUsd;
    double cost = 0.0;
    for (const Account &account : selectedAccounts()) {
        if (account.platform != u"x")
            continue;
        cost += xTextCost(textFor(account.id));
        for (const ThreadPart &part : m_thread) {
            if (!isBlank(part.text))
                cost += xTextCost(part.text);
        }
    }
    return cost;
}

QJsonObject Composer::optionsFor(const Account &account) const
{
    if (account.platform == u"instagram")
        return QJsonObject{{u"ig_format"_s, igFormatOf(account.id)}};
    if (account.platform == u"x") {
        QJsonArray thread;
        for (const ThreadPart &part : m_thread) {
            if (!isBlank(part.text))
                thread.append(part.text.trimmed());
        }
        if (!thread.isEmpty())
            return QJsonObject{{u"thread"_s, thread}};
    }
    return {};
}

QList<PostTarget> Composer::targets() const
{
    QList<PostTarget> list;
    for (const Account &account : selectedAccounts()) {
        PostTarget target;
        target.accountId = account.id;
        target.captionOverride = overrideOf(account.id);
        target.options = optionsFor(account);
        target.status = u"pending"_s;
        list.append(target);
    }
    return list;
}

// ---------------------------------------------------------------------------------------------------
// Footer and header

QString Composer::title() const
{
    return isEditing() ? u"Edit post"_s : u"New post"_s;
}

QString Composer::footerFirstLine() const
{
    const QStringList local = localIssues();
    if (!local.isEmpty())
        return local.first();
    const QStringList server = serverIssues();
    if (!server.isEmpty())
        return server.first();
    return confirmation();
}

bool Composer::footerFirstIsIssue() const
{
    return !localIssues().isEmpty() || !serverIssues().isEmpty();
}

QString Composer::footerSecondLine() const
{
    QStringList parts;
    const std::optional<Timestamp> time = effectiveTime();
    if (time && m_when != When::Now) {
        const QString z = zone();
        parts.append(formatWhen(time->toDateTime(), z, clock().now()) + u" "_s + shortZone(z));
    }
    const double cost = estimatedCost();
    if (cost > 0)
        parts.append(u"X cost ≈ "_s + formatUsd(cost));
    if (m_serverPreview && !footerFirstIsIssue()) {
        for (const TargetPreview &target : m_serverPreview->targets) {
            const auto warning = std::find_if(target.issues.cbegin(), target.issues.cend(),
                                              [](const PreviewIssue &i) { return !i.blocking; });
            if (warning != target.issues.cend()) {
                parts.append(warning->message);
                break;
            }
        }
    }
    if (isUploading())
        parts.append(u"Uploading…"_s);
    return parts.join(u"  ·  "_s);
}

QString Composer::buttonLabel() const
{
    if (isUploading())
        return u"Uploading…"_s;
    switch (m_when) {
    case When::Queue:
        return u"Add to queue"_s;
    case When::Pick:
        return isEditing() ? u"Save"_s : u"Schedule"_s;
    case When::Now:
        return u"Post now"_s;
    case When::Draft:
        return u"Save draft"_s;
    }
    return {};
}

bool Composer::buttonEnabled() const
{
    return !isUploading() && hasClient();
}

QString Composer::doneWord() const
{
    switch (m_doneMode) {
    case When::Draft:
        return u"Saved"_s;
    case When::Now:
        return u"Publishing"_s;
    case When::Queue:
    case When::Pick:
        break;
    }
    return u"Scheduled"_s;
}

// ---------------------------------------------------------------------------------------------------
// Submission and the server's check

void Composer::submit(bool asDraft)
{
    runDetached(submitAsync(asDraft));
}

QCoro::Task<> Composer::submitAsync(bool asDraft)
{
    // Once done, the overlay shows until the sheet closes; a shortcut pressed meanwhile must not send
    // the post a second time.
    const std::optional<Client> forClient = client();
    if (m_closed || !forClient || m_busy || m_done)
        co_return;
    const When mode = asDraft ? When::Draft : m_when;
    if (!asDraft) {
        const QStringList issues = localIssues() + serverIssues();
        if (!issues.isEmpty()) {
            Q_EMIT notice(issues.first(), true);
            co_return;
        }
    }

    QPointer<Composer> self(this);
    m_busy = true;
    Q_EMIT submissionChanged();

    Repository *repository = m_state->repository();
    const QList<PostTarget> postTargets = targets();
    const QList<PostMedia> media = readyMedia();
    const QString caption = m_caption;
    const QString key = draftKey();
    const std::optional<Timestamp> picked = mode == When::Pick ? m_picked : std::nullopt;
    try {
        if (!m_editing) {
            const Post created = co_await repository->createPost(createAction(mode), caption, *forClient, media,
                                                                 postTargets, forClient->timezone, picked);
            Q_UNUSED(created);
        } else {
            const Post post = *m_editing;
            const std::optional<Timestamp> slot = m_queueSlot;
            co_await repository->updatePost(post, caption, media, picked, postTargets);
            // The status change that follows is stored over the local copy, so it starts from the
            // edited post: the old caption, accounts and media must not come back while it waits to
            // be sent. It keeps the version the change is based on.
            Post::Changes edits;
            edits.caption = caption;
            edits.media = media;
            edits.targets = postTargets;
            edits.scheduledAt = picked;
            const Post edited = post.copyWith(edits, clock());
            const bool scheduled = post.status == u"scheduled";
            if (mode == When::Now) {
                co_await repository->publishNow(edited);
            } else if (mode == When::Draft) {
                if (scheduled)
                    co_await repository->unschedule(edited);
            } else if (!scheduled) {
                co_await repository->schedule(edited, mode == When::Pick ? picked : slot);
            }
        }
        co_await repository->clearComposerDraft(key);
    } catch (...) {
        if (self && !m_closed) {
            m_busy = false;
            Q_EMIT submissionChanged();
        }
        throw;
    }
    if (!self || m_closed)
        co_return;
    m_done = true;
    m_doneMode = mode;
    m_busy = false;
    Q_EMIT submissionChanged();
    const bool reduced = Motion::instance() && Motion::instance()->reduced();
    QTimer::singleShot(clock().scaled(std::chrono::milliseconds(reduced ? reducedCloseDelayMs : closeDelayMs)),
                       this, [this] {
                           if (!m_closed)
                               Q_EMIT closeRequested();
                       });
}

QCoro::Task<> Composer::fetchServerPreview()
{
    if (m_closed || !client() || m_accounts.isEmpty())
        co_return;
    QJsonArray targetList;
    for (const Account &account : selectedAccounts()) {
        const std::optional<QString> custom = overrideOf(account.id);
        targetList.append(QJsonObject{
            {u"account_id"_s, account.id},
            {u"caption_override"_s, custom ? QJsonValue(*custom) : QJsonValue(QJsonValue::Null)},
            {u"options"_s, optionsFor(account)},
        });
    }
    QJsonArray media;
    for (const PostMedia &m : readyMedia())
        media.append(QJsonObject{{u"media_id"_s, m.mediaId}, {u"crop"_s, m.crop.value_or(u"4:5"_s)}});
    const QJsonObject body{
        {u"client_id"_s, *m_clientId},
        {u"caption"_s, m_caption},
        {u"targets"_s, targetList},
        {u"media"_s, media},
    };

    QPointer<Composer> self(this);
    ApiClient &api = m_state->api();
    QJsonValue reply;
    try {
        reply = co_await api.post(u"/api/posts/preview"_s, body);
    } catch (const ApiException &) {
        if (self && !m_closed) {
            m_serverPreview.reset();
            refreshFooter();
        }
        co_return;
    }
    if (!self || m_closed)
        co_return;
    if (!reply.isObject())
        throw RecordError(PreviewResult::recordName.toString(), QString(), u"must be an object"_s);
    const PreviewResult result = PreviewResult::fromJson(reply.toObject());
    m_serverPreview = result;
    m_stale = false;
    refreshFooter();
}

// ---------------------------------------------------------------------------------------------------
// Models

void Composer::refreshAccounts()
{
    QList<QVariantMap> chips;
    if (m_clientId && m_state) {
        for (const Account &account : accountsOf(m_state->accounts(), *m_clientId)) {
            chips.append(QVariantMap{
                {u"key"_s, account.id},
                {u"handle"_s, account.handle},
                {u"label"_s, at(account.handle)},
                {u"displayName"_s, account.displayName},
                {u"platform"_s, account.platform},
                {u"avatarUrl"_s, account.avatarUrl.value_or(QString())},
                {u"selected"_s, m_accounts.contains(account.id)},
                {u"enabled"_s, canPostWith(account)},
            });
        }
    }
    m_chips->setRows(chips);
    refreshOptions();
    Q_EMIT accountsChanged();
}

void Composer::refreshCounters()
{
    QList<QVariantMap> rows;
    QSet<QString> seen;
    for (const Account &account : selectedAccounts()) {
        if (seen.contains(account.platform))
            continue;
        seen.insert(account.platform);
        const CaptionCounter counter = CaptionCounter::of(account.platform, m_caption);
        const Tone::Value tone = counter.over() ? Tone::Danger : counter.near() ? Tone::Info : Tone::Secondary;
        rows.append(QVariantMap{
            {u"key"_s, account.platform},
            {u"label"_s, platformLabel(account.platform)},
            {u"text"_s, counter.text()},
            {u"tone"_s, int(tone)},
            {u"over"_s, counter.over()},
            {u"accessibleLabel"_s, counter.accessibleLabel()},
        });
    }
    m_counters->setRows(rows);
}

void Composer::refreshOptions()
{
    QList<QVariantMap> rows;
    for (const Account &account : selectedAccounts()) {
        const std::optional<QString> custom = overrideOf(account.id);
        rows.append(QVariantMap{
            {u"key"_s, account.id},
            {u"handle"_s, account.handle},
            {u"label"_s, at(account.handle)},
            {u"avatarUrl"_s, account.avatarUrl.value_or(QString())},
            {u"platform"_s, account.platform},
            {u"isInstagram"_s, account.platform == u"instagram"},
            {u"igFormat"_s, igFormatOf(account.id)},
            {u"hasOverride"_s, custom.has_value()},
            {u"overrideText"_s, custom.value_or(QString())},
            {u"overrideHint"_s, u"Caption for "_s + at(account.handle)},
        });
    }
    m_options->setRows(rows);
}

void Composer::refreshThread()
{
    QList<QVariantMap> rows;
    for (qsizetype i = 0; i < m_thread.size(); ++i) {
        const ThreadPart &part = m_thread.at(i);
        rows.append(QVariantMap{
            {u"key"_s, QString::number(part.key)},
            {u"text"_s, part.text},
            {u"hint"_s, u"Thread part "_s + QString::number(i + 2) + u" (X only)"_s},
            {u"count"_s, QString::number(xWeightedLength(part.text)) + u" / "_s + QString::number(xCharacterLimit)},
        });
    }
    m_threadModel->setRows(rows);
    Q_EMIT threadChanged();
}

void Composer::refreshMedia()
{
    QList<QVariantMap> rows;
    for (const Attachment &attachment : std::as_const(m_media)) {
        const bool ready = attachment.ready();
        const bool image = ready && attachment.item->kind == u"image";
        rows.append(QVariantMap{
            {u"key"_s, ready ? *attachment.mediaId : attachment.taskId},
            {u"state"_s, attachment.state()},
            {u"progress"_s, ready ? 1.0 : attachment.task ? attachment.task->progress() : 0.0},
            {u"kind"_s, ready ? attachment.item->kind : QString()},
            {u"storageKey"_s, ready ? attachment.item->storageKey : QString()},
            {u"thumbKey"_s, ready ? attachment.item->thumbKey.value_or(QString()) : QString()},
            {u"crop"_s, attachment.crop},
            {u"showsCrop"_s, image},
            {u"cropLabel"_s, u"Crop "_s + attachment.crop},
            {u"cropAccessibleLabel"_s, u"Crop "_s + attachment.crop + u". Change crop"_s},
        });
    }
    m_attachmentModel->setRows(rows);
    Q_EMIT mediaChanged();
}

void Composer::refreshPreview()
{
    const QVariantList platforms = previewPlatforms();
    if (!platforms.isEmpty()) {
        bool among = false;
        for (const QVariant &p : platforms)
            among = among || p.toMap().value(u"value"_s).toString() == m_previewPlatform;
        if (!among)
            m_previewPlatform = platforms.first().toMap().value(u"value"_s).toString();
    }
    Q_EMIT previewChanged();
}

void Composer::refreshFooter()
{
    Q_EMIT footerChanged();
}

} // namespace corvanel
