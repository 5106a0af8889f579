#pragma once

#include "data/models.h"
#include "data/uploads.h"
#include "features/composer/composer_rules.h"
#include "features/composer/keyed_rows_model.h"
#include "features/posts/previews/previews.h"
#include "state/record_models.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QUrl>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

namespace corvanel {

class AppState;
class Clock;
class Repository;

// The composer's state while its sheet is open: what the user wrote, for which client and accounts,
// with which media and when it goes out; every text, colour and enabled state the sheet shows; the
// unsent post kept in the cache; the server's check; and the submission.
//
// The sheet creates one per opening. Its inputs `editing` (a Post, or null for a new post) and `at`
// (a date-time for a new post at a given time, or null) are read once when the object is complete
// (or given to `open` by C++). Every change the user makes is saved as the unsent post 400 ms after
// the last one and checked by the server 700 ms after it. `close()` ends it: timers stop, a save that
// is still waiting is dropped, and replies that arrive later change nothing.
//
// Reads the program's AppState: the clients and accounts, the repository, the upload manager, the API
// client and the clock.
class Composer : public QObject, public QQmlParserStatus
{
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    Q_MOC_INCLUDE("data/repository.h")

    // ---- inputs, read when the object is complete
    // The Post to edit, or null for a new post.
    Q_PROPERTY(QVariant editing READ editingInput WRITE setEditingInput NOTIFY inputsChanged)
    // For a new post: the time it is to go out at (a date-time), or null.
    Q_PROPERTY(QVariant at READ atInput WRITE setAtInput NOTIFY inputsChanged)

    // ---- header
    // True when an existing post is edited.
    Q_PROPERTY(bool isEditing READ isEditing NOTIFY openedChanged)
    // "New post" or "Edit post".
    Q_PROPERTY(QString title READ title NOTIFY openedChanged)
    // The header's "Draft": enabled while no submission runs.
    Q_PROPERTY(bool draftEnabled READ draftEnabled NOTIFY submissionChanged)

    // ---- client row
    Q_PROPERTY(QString clientId READ clientId NOTIFY clientChanged)
    // The chosen client; not valid when there is none (or it is not cached).
    Q_PROPERTY(corvanel::ClientView client READ clientView NOTIFY clientChanged)
    Q_PROPERTY(bool hasClient READ hasClient NOTIFY clientChanged)
    // The client's name, or "Choose a client".
    Q_PROPERTY(QString clientName READ clientName NOTIFY clientChanged)
    // Only a new post, and only with more than one active client.
    Q_PROPERTY(bool canChangeClient READ canChangeClient NOTIFY clientChanged)
    // "Client: " name (or "none"), with ". Change client" when it can be changed.
    Q_PROPERTY(QString clientRowLabel READ clientRowLabel NOTIFY clientChanged)

    // ---- account chips
    // One row per account of the client, in the application state's order. Roles: key (account id),
    // handle, label ("@" handle), displayName, platform, avatarUrl, selected, enabled (the account can
    // be posted to: connected or expiring; a chip that is not enabled is dimmed and ignores taps).
    Q_PROPERTY(corvanel::KeyedRowsModel *accountChips READ accountChips CONSTANT)
    // Client name + " has no connected accounts yet. Connect one in Settings → Clients." when the
    // client has no accounts; empty otherwise (also without a client).
    Q_PROPERTY(QString noAccountsText READ noAccountsText NOTIFY accountsChanged)

    // ---- caption and counters
    // The main caption. Writing it is a change (saved, checked).
    Q_PROPERTY(QString caption READ caption WRITE setCaption NOTIFY captionChanged)
    // One counter per distinct platform of the selected accounts. Roles: key (platform), label
    // ("Instagram", "X" or the value), text ("count / limit"), tone (a Tone::Value), over (bool),
    // accessibleLabel (label ": " count " of " limit " characters" [", over the limit"]).
    Q_PROPERTY(corvanel::KeyedRowsModel *counters READ counters CONSTANT)

