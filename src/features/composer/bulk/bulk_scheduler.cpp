/*
 * Fills a client's posting queue from a batch of files, one post per file, each at the next free
 * slot. open() binds the sheet to a client and preselects its usable accounts; addFiles() starts
 * the uploads and has computeSlots() find a time for each pick. schedule() checks accounts and
 * slots, copies all it needs into a Run and hands that to runPosts(), which can outlive the sheet.
 * Picks, tasks and slots are matched by index throughout, so their order must stay the same.
 */
#include "features/composer/bulk/bulk_scheduler.h"

#include "core/clock.h"
#include "core/debug_console.h"
#include "core/format.h"
#include "data/repository.h"
#include "features/composer/composer.h"
#include "features/composer/composer_rules.h"
#include "state/app_state.h"
#include "state/record_models.h"

#include <chrono>

using namespace Qt::StringLiterals;

namespace corvanel {

// Each account gets a target in the order given. Only Instagram needs an option: "video" becomes a
// "reel" and any other kind a "feed" post.
QList<PostTarget> bulkTargets(const QList<Account> &accounts, const QString &mediaKind)
{
    QList<PostTarget> targets;
    for (const Account &account : accounts) {
        PostTarget target;
        target.accountId = account.id;
        if (account.platform == u"instagram")
            target.options = QJsonObject{{u"ig_format"_s, mediaKind == u"video" ? u"reel"_s : u"feed"_s}};
        targets.append(target);
    }
    return targets;
}

// What a run needs, taken when it starts, so that it can go on after the sheet and its state are gone.
struct BulkScheduler::Run
{
    // This becomes null when the sheet is destroyed, which is how screen() knows that nobody is
    // left to tell.
    QPointer<BulkScheduler> owner;
    // This pointer and the clock are plain ones, so both objects must outlive the run, not just
    // the sheet.
    Repository *repository = nullptr;
    QPointer<UploadManager> uploads;
    Clock *clock = nullptr;
    Client client;
    QList<Account> accounts;
    QString caption;
    // The task at an index belongs to the slot at the same index in the list below.
    QList<QPointer<UploadTask>> tasks;
    QList<Timestamp> slots;
    int created = 0;

