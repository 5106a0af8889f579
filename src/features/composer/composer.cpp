/*
 * Holds one post while it is written or edited, and turns it into rows for the sheet, a stored
 * draft and a submission. open() builds a starting draft, apply() installs it, and restoreDraft()
 * may then lay a stored one over it. Edits change m_draft, refresh the rows that depend on it and
 * usually end in changed(), which restarts the save timer and tells the submission. Attachments
 * live in m_media instead, and draft() joins the two. Coroutines keep a QPointer to the composer,
 * because it can be closed or destroyed while they wait.
 */
#include "features/composer/composer.h"

#include "core/breakpoints.h"
#include "core/clock.h"
#include "core/debug_console.h"
#include "core/post_status.h"
#include "core/text_count.h"
#include "data/repository.h"
#include "state/app_state.h"
#include "state/notifiers.h"

#include <QSet>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace corvanel {

namespace {

// Storage key for a post that does not exist yet; an edited post is stored under its own id, so
// the two never overwrite each other.
const QString draftKeyNew = u"new"_s;

} // namespace

Composer::Composer(QObject *parent) : Composer(AppState::current(), parent) {}

Composer::Composer(AppState &state, QObject *parent)
    : QObject(parent), m_state(state),
      m_chips(KeyedRowsModel::of<AccountChipRow>()), m_counters(KeyedRowsModel::of<CaptionCounterRow>()),
      m_options(KeyedRowsModel::of<AccountOptionRow>()), m_threadModel(KeyedRowsModel::of<ThreadPartRow>()),
      m_media(std::make_unique<AttachmentStrip>(state.uploads())),
      m_submission(std::make_unique<ComposerSubmission>(state))
{
    // Single shot, so a pause in typing gives one save; each further change starts the wait again.
    m_saveTimer.setSingleShot(true);
    connect(&m_saveTimer, &QTimer::timeout, this, [this] { runDetached(saveDraft()); });

    // A change to the attachments counts as an edit of the post. tilesChanged below only redraws
    // the footer and neither saves nor checks.
    connect(m_media.get(), &AttachmentStrip::edited, this, [this] {
        refreshPreview();
        changed();
    });
    connect(m_media.get(), &AttachmentStrip::tilesChanged, this, &Composer::refreshFooter);
    connect(m_media.get(), &AttachmentStrip::notice, this, &Composer::notice);
    // The submission decides when a check is due, but the request is built here, from the post as
    // it stands at that moment. Without a client or an account there is nothing to check.
    connect(m_submission.get(), &ComposerSubmission::checkDue, this, [this] {
        if (!m_closed && client() && !m_draft.accounts.isEmpty())
            runDetached(m_submission->check(draft().checkRequest(selectedAccounts())));
    });
    connect(m_submission.get(), &ComposerSubmission::checked, this, &Composer::refreshFooter);
    connect(m_submission.get(), &ComposerSubmission::progressed, this, [this] {
        Q_EMIT submissionChanged();
        refreshFooter();
    });
    connect(m_submission.get(), &ComposerSubmission::notice, this, &Composer::notice);
    connect(m_submission.get(), &ComposerSubmission::closeRequested, this, &Composer::closeRequested);

    // The chips and the client row follow the cached accounts and clients while the sheet is open.
    connect(&state, &AppState::accountsChanged, this, [this] {
        // A new post follows the client's postable accounts until the user touches the selection.
        // After that, or when editing, the chosen ids stay and only the rows are redrawn. Nothing
        // is saved, since the user changed nothing.
        if (m_opened && !m_closed) {
            if (!m_editing && !m_accountsPicked)
                m_draft.accounts = defaultAccountsOf(m_draft.clientId);
            refreshAccounts();
            refreshCounters();
            refreshPreview();
            refreshFooter();
        }
    });
    // The client's name is looked up on each read, so a changed list or a renamed client only
    // needs the signal.
    connect(state.activeClients(), &KeyedListModel::countChanged, this, &Composer::clientChanged);
    connect(state.activeClients(), &QAbstractItemModel::dataChanged, this, &Composer::clientChanged);
}

Composer::~Composer()
{
    // close() does nothing the second time, so a sheet that has already closed the composer is
    // fine here.
    close();
}

Clock &Composer::clock() const
{
    return m_state.clock();
}