    // ---- per-account options
    // Two or more accounts selected, or any selected account on Instagram.
    Q_PROPERTY(bool overridesVisible READ overridesVisible NOTIFY accountsChanged)
    // Whether the options are unfolded. Folding and unfolding are not changes.
    Q_PROPERTY(bool showOverrides READ showOverrides WRITE setShowOverrides NOTIFY showOverridesChanged)
    // One block per selected account, in order. Roles: key (account id), handle, label ("@" handle),
    // avatarUrl, platform, isInstagram, igFormat ("feed", "reel", "story"), hasOverride, overrideText,
    // overrideHint ("Caption for @" handle).
    Q_PROPERTY(corvanel::KeyedRowsModel *accountOptions READ accountOptions CONSTANT)

    // ---- thread
    // At least one selected account on X.
    Q_PROPERTY(bool threadVisible READ threadVisible NOTIFY accountsChanged)
    // The further parts of the thread, in order. Roles: key (stable per part), text, hint
    // ("Thread part " n " (X only)", n from 2), count ("weighted / 280").
    Q_PROPERTY(corvanel::KeyedRowsModel *threadParts READ threadParts CONSTANT)
    // "Make it a thread on X" without parts, else "Add another part".
    Q_PROPERTY(QString threadButtonLabel READ threadButtonLabel NOTIFY threadChanged)

    // ---- media strip
    // The attachments, in order. Roles: key (media id, or the upload's id while it has none), state
    // ("ready", "uploading", "failed"; a delegate reads it through `model`, as Item has a state of its own), progress (0..1), kind ("image", "video", empty while
    // uploading), storageKey, thumbKey, crop, showsCrop (ready images), cropLabel ("Crop " crop),
    // cropAccessibleLabel ("Crop " crop ". Change crop").
    Q_PROPERTY(corvanel::KeyedRowsModel *attachments READ attachments CONSTANT)
    // Some attachment is still uploading (not ready and not failed).
    Q_PROPERTY(bool uploading READ isUploading NOTIFY mediaChanged)

    // ---- when
    Q_PROPERTY(corvanel::Composer::When when READ when NOTIFY whenChanged)
    // The picked time (mode Pick) and the client's next free slot (mode Queue); invalid when absent.
    Q_PROPERTY(QDateTime pickedTime READ pickedTime NOTIFY whenChanged)
    Q_PROPERTY(QDateTime queueSlot READ queueSlot NOTIFY whenChanged)
    // The line under the mode control (see whenText()).
    Q_PROPERTY(QString whenText READ whenText NOTIFY whenChanged)
    // In mode Pick the line is shown in the accent colour and opens the time sheet when pressed.
    Q_PROPERTY(bool whenTextIsAccent READ whenIsPick NOTIFY whenChanged)
    Q_PROPERTY(bool whenPressable READ whenIsPick NOTIFY whenChanged)
    // Where the time sheet starts: the picked time, else the next free slot; invalid when neither.
    Q_PROPERTY(QDateTime timeSheetInitial READ timeSheetInitial NOTIFY whenChanged)
    // The client's time zone, or "UTC" without a client.
    Q_PROPERTY(QString zone READ zone NOTIFY clientChanged)

    // ---- preview
    // False when no account is selected: the section is left out.
    Q_PROPERTY(bool previewVisible READ previewVisible NOTIFY previewChanged)
    // The distinct platforms of the selected accounts, in order: maps {value, label}. The section shows
    // its switch only when there are two or more.
    Q_PROPERTY(QVariantList previewPlatforms READ previewPlatforms NOTIFY previewChanged)
    // The platform shown; kept among previewPlatforms (the first of them when it is not). Not a change.
    Q_PROPERTY(QString previewPlatform READ previewPlatform WRITE setPreviewPlatform NOTIFY previewChanged)
    // The previewed account (the first selected one on previewPlatform); the cross-fade is keyed by it.
    Q_PROPERTY(QString previewAccountId READ previewAccountId NOTIFY previewChanged)
    // Which preview shows, and the data of each (for InstagramPreview and XPreview).
    Q_PROPERTY(bool previewIsInstagram READ previewIsInstagram NOTIFY previewChanged)
    Q_PROPERTY(corvanel::InstagramPreviewView instagramPreview READ instagramPreview NOTIFY previewChanged)
    Q_PROPERTY(corvanel::XPreviewView xPreview READ xPreview NOTIFY previewChanged)

