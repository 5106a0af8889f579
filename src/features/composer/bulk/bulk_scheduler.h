#pragma once

#include "data/models.h"
#include "core/latest_call.h"
#include "data/uploads.h"
#include "features/composer/keyed_rows_model.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>
#include <QUrl>

#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

namespace corvanel {

class AppState;

// One picked file as its row reads it: the upload's state and progress, and the time it will be
// posted at.
struct BulkFileRow
{
    Q_GADGET
    Q_PROPERTY(QString key MEMBER key)
    Q_PROPERTY(QString fileName MEMBER fileName)
    Q_PROPERTY(QString uploadState MEMBER uploadState)
    Q_PROPERTY(double progress MEMBER progress)
    Q_PROPERTY(QString slotText MEMBER slotText)

public:
    // The upload's id.
    QString key{};
    QString fileName{};
    // "uploading", "done" or "failed" (an upload that has gone counts as failed).
    QString uploadState{};
    double progress = 0.0;
    // Day and time of the file's slot in the client's zone, or "No slot".
    QString slotText{};
};

// The targets of one bulk post: one per account, in order, with the Instagram format that suits the
// medium ("reel" for a video, "feed" otherwise) and no options on other platforms.
QList<PostTarget> bulkTargets(const QList<Account> &accounts, const QString &mediaKind);

// Fills a client's queue from a batch of files: every file is uploaded at once and becomes its own
// scheduled post, with the one caption, on the client's next free posting times in the order the
// files were picked. The slots are worked out afresh for the whole list after every pick; they are
// not reserved. Scheduling waits for uploads still running and skips failed ones; once started it
// runs to the end even when the sheet closes.
class BulkScheduler : public QObject
{
    Q_OBJECT
    QML_ELEMENT

    // The client whose queue is filled; set once, when the sheet opens.
    Q_PROPERTY(QString clientId READ clientId WRITE open NOTIFY openedChanged)
    Q_PROPERTY(QString clientName READ clientName NOTIFY openedChanged)
    // The client's accounts as chips (roles as the composer's chips: key, handle, label, platform,
    // avatarUrl, selected, enabled).
    Q_PROPERTY(corvanel::KeyedRowsModel *accountChips READ accountChips CONSTANT)
    Q_PROPERTY(QString caption READ caption WRITE setCaption NOTIFY captionChanged)
    // The picked files in order (roles of BulkFileRow).
    Q_PROPERTY(corvanel::KeyedRowsModel *files READ files CONSTANT)
    // The warning for a client without posting times; empty when it has some.
    Q_PROPERTY(QString noPostingTimesText READ noPostingTimesText NOTIFY rowsChanged)
    Q_PROPERTY(QString footerText READ footerText NOTIFY rowsChanged)
    Q_PROPERTY(QString buttonLabel READ buttonLabel NOTIFY rowsChanged)
    Q_PROPERTY(bool canSchedule READ canSchedule NOTIFY rowsChanged)
    Q_PROPERTY(bool scheduling READ isScheduling NOTIFY rowsChanged)

public:
    // The wait between two looks at an upload that is still running.
    static constexpr int uploadPollMs = 300;

    explicit BulkScheduler(QObject *parent = nullptr);
    explicit BulkScheduler(AppState &state, QObject *parent = nullptr);
    ~BulkScheduler() override;

    // Opens on the client: every account that can be posted to is selected. Only the first call counts.
    void open(const QString &clientId);
    // The sheet is going: the screen stops following anything. Uploads that no run needs are
    // cancelled; a run already started goes on to its end.
    Q_INVOKABLE void close();

    Q_INVOKABLE void toggleAccount(const QString &accountId);
    void setCaption(const QString &caption);
    // Starts an upload per file (local file URLs); files the upload manager does not take are skipped
    // without a word. Then the slots are worked out again for all files.
    Q_INVOKABLE void addFiles(const QList<QUrl> &files);
    // The footer's button: runs scheduleAsync.
    Q_INVOKABLE void schedule();

    // The slot of every file in order, as far as the client's posting times go: each the client's next
    // free posting time after the one before, never one already taken by an earlier file.
    QCoro::Task<> computeSlots();
    // Refuses without an account or with fewer slots than files (an error notice); otherwise creates a
    // scheduled post per uploaded file on its slot, in order, then asks the sheet to close. A failure
    // of the repository stops the run and is passed on; the posts made so far stay.
    QCoro::Task<> scheduleAsync();

    const QString &clientId() const { return m_clientId; }
    QString clientName() const;
    KeyedRowsModel *accountChips() const { return m_chips.get(); }
    const QString &caption() const { return m_caption; }
    KeyedRowsModel *files() const { return m_files.get(); }
    QString noPostingTimesText() const;
    QString footerText() const;
    QString buttonLabel() const;
    bool canSchedule() const { return !m_picks.isEmpty() && !m_scheduling; }
    bool isScheduling() const { return m_scheduling; }
    const QStringList &selectedAccounts() const { return m_selected; }
    const QList<Timestamp> &slots() const { return m_slots; }
    int created() const { return m_created; }

Q_SIGNALS:
    void openedChanged();
    void captionChanged();
    void rowsChanged();
    void notice(const QString &message, bool error);
    // The run is over while the sheet is open: the sheet closes, then shows `message`.
    void finished(const QString &message);

private:
    // A picked file; its id and name stay when the upload manager lets the task go.
    struct Pick
    {
        QPointer<UploadTask> task{};
        QString id{};
        QString fileName{};
    };
    struct Run;
    static QCoro::Task<> runPosts(std::shared_ptr<Run> run);

    // The client as the cache holds it now, or as it was when the sheet opened.
    Client client() const;
    void refreshChips();
    void refreshRows();
    // Lets the upload manager forget the tasks (one still running is cancelled).
    static void release(UploadManager *uploads, const QList<QPointer<UploadTask>> &tasks);
    QList<QPointer<UploadTask>> pickedTasks() const;

    AppState &m_state;
    QString m_clientId;
    Client m_client;
    QString m_caption;
    QStringList m_selected;
    QList<Pick> m_picks;
    QList<Timestamp> m_slots;
    // Only the latest computation of the slots lands; until it has, the slots shown are not final.
    LatestCall m_slotsCall;
    bool m_slotsPending = false;
    bool m_scheduling = false;
    int m_created = 0;
    bool m_closed = false;
    std::unique_ptr<KeyedRowsModel> m_chips;
    std::unique_ptr<KeyedRowsModel> m_files;
};

} // namespace corvanel