// ---------------------------------------------------------------------------------------------------
// Opening and closing

void Composer::setEditingInput(const QVariant &post)
{
    // Only kept for componentComplete(); setting it later does not reopen the composer.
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
    // QML calls this once the initial properties are set, so both inputs are in place whatever
    // order they were assigned in.
    open(m_atInput, m_editingInput);
}

void Composer::open(const QVariant &at, const QVariant &editing)
{
    // Only the first call counts, so a later one cannot replace what the user has written.
    if (m_opened)
        return;
    m_opened = true;

    ComposerDraft start;
    // The variant must hold exactly a Post. When it does, the post brings its own time and
    // accounts, and `at` is ignored.
    if (editing.metaType() == QMetaType::fromType<Post>()) {
        m_editing = editing.value<Post>();
        start = ComposerDraft::fromPost(*m_editing);
    } else {
        // A new post takes the client selected in the app, otherwise the first active one. With
        // neither it opens without a client, and files and library items are refused until there
        // is one.
        const std::optional<QString> &selected = m_state.selectedClientId()->id();
        if (selected && !selected->isEmpty()) {
            start.clientId = *selected;
        } else {
            const QList<Client> &active = m_state.activeClients()->clients();
            if (!active.isEmpty())
                start.clientId = active.first().id;
        }
        const QDateTime when = at.toDateTime();
        // A missing, null or unreadable time leaves the draft's default mode; only a real one
        // switches to a picked time.
        if (at.isValid() && !at.isNull() && when.isValid()) {
            start.when = When::Pick;
            start.picked = Timestamp(when);
        }
        start.accounts = defaultAccountsOf(start.clientId);
    }
    apply(start);
    Q_EMIT openedChanged();

    // Runs on its own, so the sheet shows the starting draft at once and a stored one replaces it
    // when it has been read.
    runDetached(restoreDraft());
    refreshQueueSlot();
}

void Composer::apply(const ComposerDraft &draft)
{
    m_draft = draft;
    // The strip owns the attachments from here on. m_draft.media stays empty, so code that needs
    // them goes through draft() or m_media.
    m_draft.media.clear();
    m_media->setMedia(draft.media);
    // One key per thread part, in the same order. The counter only goes up, so a key is never used
    // twice: with the counter at 5, two parts get 5 and 6, and a part added after removing the
    // first gets 7, not 5.
    m_threadKeys.clear();
    for (qsizetype i = 0; i < m_draft.thread.size(); ++i)
        m_threadKeys.append(m_nextThreadKey++);
    m_showOverrides = !m_draft.overrides.isEmpty();

    Q_EMIT clientChanged();
    Q_EMIT captionChanged();
    Q_EMIT showOverridesChanged();
    Q_EMIT whenChanged();
    refreshAccounts();
    refreshCounters();
    refreshThread();
    refreshPreview();
    refreshFooter();
}

void Composer::close()
{
    if (m_closed)
        return;
    // Set before the parts are closed, so a signal they raise while closing finds changed()
    // already shut.
    m_closed = true;
    m_saveTimer.stop();
    m_submission->close();
    m_media->close();
}

QString Composer::closeNotice() const
{
    // Thread parts alone do not count as something kept, just as restoreDraft() passes over a
    // stored draft that has neither caption nor media.
    if (isEditing() || (m_draft.caption.isEmpty() && m_media->count() == 0))
        return {};
    return u"Kept as an unsent post. It will be here when you open New Post again."_s;
}

bool Composer::captionTakesFocus(double windowWidth) const
{
    return !isEditing() && windowWidth >= breakpoints::wide;
}

// ---------------------------------------------------------------------------------------------------
// Saving while typing

void Composer::changed()
{
    // Applying a draft or closing must not look like typing, so changes count only between open()
    // and close().
    if (m_closed || !m_opened)
        return;
    // Starting a running timer begins its wait afresh, so the save comes saveDelayMs, as scaled by
    // the clock, after the last change and not after the first.
    m_saveTimer.start(clock().scaled(std::chrono::milliseconds(saveDelayMs)));
    m_submission->changed();
    refreshFooter();
}