    // ---- footer
    // The first issue (local, then the server's), or the confirmation sentence when there is none.
    Q_PROPERTY(QString footerFirstLine READ footerFirstLine NOTIFY footerChanged)
    // The first line is an issue (danger colour) rather than the confirmation (ink).
    Q_PROPERTY(bool footerFirstIsIssue READ footerFirstIsIssue NOTIFY footerChanged)
    // Effective time and zone, "X cost ≈ $…", the server's first warning, "Uploading…", joined by
    // "  ·  ", each only when it applies.
    Q_PROPERTY(QString footerSecondLine READ footerSecondLine NOTIFY footerChanged)
    // "Add to queue", "Schedule" / "Save", "Post now", "Save draft", or "Uploading…".
    Q_PROPERTY(QString buttonLabel READ buttonLabel NOTIFY footerChanged)
    // Disabled while uploading and without a client; issues do not disable it.
    Q_PROPERTY(bool buttonEnabled READ buttonEnabled NOTIFY footerChanged)
    // A submission runs: the button shows its busy state and "Draft" is disabled.
    Q_PROPERTY(bool busy READ isBusy NOTIFY submissionChanged)
    // The submission succeeded: the success overlay shows until the sheet closes.
    Q_PROPERTY(bool done READ isDone NOTIFY submissionChanged)
    // The overlay's word: "Saved" (draft), "Publishing" (now) or "Scheduled".
    Q_PROPERTY(QString doneWord READ doneWord NOTIFY submissionChanged)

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

    static constexpr int saveDelayMs = 400;
    static constexpr int checkDelayMs = 700;
    static constexpr int closeDelayMs = 650;
    static constexpr int reducedCloseDelayMs = 200;

    // Reads the program's state (AppState::instance()). Without one (a view shown on its own) it stays
    // empty and never opens.
    explicit Composer(QObject *parent = nullptr);
    // Reads `state`; for tests and for places that hold it.
    explicit Composer(AppState &state, QObject *parent = nullptr);
    ~Composer() override;

    void classBegin() override {}
    // Opens with the inputs given, unless `open` already ran.
    void componentComplete() override;

    // Starts the state: a new post (optionally at `at`), or `editing` (a Post) to edit. Then the unsent
    // post of this key is restored and the next free slot looked up, neither awaited. Only the first
    // call counts.
    Q_INVOKABLE void open(const QVariant &at = {}, const QVariant &editing = {});
    // The sheet is going: timers stop, pending saves and checks are dropped, nothing changes after.
    Q_INVOKABLE void close();
    bool isClosed() const { return m_closed; }

    // The text to show as a notice when the user closes the sheet ("Cancel", Escape): for a new post
    // with a caption or media "Kept as an unsent post. It will be here when you open New Post again.";
    // empty otherwise.
    Q_INVOKABLE QString closeNotice() const;
    // Whether the caption field takes the focus when the sheet opens: a new post on a wide window.
    Q_INVOKABLE bool captionTakesFocus(double windowWidth) const;

    // ---- changes from the sheet (each a change unless said otherwise)
    // Picks another client (a new post only): media and custom captions go, the default accounts are
    // selected, the server's check and the slot are renewed. Nothing when the id is the current one.
    Q_INVOKABLE void chooseClient(const QString &id);
    // Selects the account or, when selected, deselects it. Disabled accounts are ignored.
    Q_INVOKABLE void toggleAccount(const QString &accountId);
    void setCaption(const QString &caption);
    void setShowOverrides(bool show);
    // Sets an Instagram account's format: "feed", "reel" or "story".
    Q_INVOKABLE void setIgFormat(const QString &accountId, const QString &format);
    // Gives the account a custom caption, starting as the main caption.
    Q_INVOKABLE void addOverride(const QString &accountId);
    Q_INVOKABLE void setOverride(const QString &accountId, const QString &text);
    // "Use the main caption": drops the custom caption.
    Q_INVOKABLE void removeOverride(const QString &accountId);
    // Appends an empty thread part; not a change until it is typed in.
    Q_INVOKABLE void addThreadPart();
    Q_INVOKABLE void setThreadPart(int index, const QString &text);
    Q_INVOKABLE void removeThreadPart(int index);