    // The sheet, while it is still open.
    BulkScheduler *screen() const { return owner && !owner->m_closed ? owner.data() : nullptr; }
};

BulkScheduler::BulkScheduler(QObject *parent) : BulkScheduler(AppState::current(), parent) {}

BulkScheduler::BulkScheduler(AppState &state, QObject *parent)
    : QObject(parent), m_state(state), m_chips(KeyedRowsModel::of<AccountChipRow>()),
      m_files(KeyedRowsModel::of<BulkFileRow>())
{
    // Only the chips are redrawn. An account that has gone may stay in the selection, and
    // scheduleAsync leaves it out when it looks the ids up.
    connect(&state, &AppState::accountsChanged, this, [this] {
        if (!m_closed)
            refreshChips();
    });
}

BulkScheduler::~BulkScheduler()
{
    close();
}

void BulkScheduler::open(const QString &clientId)
{
    // A sheet serves one client: once an id is set, later calls do nothing.
    if (!m_clientId.isEmpty() || clientId.isEmpty())
        return;
    m_clientId = clientId;
    // The copy stands in when the state no longer has the client. If it is unknown from the start,
    // a client with just the id is used.
    m_client = m_state.clientById(clientId).value_or(Client{.id = clientId});
    for (const Account &account : accountsOf(m_state.accounts(), clientId)) {
        if (canPostWith(account))
            m_selected.append(account.id);
    }
    Q_EMIT openedChanged();
    refreshChips();
    refreshRows();
}

void BulkScheduler::close()
{
    if (m_closed)
        return;
    m_closed = true;
    m_slotsCall.drop();
    for (const Pick &pick : std::as_const(m_picks)) {
        if (pick.task)
            disconnect(pick.task, nullptr, this, nullptr);
    }
    // A run takes the uploads over and lets them go when it ends.
    if (!m_scheduling)
        release(m_state.uploads(), pickedTasks());
}

Client BulkScheduler::client() const
{
    return m_state.clientById(m_clientId).value_or(m_client);
}

QString BulkScheduler::clientName() const
{
    return client().name;
}

void BulkScheduler::toggleAccount(const QString &accountId)
{
    if (m_closed || m_scheduling)
        return;
    const std::optional<Account> account = m_state.accountById(accountId);
    // Accounts of another client, and those that cannot post, are ignored even if their id is
    // passed in.
    if (!account || account->clientId != m_clientId || !canPostWith(*account))
        return;
    // removeOne returns false when the id was not selected, and then it is added at the end. That
    // order is also the order of the post's targets.
    if (!m_selected.removeOne(accountId))
        m_selected.append(accountId);
    refreshChips();
}

void BulkScheduler::setCaption(const QString &caption)
{
    if (caption == m_caption)
        return;
    // A run works with the caption it copied at its start, so later typing does not change its
    // posts.
    m_caption = caption;
    Q_EMIT captionChanged();
}

void BulkScheduler::addFiles(const QList<QUrl> &files)
{
    UploadManager *uploads = m_state.uploads();
    if (m_closed || m_scheduling || m_clientId.isEmpty() || !uploads)
        return;
    bool added = false;
    for (const QUrl &file : files) {
        UploadTask *task = uploads->start(m_clientId, file.isLocalFile() ? file.toLocalFile() : file.toString());
        if (!task)
            continue;
        m_picks.append(Pick{.task = task, .id = task->id(), .fileName = task->fileName()});
        connect(task, &UploadTask::progressChanged, this, &BulkScheduler::refreshRows);
        connect(task, &UploadTask::changed, this, &BulkScheduler::refreshRows);
        added = true;
    }
    if (!added)
        return;
    refreshRows();
    // Slots are worked out again for all picks, not just the new ones. Until they arrive, the rows
    // beyond the old slots read "No slot".
    runDetached(computeSlots());
}

QCoro::Task<> BulkScheduler::computeSlots()
{
    const LatestCall::Ticket ticket = m_slotsCall.start(this);
    m_slotsPending = true;
    // What the loop needs is copied into locals, because the sheet may be gone after any of the
    // waits. No member is touched again until the ticket has been checked.
    const Client forClient = client();
    const qsizetype wanted = m_picks.size();
    Repository *repository = m_state.repository();

    QList<Timestamp> found;
    std::optional<Timestamp> after;
    while (found.size() < wanted) {
        std::optional<Timestamp> slot = co_await repository->nextFreeSlot(forClient, after);
        // A slot already found is skipped by asking for the one after it, so two picks never share
        // a time.
        while (slot && found.contains(*slot))
            slot = co_await repository->nextFreeSlot(forClient, *slot);
        // The queue has run out, and the list stays shorter than the picks, which scheduleAsync
        // refuses.
        if (!slot)
            break;
        found.append(*slot);
        after = slot;
    }
    // A ticket that no longer holds means this result is not wanted, and it must not overwrite the
    // slots or clear the pending flag.
    if (!ticket)
        co_return;
    m_slotsPending = false;
    m_slots = found;
    refreshRows();
}

void BulkScheduler::schedule()
{
    runDetached(scheduleAsync());
}

QCoro::Task<> BulkScheduler::scheduleAsync()
{
    if (m_closed || m_scheduling || m_picks.isEmpty())
        co_return;
    // Slots still being worked out after the last pick are waited for, not taken as missing.
    if (m_slotsPending) {
        // The sheet can be destroyed during the wait, so the pointer is tested before m_closed is
        // read.
        QPointer<BulkScheduler> self(this);
        co_await computeSlots();
        if (!self || m_closed)
            co_return;
    }
    if (m_selected.isEmpty()) {
        Q_EMIT notice(u"Choose at least one account."_s, true);
        co_return;
    }
    const Client forClient = client();
    // It is all or nothing: 5 picks with 4 slots schedule no post. Picks whose upload failed count
    // here too.
    if (m_slots.size() < m_picks.size()) {
        Q_EMIT notice(u"Not enough free slots. Add posting times for "_s + forClient.name + u"."_s, true);
        co_return;
    }

    // From here addFiles and toggleAccount refuse changes, and close() leaves the uploads to the
    // run. It is set before the run's first wait, so the sheet cannot change in between.
    m_scheduling = true;
    m_created = 0;
    refreshRows();

    auto run = std::make_shared<Run>();
    run->owner = this;
    run->repository = m_state.repository();
    run->uploads = m_state.uploads();
    run->clock = &m_state.clock();
    run->client = forClient;
    for (const QString &id : std::as_const(m_selected)) {
        // Accounts are read afresh, so the run gets their present data and leaves out those that
        // no longer exist.
        if (const std::optional<Account> account = m_state.accountById(id))
            run->accounts.append(*account);
    }
    run->caption = m_caption;
    run->tasks = pickedTasks();
    run->slots = m_slots;
    co_await runPosts(run);
}

// Posts are made one after another in the order of the picks, so a slow upload holds up those
// behind it. The sheet's fields are reached only through run->screen(), asked again after each
// wait, because the sheet may close or be destroyed meanwhile.
QCoro::Task<> BulkScheduler::runPosts(std::shared_ptr<Run> run)
{
    for (qsizetype i = 0; i < run->tasks.size(); ++i) {
        const QPointer<UploadTask> &task = run->tasks.at(i);
        // The task is tested on every round, since it may be deleted during the sleep.
        while (task && task->state() == UploadState::Uploading)
            co_await run->clock->sleepFor(std::chrono::milliseconds(uploadPollMs));
        // A failed upload (or one let go meanwhile) makes no post, and its slot stays free.
        if (!task || task->state() != UploadState::Done || !task->result())
            continue;
        // This is a copy, so the post does not depend on the task while createPost is awaited.
        const MediaItem item = *task->result();
        const QList<PostMedia> media{PostMedia{.mediaId = item.id, .position = 0, .crop = u"4:5"_s, .item = item.brief}};
        // The slot goes by the file's index, not by the number of posts made: if the second of
        // three uploads fails, the posts take the first and third slots and created ends at 2.
        co_await run->repository->createPost(u"schedule"_s, run->caption, run->client, media,
                                             bulkTargets(run->accounts, item.brief.kind), run->client.timezone,
                                             run->slots.at(i));
        ++run->created;
        if (BulkScheduler *screen = run->screen()) {
            screen->m_created = run->created;
            screen->refreshRows();
        }
    }
    // The uploads are let go whether or not the sheet is still open, as close() left them to the
    // run.
    release(run->uploads, run->tasks);
    if (BulkScheduler *screen = run->screen())
        Q_EMIT screen->finished(u"Scheduled "_s + QString::number(run->created) + u" posts for "_s
                                + run->client.name);
}

// It works from its arguments alone and uses no field of the sheet, so a run can call it after the
// sheet is gone. A null manager or task is skipped.
void BulkScheduler::release(UploadManager *uploads, const QList<QPointer<UploadTask>> &tasks)
{
    if (!uploads)
        return;
    for (const QPointer<UploadTask> &task : tasks) {
        if (task)
            uploads->cancel(task);
    }
}

QList<QPointer<UploadTask>> BulkScheduler::pickedTasks() const
{
    QList<QPointer<UploadTask>> tasks;
    // Tasks that have gone are kept as null entries, since leaving them out would shift later
    // files onto the wrong slots.
    for (const Pick &pick : m_picks)
        tasks.append(pick.task);
    return tasks;
}

QString BulkScheduler::noPostingTimesText() const
{
    const Client c = client();
    // No text is returned before a client is set, as its empty posting times would otherwise raise
    // the warning.
    if (m_clientId.isEmpty() || !c.postingTimes.isEmpty())
        return {};
    return c.name + u" has no posting times. Add them in Settings → Clients first."_s;
}

QString BulkScheduler::footerText() const
{
    const Client c = client();
    if (m_picks.isEmpty())
        return u"Pick files to fill "_s + c.name + u"'s queue"_s;
    return QString::number(m_picks.size()) + u" posts · times in "_s + shortZone(c.timezone);
}

QString BulkScheduler::buttonLabel() const
{
    // Only posts that were made are counted, so 5 picks with one failed upload end at "4/5".
    if (m_scheduling)
        return u"Scheduling "_s + QString::number(m_created) + u"/"_s + QString::number(m_picks.size());
    return u"Schedule "_s + QString::number(m_picks.size());
}

void BulkScheduler::refreshChips()
{
    QList<AccountChipRow> chips;
    // Accounts that cannot post are shown as well, but disabled.
    for (const Account &account : accountsOf(m_state.accounts(), m_clientId)) {
        chips.append(AccountChipRow{
            .key = account.id,
            .handle = account.handle,
            .label = atHandle(account.handle),
            .displayName = account.displayName,
            .platform = account.platform,
            .avatarUrl = account.avatarUrl.value_or(QString()),
            .selected = m_selected.contains(account.id),
            .enabled = canPostWith(account),
        });
    }
    m_chips->setRows(chips);
}

void BulkScheduler::refreshRows()
{
    // The upload signals lead straight here, so the check for a closed sheet is made in this
    // method.
    if (m_closed)
        return;
    const Client c = client();
    const QDateTime now = m_state.clock().now();
    QList<BulkFileRow> rows;
    for (qsizetype i = 0; i < m_picks.size(); ++i) {
        const Pick &pick = m_picks.at(i);
        const UploadTask *task = pick.task;
        // A task that has gone reads as a failed upload with progress 0, while the file name and
        // key come from the pick and remain.
        const UploadState state = task ? task->state() : UploadState::Failed;
        rows.append(BulkFileRow{
            .key = pick.id,
            .fileName = pick.fileName,
            .uploadState = state == UploadState::Done      ? u"done"_s
                           : state == UploadState::Failed ? u"failed"_s
                                                           : u"uploading"_s,
            .progress = task ? task->progress() : 0.0,
            .slotText = i < m_slots.size() ? formatWhen(m_slots.at(i).toDateTime(), c.timezone, now) : u"No slot"_s,
        });
    }
    m_files->setRows(rows);
    Q_EMIT rowsChanged();
}

} // namespace corvanel