QCoro::Task<> Composer::saveDraft()
{
    if (m_closed)
        co_return;
    QPointer<Composer> self(this);
    // Repository, key and content are all taken before the wait. The save then writes the post as
    // it was when the timer fired, and needs nothing from the composer if that is gone by the time
    // it ends.
    Repository *repository = m_state.repository();
    const QString key = draftKey();
    const QJsonObject stored = draft().toJson();
    co_await repository->saveComposerDraft(key, stored);
    if (self)
        Q_EMIT draftSaved();
}

QString Composer::draftKey() const
{
    // Used for loading, saving and sending alike, so all three reach the same stored entry.
    return m_editing ? m_editing->id : draftKeyNew;
}

ComposerDraft Composer::draft() const
{
    ComposerDraft current = m_draft;
    // Only attachments that are ready are included; a file still uploading is neither stored nor
    // sent.
    current.media = m_media->readyMedia();
    return current;
}

ComposerFacts Composer::facts() const
{
    // A snapshot for the shared footer and issue rules. Its draft carries no media, which is why
    // the number of attachments and the upload state are passed beside it. A post already sent
    // still counts as submitting.
    return ComposerFacts{
        .draft = m_draft,
        .client = client(),
        .selected = selectedAccounts(),
        .attachments = m_media->count(),
        .uploading = m_media->isUploading(),
        .submitting = m_submission->isBusy() || m_submission->isDone(),
        .serverPreview = m_submission->serverPreview(),
        .stale = m_submission->isStale(),
        .queueSlot = m_queueSlot,
        .editing = isEditing(),
        .now = clock().now(),
    };
}

QCoro::Task<> Composer::restoreDraft()
{
    if (m_closed)
        co_return;
    QPointer<Composer> self(this);
    Repository *repository = m_state.repository();
    const QString key = draftKey();
    const std::optional<QJsonObject> loaded = co_await repository->loadComposerDraft(key);
    // `self` is tested first, because reading m_closed of a destroyed composer would touch freed
    // memory.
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
    // Everything is read before anything is applied: a stored entry that cannot be read leaves the
    // composer as it opened.
    ComposerDraft restored = ComposerDraft::fromJson(*loaded);
    // A stored entry with neither caption nor media is treated as no draft, even if it holds
    // accounts or thread parts, and the composer stays as it opened.
    if (restored.caption.isEmpty() && restored.media.isEmpty())
        co_return;
    // A stored draft without a client keeps the one the composer opened with, and custom captions and
    // formats it does not name stay.
    const std::optional<QString> clientBefore = m_draft.clientId;
    if (!restored.clientId)
        restored.clientId = clientBefore;
    // The stored caption wins where both have one. Opened with A "one" and B "two" and a stored B
    // "three", the result is A "one" and B "three".
    for (auto it = m_draft.overrides.cbegin(); it != m_draft.overrides.cend(); ++it)
        restored.overrides.insert(it.key(), restored.overrides.value(it.key(), it.value()));
    for (auto it = m_draft.igFormat.cbegin(); it != m_draft.igFormat.cend(); ++it)
        restored.igFormat.insert(it.key(), restored.igFormat.value(it.key(), it.value()));
    // The restored accounts are the user's choice, so a later change to the cached accounts must
    // not put the defaults back.
    m_accountsPicked = true;
    apply(restored);
    // The slot looked up at opening belongs to the client the composer opened with.
    if (m_draft.clientId != clientBefore) {
        // Cleared at once so that the other client's slot is not shown during the new lookup,
        // which also makes the answer to the earlier one void.
        m_queueSlot.reset();
        refreshQueueSlot();
    }
    Q_EMIT notice(u"Restored your unsent post"_s, false);
}

// ---------------------------------------------------------------------------------------------------
// Client and accounts

std::optional<Client> Composer::client() const
{
    if (!m_draft.clientId)
        return std::nullopt;
    return m_state.clientById(*m_draft.clientId);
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
    // An edited post stays with its client, and with a single active client there is nothing to
    // change to. chooseClient() checks this too.
    return !isEditing() && m_state.activeClients()->count() > 1;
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
    return zoneOf(facts());
}

QStringList Composer::defaultAccountsOf(const std::optional<QString> &clientId) const
{
    QStringList ids;
    if (!clientId)
        return ids;
    // Accounts that cannot be posted with still get a chip, but are not selected by default.
    for (const Account &account : accountsOf(m_state.accounts(), *clientId)) {
        if (canPostWith(account))
            ids.append(account.id);
    }
    return ids;
}