    // Starts an upload per file (local file URLs); files the upload manager does not take are skipped
    // without a message. Needs a client.
    Q_INVOKABLE void addFiles(const QList<QUrl> &files);
    // Adds library items (each a MediaItem held in the QVariant) in order, skipping any whose media id
    // is already in the strip. Needs a client.
    Q_INVOKABLE void addLibraryItems(const QVariantList &items);
    void addLibraryItems(const QList<MediaItem> &items);
    // Removes an attachment; an upload still running is cancelled.
    Q_INVOKABLE void removeAttachment(int index);
    // Tries a failed upload again and waits for it.
    Q_INVOKABLE void retryAttachment(int index);
    // Next crop of a ready image: "1:1" → "4:5" → "9:16" → "1:1" (anything else → "1:1").
    Q_INVOKABLE void cycleCrop(int index);
    // A finished drag: the attachment ends up at index `to`.
    Q_INVOKABLE void moveAttachment(int from, int to);

    // Chooses the mode. Returns true (and emits timeSheetRequested) when the time sheet must open:
    // mode Pick with no time picked yet and a client.
    Q_INVOKABLE bool setWhen(corvanel::Composer::When mode);
    // The "When" line was pressed (mode Pick): asks for the time sheet when there is a client.
    Q_INVOKABLE void chooseTime();
    // The time sheet returned an instant.
    Q_INVOKABLE void pickTime(const QDateTime &instant);
    void setPreviewPlatform(const QString &platform);

    // Sends the post (the footer button, Ctrl/Cmd+Enter) or, with `asDraft`, keeps it as a draft (the
    // header's "Draft"). Issues stop a submission that is not a draft with the first as an error notice.
    Q_INVOKABLE void submit(bool asDraft = false);

    // ---- C++ side (the same, awaitable, for tests and benchmarks)
    QCoro::Task<> submitAsync(bool asDraft);
    QCoro::Task<> fetchServerPreview();
    QCoro::Task<> restoreDraft();
    // The unsent post as it would be saved now.
    QJsonObject snapshot() const;
    QString draftKey() const;

    // The derived values the footer and the submission use.
    QStringList localIssues() const;
    QStringList serverIssues() const;
    QString confirmation() const;
    std::optional<Timestamp> effectiveTime() const;
    double estimatedCost() const;
    QJsonObject optionsFor(const Account &account) const;
    QList<PostMedia> readyMedia() const;
    QList<PostTarget> targets() const;
    QList<Account> selectedAccounts() const;
    QStringList accountIds() const { return m_accounts; }
    const std::optional<PreviewResult> &serverPreview() const { return m_serverPreview; }
    bool isStale() const { return m_stale; }
    QString textFor(const QString &accountId) const;
    QStringList threadTexts() const;
    QString igFormatOf(const QString &accountId) const;
    std::optional<QString> overrideOf(const QString &accountId) const;
    // The crop of each attachment, in order.
    QStringList crops() const;

    // Property readers.
    QVariant editingInput() const { return m_editingInput; }
    void setEditingInput(const QVariant &post);
    QVariant atInput() const { return m_atInput; }
    void setAtInput(const QVariant &at);
    bool isEditing() const { return m_editing.has_value(); }
    QString title() const;
    bool draftEnabled() const { return !m_busy; }
    QString clientId() const { return m_clientId.value_or(QString()); }
    ClientView clientView() const;
    bool hasClient() const { return client().has_value(); }
    QString clientName() const;
    bool canChangeClient() const;
    QString clientRowLabel() const;
    KeyedRowsModel *accountChips() const { return m_chips.get(); }
    QString noAccountsText() const;
    QString caption() const { return m_caption; }
    KeyedRowsModel *counters() const { return m_counters.get(); }
    bool overridesVisible() const;
    bool showOverrides() const { return m_showOverrides; }
    KeyedRowsModel *accountOptions() const { return m_options.get(); }
    bool threadVisible() const;
    KeyedRowsModel *threadParts() const { return m_threadModel.get(); }
    QString threadButtonLabel() const;
    KeyedRowsModel *attachments() const { return m_attachmentModel.get(); }
    bool isUploading() const;
    When when() const { return m_when; }
    QDateTime pickedTime() const;
    QDateTime queueSlot() const;
    QString whenText() const;
    bool whenIsPick() const { return m_when == When::Pick; }
    QDateTime timeSheetInitial() const;
    QString zone() const;
    bool previewVisible() const { return !m_accounts.isEmpty() && !selectedAccounts().isEmpty(); }
    QVariantList previewPlatforms() const;
    QString previewPlatform() const;
    QString previewAccountId() const;
    bool previewIsInstagram() const;
    InstagramPreviewView instagramPreview() const;
    XPreviewView xPreview() const;
    QString footerFirstLine() const;
    bool footerFirstIsIssue() const;
    QString footerSecondLine() const;
    QString buttonLabel() const;
    bool buttonEnabled() const;
    bool isBusy() const { return m_busy; }
    bool isDone() const { return m_done; }
    QString doneWord() const;

Q_SIGNALS:
    void inputsChanged();
    void openedChanged();
    void clientChanged();
    void accountsChanged();
    void captionChanged();
    void showOverridesChanged();
    void threadChanged();
    void mediaChanged();
    void whenChanged();
    void previewChanged();
    void footerChanged();
    void submissionChanged();
    // A notice for the user ("Restored your unsent post", a blocking issue, a failed upload).
    void notice(const QString &message, bool error);
    // The submission succeeded and the overlay has shown long enough: the sheet should close.
    void closeRequested();
    // The date and time sheet should open at timeSheetInitial in `zone`; its answer goes to pickTime.
    void timeSheetRequested();
    // The unsent post was written to the cache (after the 400 ms pause).
    void draftSaved();
    // The unsent post stored for this key was looked at after opening, whether it was restored or not.
    void restoreFinished();

private:
    Composer(AppState *state, QObject *parent);