void Composer::refreshQueueSlot()
{
    const std::optional<Client> c = client();
    if (!c || m_closed)
        return;
    // Each lookup gets the next number, and only the answer to the newest one is used.
    runDetached(loadQueueSlot(*c, ++m_slotGeneration));
}

// The client is taken by value because the coroutine outlives the call that starts it.
QCoro::Task<> Composer::loadQueueSlot(Client forClient, quint64 generation)
{
    QPointer<Composer> self(this);
    Repository *repository = m_state.repository();
    const std::optional<Timestamp> slot = co_await repository->nextFreeSlot(forClient);
    // If a lookup for one client runs as number 4 and the user switches, the new one is number 5;
    // the late answer to 4 no longer matches and is dropped.
    if (!self || m_closed || generation != m_slotGeneration)
        co_return;
    m_queueSlot = slot;
    Q_EMIT whenChanged();
    refreshFooter();
}

void Composer::chooseClient(const QString &id)
{
    if (m_closed || !canChangeClient() || id.isEmpty() || m_draft.clientId == id)
        return;
    m_draft.clientId = id;
    // Attachments and custom captions go with the old client, while the caption, the thread and
    // the chosen time stay.
    m_media->setMedia({});
    m_draft.overrides.clear();
    // The new client starts with its default accounts and follows them again until the user
    // changes the selection.
    m_accountsPicked = false;
    m_draft.accounts = defaultAccountsOf(id);
    // The check result and the queue slot were worked out for the old client, so both are dropped
    // before anything is redrawn.
    m_submission->dropCheck();
    m_queueSlot.reset();
    Q_EMIT clientChanged();
    Q_EMIT whenChanged();
    refreshAccounts();
    refreshCounters();
    refreshPreview();
    refreshQueueSlot();
    changed();
}

QList<Account> Composer::selectedAccounts() const
{
    QList<Account> selected;
    const QList<Account> &all = m_state.accounts();
    // Goes by the order of selection, which also decides the order of the counters and preview
    // platforms. An id without a cached account is skipped but stays in the draft, so it counts
    // again if the account returns.
    for (const QString &id : m_draft.accounts) {
        const auto found =
            std::find_if(all.cbegin(), all.cend(), [&id](const Account &a) { return a.id == id; });
        if (found != all.cend())
            selected.append(*found);
    }
    return selected;
}

void Composer::toggleAccount(const QString &accountId)
{
    if (m_closed)
        return;
    const std::optional<Account> account = m_state.accountById(accountId);
    if (!account || !canPostWith(*account) || (m_draft.clientId && account->clientId != *m_draft.clientId))
        return;
    // removeOne() says whether the account was selected; if not, it joins at the end. Switching A
    // off and on in A, B, C therefore gives B, C, A.
    if (!m_draft.accounts.removeOne(accountId))
        m_draft.accounts.append(accountId);
    m_accountsPicked = true;
    refreshAccounts();
    refreshCounters();
    refreshPreview();
    changed();
}

QString Composer::noAccountsText() const
{
    const std::optional<Client> c = client();
    // Looks at all the client's accounts, so one that is connected but cannot be posted with keeps
    // this text away.
    if (!c || !accountsOf(m_state.accounts(), c->id).isEmpty())
        return {};
    return c->name + u" has no connected accounts yet. Connect one in Settings → Clients."_s;
}

bool Composer::overridesVisible() const
{
    const QList<Account> selected = selectedAccounts();
    // A custom caption makes sense from two accounts on. A single Instagram account is enough,
    // because its post format is chosen in the same rows.
    return selected.size() >= 2 || std::any_of(selected.cbegin(), selected.cend(),
                                               [](const Account &a) { return a.platform == u"instagram"; });
}

bool Composer::threadVisible() const
{
    const QList<Account> selected = selectedAccounts();
    return std::any_of(selected.cbegin(), selected.cend(),
                       [](const Account &a) { return a.platform == u"x"; });
}

// ---------------------------------------------------------------------------------------------------
// Caption, custom captions, formats and thread

void Composer::setCaption(const QString &caption)
{
    // A text field that writes back the value it was just given stops here, without another save
    // or check.
    if (m_closed || caption == m_draft.caption)
        return;
    m_draft.caption = caption;
    Q_EMIT captionChanged();
    refreshCounters();
    refreshPreview();
    changed();
}

void Composer::setShowOverrides(bool show)
{
    if (show == m_showOverrides)
        return;
    // Only how the sheet looks: hiding the section keeps the custom captions, and nothing is
    // saved.
    m_showOverrides = show;
    Q_EMIT showOverridesChanged();
}

void Composer::setIgFormat(const QString &accountId, const QString &format)
{
    static const QStringList formats{u"feed"_s, u"reel"_s, u"story"_s};
    // A format outside the three is ignored, so it never reaches the draft.
    if (m_closed || !formats.contains(format) || m_draft.igFormatOf(accountId) == format)
        return;
    m_draft.igFormat.insert(accountId, format);
    refreshOptions();
    refreshPreview();
    changed();
}

void Composer::addOverride(const QString &accountId)
{
    if (m_closed || m_draft.overrides.contains(accountId))
        return;
    // Starts as a copy of the caption and goes its own way from then on; later edits of the
    // caption do not reach it.
    m_draft.overrides.insert(accountId, m_draft.caption);
    refreshOptions();
    refreshPreview();
    changed();
}

void Composer::setOverride(const QString &accountId, const QString &text)
{
    const auto found = m_draft.overrides.find(accountId);
    // Changes an existing custom caption only. Text arriving after removeOverride(), say from a
    // field on its way out, does not bring it back.
    if (m_closed || found == m_draft.overrides.end() || found.value() == text)
        return;
    found.value() = text;
    refreshOptions();
    refreshPreview();
    changed();
}

void Composer::removeOverride(const QString &accountId)
{
    if (m_closed || !m_draft.overrides.remove(accountId))
        return;
    refreshOptions();
    refreshPreview();
    changed();
}

void Composer::addThreadPart()
{
    if (m_closed)
        return;
    // An empty part is not yet worth a save or a check; the first text typed into it goes through
    // setThreadPart(), which calls changed().
    m_draft.thread.append(QString());
    m_threadKeys.append(m_nextThreadKey++);
    refreshThread();
}

void Composer::setThreadPart(int index, const QString &text)
{
    if (m_closed || index < 0 || index >= m_draft.thread.size() || m_draft.thread.at(index) == text)
        return;
    m_draft.thread[index] = text;
    refreshThread();
    refreshPreview();
    changed();
}

void Composer::removeThreadPart(int index)
{
    if (m_closed || index < 0 || index >= m_draft.thread.size())
        return;
    // Text and key leave at the same index. refreshThread() reads the two lists side by side, so
    // they must stay the same length.
    m_draft.thread.remove(index);
    m_threadKeys.remove(index);
    refreshThread();
    refreshPreview();
    changed();
}

QString Composer::threadButtonLabel() const
{
    return m_draft.thread.isEmpty() ? u"Make it a thread on X"_s : u"Add another part"_s;
}

// ---------------------------------------------------------------------------------------------------
// Media

void Composer::addFiles(const QList<QUrl> &files)
{
    // hasClient() comes first because the upload needs the client's id.
    if (!m_closed && hasClient())
        m_media->addFiles(*m_draft.clientId, files);
}

void Composer::addLibraryItems(const QVariantList &items)
{
    QList<MediaItem> chosen;
    for (const QVariant &item : items) {
        // QML hands over plain variants; anything that is not a MediaItem is dropped silently.
        if (item.metaType() == QMetaType::fromType<MediaItem>())
            chosen.append(item.value<MediaItem>());
    }
    addLibraryItems(chosen);
}

void Composer::addLibraryItems(const QList<MediaItem> &items)
{
    if (!m_closed && hasClient())
        m_media->addLibraryItems(items);
}

// ---------------------------------------------------------------------------------------------------
// When

bool Composer::setWhen(When mode)
{
    if (m_closed)
        return false;
    // An unchanged mode does not return early: pressing "Pick time" again after a cancelled time
    // sheet must ask for the time again.
    if (mode != m_draft.when) {
        m_draft.when = mode;
        Q_EMIT whenChanged();
    }
    // "Pick time" without a time is only a change once the time sheet answers with one (pickTime):
    // until then nothing is saved and nothing is checked, and cancelling the sheet leaves it so.
    const bool askTime = mode == When::Pick && !m_draft.picked && hasClient();
    if (askTime) {
        refreshFooter();
        Q_EMIT timeSheetRequested();
    } else {
        changed();
    }
    // True tells the caller that the time sheet was asked for and the choice still waits for its
    // answer.
    return askTime;
}