    struct Attachment
    {
        std::optional<QString> mediaId{};
        std::optional<MediaBrief> item{};
        QPointer<UploadTask> task{};
        QString taskId{};
        QString crop = QStringLiteral("4:5");
        // The task's state when last looked at, so that each end of an upload is acted on once.
        UploadState seen = UploadState::Uploading;

        bool ready() const { return mediaId.has_value() && item.has_value(); }
        // "ready", "uploading" or "failed" (an upload that has gone counts as failed).
        QString state() const;
    };
    struct ThreadPart
    {
        int key = 0;
        QString text{};
    };

    std::optional<Client> client() const;
    Clock &clock() const;
    void changed();
    void selectDefaultAccounts();
    void refreshQueueSlot();
    QCoro::Task<> loadQueueSlot(Client client, quint64 generation);
    QCoro::Task<> saveDraft();
    // Follows an upload's progress and its end: done makes the attachment ready (a change), failed
    // leaves it with its retry action after one error notice.
    void listenTo(UploadTask *task);
    void uploadChanged(UploadTask *task);
    void appendThreadPart(const QString &text);
    QString platformOf(const QString &accountId) const;

    // Rebuilds the models and tells the views what may have changed.
    void refreshAccounts();
    void refreshCounters();
    void refreshOptions();
    void refreshThread();
    void refreshMedia();
    void refreshPreview();
    void refreshFooter();

    QPointer<AppState> m_state;
    bool m_opened = false;
    // A new post's accounts follow the client's connected ones until someone picks them (the user, a
    // restored draft): the cached accounts may still be loading when the sheet opens.
    bool m_accountsPicked = false;
    bool m_closed = false;
    QVariant m_editingInput{};
    QVariant m_atInput{};

    std::optional<Post> m_editing{};
    QString m_caption{};
    std::optional<QString> m_clientId{};
    QStringList m_accounts{};
    QHash<QString, QString> m_overrides{};
    QHash<QString, QString> m_igFormat{};
    QList<ThreadPart> m_thread{};
    int m_nextThreadKey = 0;
    QList<Attachment> m_media{};
    When m_when = When::Queue;
    std::optional<Timestamp> m_picked{};
    std::optional<Timestamp> m_queueSlot{};
    bool m_showOverrides = false;
    QString m_previewPlatform = QStringLiteral("instagram");
    std::optional<PreviewResult> m_serverPreview{};
    bool m_busy = false;
    bool m_done = false;
    When m_doneMode = When::Queue;
    bool m_stale = false;
    // The debounces of saving and checking, restarted by every change.
    QTimer m_saveTimer;
    QTimer m_checkTimer;
    // Only the latest look-up of the next free slot is kept (the client may change meanwhile).
    quint64 m_slotGeneration = 0;

    std::unique_ptr<KeyedRowsModel> m_chips;
    std::unique_ptr<KeyedRowsModel> m_counters;
    std::unique_ptr<KeyedRowsModel> m_options;
    std::unique_ptr<KeyedRowsModel> m_threadModel;
    std::unique_ptr<KeyedRowsModel> m_attachmentModel;
};

} // namespace corvanel