void Composer::chooseTime()
{
    // Opens the sheet even when a time is already picked, so that it can be changed.
    if (!m_closed && hasClient())
        Q_EMIT timeSheetRequested();
}

void Composer::pickTime(const QDateTime &instant)
{
    if (m_closed || !instant.isValid())
        return;
    // Only the time is set here; the mode stays as setWhen() left it.
    m_draft.picked = Timestamp(instant);
    Q_EMIT whenChanged();
    changed();
}

QDateTime Composer::pickedTime() const
{
    return m_draft.picked ? m_draft.picked->toDateTime() : QDateTime();
}

QDateTime Composer::queueSlot() const
{
    return m_queueSlot ? m_queueSlot->toDateTime() : QDateTime();
}

QDateTime Composer::timeSheetInitial() const
{
    // The sheet starts on the picked time, otherwise on the next free queue slot, and gets an
    // invalid time when there is neither.
    return m_draft.picked ? pickedTime() : queueSlot();
}

// ---------------------------------------------------------------------------------------------------
// Preview

QVariantList Composer::previewPlatforms() const
{
    QVariantList platforms;
    QSet<QString> seen;
    for (const Account &account : selectedAccounts()) {
        // Each platform appears once, where its first account stands: Instagram, X, Instagram
        // gives Instagram and X.
        if (seen.contains(account.platform))
            continue;
        seen.insert(account.platform);
        platforms.append(
            QVariantMap{{u"value"_s, account.platform}, {u"label"_s, platformLabel(account.platform)}});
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
    // A platform that no selected account is on does not last: refreshPreview() moves on to the
    // first one available.
    refreshPreview();
}

QString Composer::previewAccountId() const
{
    // With several accounts on the platform, the one selected first is previewed.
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
    const std::optional<Account> account = m_state.accountById(previewAccountId());
    // An empty view for other platforms; xPreview() covers those, including ones that are not X.
    if (!account || account->platform != u"instagram")
        return {};
    return InstagramPreviewView::build(account->handle, m_draft.textFor(account->id), m_media->readyMedia(),
                                       m_draft.igFormatOf(account->id));
}

XPreviewView Composer::xPreview() const
{
    const std::optional<Account> account = m_state.accountById(previewAccountId());
    if (!account || account->platform == u"instagram")
        return {};
    return XPreviewView::build(account->handle, account->displayName, m_draft.textFor(account->id),
                               m_media->readyMedia(), m_draft.threadPosts());
}

// ---------------------------------------------------------------------------------------------------
// Header, footer and submission

QString Composer::title() const
{
    return isEditing() ? u"Edit post"_s : u"New post"_s;
}

QString Composer::whenText() const
{
    return corvanel::whenText(facts());
}

void Composer::submit(bool asDraft)
{
    runDetached(submitAsync(asDraft));
}

QCoro::Task<> Composer::submitAsync(bool asDraft)
{
    const std::optional<Client> forClient = client();
    // Saving as a draft needs only a client; sending also needs the footer's main button to be
    // enabled.
    if (m_closed || !forClient || (!asDraft && !primaryActionEnabled()))
        co_return;
    // Everything sent is gathered before the wait, so edits made while it runs do not change the
    // outgoing post. A draft goes without its list of issues.
    const ComposerFacts now = facts();
    ComposerSubmission::Outgoing outgoing{
        .client = *forClient,
        .editing = m_editing,
        .draft = draft(),
        .targets = now.draft.targets(now.selected),
        .mode = asDraft ? When::Draft : m_draft.when,
        .queueSlot = m_queueSlot,
        .draftKey = draftKey(),
        .issues = asDraft ? QStringList() : localIssues(now) + serverIssues(now),
    };
    // The draft goes out as it is now. A save still waiting could store it again after the sent
    // post's draft is cleared, and it would come back as an unsent post; it waits again only when the
    // post was not sent.
    const bool saveDue = m_saveTimer.isActive();
    m_saveTimer.stop();
    QPointer<Composer> self(this);
    // Held back so that the waiting save is restored after a failure too, and then passed on to
    // the caller.
    std::exception_ptr failure;
    try {
        co_await m_submission->send(std::move(outgoing));
    } catch (...) {
        failure = std::current_exception();
    }
    // All four must hold: the composer exists, a save was waiting, the sheet is open and the post
    // was not sent. The delay starts over in full.
    if (self && saveDue && !m_closed && !isDone())
        m_saveTimer.start(clock().scaled(std::chrono::milliseconds(saveDelayMs)));
    if (failure)
        std::rethrow_exception(failure);
}

// ---------------------------------------------------------------------------------------------------
// Models

void Composer::refreshAccounts()
{
    QList<AccountChipRow> chips;
    if (m_draft.clientId) {
        // Shows all the client's accounts, including those that cannot be posted with, which
        // appear as disabled chips.
        for (const Account &account : accountsOf(m_state.accounts(), *m_draft.clientId)) {
            chips.append(AccountChipRow{
                .key = account.id,
                .handle = account.handle,
                .label = atHandle(account.handle),
                .displayName = account.displayName,
                .platform = account.platform,
                .avatarUrl = account.avatarUrl.value_or(QString()),
                .selected = m_draft.accounts.contains(account.id),
                .enabled = canPostWith(account),
            });
        }
    }
    m_chips->setRows(chips);
    // The option rows depend on the same selection, so callers need not refresh them separately.
    refreshOptions();
    Q_EMIT accountsChanged();
}

void Composer::refreshCounters()
{
    QList<CaptionCounterRow> rows;
    QSet<QString> seen;
    // One counter per platform, since accounts on the same platform share its limit. It measures
    // the common caption, not the custom ones.
    for (const Account &account : selectedAccounts()) {
        if (seen.contains(account.platform))
            continue;
        seen.insert(account.platform);
        const CaptionCounter counter = CaptionCounter::of(account.platform, m_draft.caption);
        // over() is asked first, so a caption past the limit shows as danger even if near() holds
        // as well.
        const Tone::Value tone = counter.over()   ? Tone::Danger
                                 : counter.near() ? Tone::Info
                                                  : Tone::Secondary;
        rows.append(CaptionCounterRow{
            .key = account.platform,
            .label = platformLabel(account.platform),
            .text = counter.text(),
            .tone = int(tone),
            .over = counter.over(),
            .accessibleLabel = counter.accessibleLabel(),
        });
    }
    m_counters->setRows(rows);
}

void Composer::refreshOptions()
{
    QList<AccountOptionRow> rows;
    for (const Account &account : selectedAccounts()) {
        const std::optional<QString> custom = m_draft.overrideOf(account.id);
        rows.append(AccountOptionRow{
            .key = account.id,
            .handle = account.handle,
            .label = atHandle(account.handle),
            .avatarUrl = account.avatarUrl.value_or(QString()),
            .platform = account.platform,
            .isInstagram = account.platform == u"instagram",
            .igFormat = m_draft.igFormatOf(account.id),
            .hasOverride = custom.has_value(),
            .overrideText = custom.value_or(QString()),
            .overrideHint = u"Caption for "_s + atHandle(account.handle),
        });
    }
    m_options->setRows(rows);
}

void Composer::refreshThread()
{
    QList<ThreadPartRow> rows;
    for (qsizetype i = 0; i < m_draft.thread.size(); ++i) {
        const QString &part = m_draft.thread.at(i);
        // The caption is part 1 of the thread, so the entry at index 0 reads "Thread part 2 (X
        // only)". The key is the part's own number and not its index, so the remaining rows keep
        // their identity when an earlier one is removed.
        rows.append(ThreadPartRow{
            .key = QString::number(m_threadKeys.at(i)),
            .text = part,
            .hint = u"Thread part "_s + QString::number(i + 2) + u" (X only)"_s,
            .count = QString::number(xWeightedLength(part)) + u" / "_s + QString::number(xCharacterLimit),
        });
    }
    m_threadModel->setRows(rows);
    Q_EMIT threadChanged();
}

void Composer::refreshPreview()
{
    const QVariantList platforms = previewPlatforms();
    // The chosen platform stays while a selected account is on it; otherwise the first one takes
    // over. With X previewed, deselecting the only X account moves to the first that remains. With
    // no accounts left the choice is kept, so it returns with its account.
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
    // Nothing is stored for the footer; its texts are worked out from facts() when read, so the
    // signal is enough.
    Q_EMIT footerChanged();
}

} // namespace corvanel
