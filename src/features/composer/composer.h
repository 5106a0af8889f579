#pragma once

#include "data/models.h"
#include "features/composer/attachment_strip.h"
#include "features/composer/composer_rules.h"
#include "features/composer/composer_submission.h"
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
#include <QtQml/qqmlregistration.h>
#include <QUrl>
#include <QVariant>

#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

namespace corvanel {

class AppState;
class Clock;
class Repository;

// An account of the client as a chip to pick it.
struct AccountChipRow
{
    Q_GADGET
    Q_PROPERTY(QString key MEMBER key)
    Q_PROPERTY(QString handle MEMBER handle)
    Q_PROPERTY(QString label MEMBER label)
    Q_PROPERTY(QString displayName MEMBER displayName)
    Q_PROPERTY(QString platform MEMBER platform)
    Q_PROPERTY(QString avatarUrl MEMBER avatarUrl)
    Q_PROPERTY(bool selected MEMBER selected)
    Q_PROPERTY(bool enabled MEMBER enabled)

public:
    QString key{};
    QString handle{};
    QString label{};
    QString displayName{};
    QString platform{};
    QString avatarUrl{};
    bool selected = false;
    bool enabled = false;
};

// The caption's length against one platform's limit; `key` is the platform.
struct CaptionCounterRow
{
    Q_GADGET
    Q_PROPERTY(QString key MEMBER key)
    Q_PROPERTY(QString label MEMBER label)
    Q_PROPERTY(QString text MEMBER text)
    Q_PROPERTY(int tone MEMBER tone)
    Q_PROPERTY(bool over MEMBER over)
    Q_PROPERTY(QString accessibleLabel MEMBER accessibleLabel)

public:
    QString key{};
    QString label{};
    QString text{};
    int tone = 0;
    bool over = false;
    QString accessibleLabel{};
};

// A picked account's own settings: its Instagram format and its own caption.
struct AccountOptionRow
{
    Q_GADGET
    Q_PROPERTY(QString key MEMBER key)
    Q_PROPERTY(QString handle MEMBER handle)
    Q_PROPERTY(QString label MEMBER label)
    Q_PROPERTY(QString avatarUrl MEMBER avatarUrl)
    Q_PROPERTY(QString platform MEMBER platform)
    Q_PROPERTY(bool isInstagram MEMBER isInstagram)
    Q_PROPERTY(QString igFormat MEMBER igFormat)
    Q_PROPERTY(bool hasOverride MEMBER hasOverride)
    Q_PROPERTY(QString overrideText MEMBER overrideText)
    Q_PROPERTY(QString overrideHint MEMBER overrideHint)

public:
    QString key{};
    QString handle{};
    QString label{};
    QString avatarUrl{};
    QString platform{};
    bool isInstagram = false;
    QString igFormat{};
    bool hasOverride = false;
    QString overrideText{};
    QString overrideHint{};
};

// A part of the X thread after the caption; `key` stays with the part as parts come and go.
struct ThreadPartRow
{
    Q_GADGET
    Q_PROPERTY(QString key MEMBER key)
    Q_PROPERTY(QString text MEMBER text)
    Q_PROPERTY(QString hint MEMBER hint)
    Q_PROPERTY(QString count MEMBER count)

public:
    QString key{};
    QString text{};
    QString hint{};
    QString count{};
};

// The composer's state while its sheet is open: what the user wrote (a ComposerDraft), for which
// client and accounts, with which media (its AttachmentStrip) and when it goes out; every text, colour
// and enabled state the sheet shows (the rules of composer_rules.h read from `facts()`); the unsent
// post kept in the cache; and, through its ComposerSubmission, the server's check and the submission.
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
    QML_EXTENDED_NAMESPACE(corvanel::ComposerDraft)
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
    Q_PROPERTY(corvanel::AttachmentStrip *media READ media CONSTANT)

    // ---- when
    Q_PROPERTY(corvanel::ComposerDraft::When when READ when NOTIFY whenChanged)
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
    // The footer button and Ctrl/Cmd+Enter can send: not while uploading, without a client or while a
    // submission runs; issues do not disable it (see primaryActionEnabled()).
    Q_PROPERTY(bool primaryActionEnabled READ primaryActionEnabled NOTIFY footerChanged)
    // A submission runs: the button shows its busy state and "Draft" is disabled.
    Q_PROPERTY(bool busy READ isBusy NOTIFY submissionChanged)
    // The submission succeeded: the success overlay shows until the sheet closes.
    Q_PROPERTY(bool done READ isDone NOTIFY submissionChanged)
    // The overlay's word: "Saved" (draft), "Publishing" (now) or "Scheduled".
    Q_PROPERTY(QString doneWord READ doneWord NOTIFY submissionChanged)

public:
    // The modes of sending; QML reads them as Composer.Queue and so on.
    using When = ComposerDraft::When;

    static constexpr int saveDelayMs = 400;

    // Reads the program's state (AppState::current()).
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

    // Starts an upload per file (local file URLs) into the strip; files the upload manager does not
    // take are skipped without a message. Needs a client.
    Q_INVOKABLE void addFiles(const QList<QUrl> &files);
    // Adds library items (each a MediaItem held in the QVariant) to the strip. Needs a client.
    Q_INVOKABLE void addLibraryItems(const QVariantList &items);
    void addLibraryItems(const QList<MediaItem> &items);

    // Chooses the mode. Returns true (and emits timeSheetRequested) when the time sheet must open:
    // mode Pick with no time picked yet and a client; the choice is then saved and checked only when
    // the sheet answers with a time (pickTime), and not at all when it is cancelled.
    Q_INVOKABLE bool setWhen(corvanel::ComposerDraft::When mode);
    // The "When" line was pressed (mode Pick): asks for the time sheet when there is a client.
    Q_INVOKABLE void chooseTime();
    // The time sheet returned an instant.
    Q_INVOKABLE void pickTime(const QDateTime &instant);
    void setPreviewPlatform(const QString &platform);

    // Sends the post (the footer button, Ctrl/Cmd+Enter) or, with `asDraft`, keeps it as a draft (the
    // header's "Draft"). Sending does nothing while primaryActionEnabled is false; a draft may be kept
    // while files upload. Issues stop a submission that is not a draft with the first as an error notice.
    Q_INVOKABLE void submit(bool asDraft = false);

    // ---- C++ side (the same, awaitable, for tests and benchmarks)
    QCoro::Task<> submitAsync(bool asDraft);
    // The unsent post as it would be saved now, with the strip's ready media.
    ComposerDraft draft() const;
    QString draftKey() const;
    // What the rules read now.
    ComposerFacts facts() const;
    QList<Account> selectedAccounts() const;

    // Property readers.
    QVariant editingInput() const { return m_editingInput; }
    void setEditingInput(const QVariant &post);
    QVariant atInput() const { return m_atInput; }
    void setAtInput(const QVariant &at);
    bool isEditing() const { return m_editing.has_value(); }
    QString title() const;
    bool draftEnabled() const { return !isBusy(); }
    QString clientId() const { return m_draft.clientId.value_or(QString()); }
    ClientView clientView() const;
    bool hasClient() const { return client().has_value(); }
    QString clientName() const;
    bool canChangeClient() const;
    QString clientRowLabel() const;
    KeyedRowsModel *accountChips() const { return m_chips.get(); }
    QString noAccountsText() const;
    QString caption() const { return m_draft.caption; }
    KeyedRowsModel *counters() const { return m_counters.get(); }
    bool overridesVisible() const;
    bool showOverrides() const { return m_showOverrides; }
    KeyedRowsModel *accountOptions() const { return m_options.get(); }
    bool threadVisible() const;
    KeyedRowsModel *threadParts() const { return m_threadModel.get(); }
    QString threadButtonLabel() const;
    AttachmentStrip *media() const { return m_media.get(); }
    When when() const { return m_draft.when; }
    QDateTime pickedTime() const;
    QDateTime queueSlot() const;
    QString whenText() const;
    bool whenIsPick() const { return m_draft.when == When::Pick; }
    QDateTime timeSheetInitial() const;
    QString zone() const;
    bool previewVisible() const { return !m_draft.accounts.isEmpty() && !selectedAccounts().isEmpty(); }
    QVariantList previewPlatforms() const;
    QString previewPlatform() const;
    QString previewAccountId() const;
    bool previewIsInstagram() const;
    InstagramPreviewView instagramPreview() const;
    XPreviewView xPreview() const;
    QString footerFirstLine() const { return corvanel::footerFirstLine(facts()); }
    bool footerFirstIsIssue() const { return corvanel::footerFirstIsIssue(facts()); }
    QString footerSecondLine() const { return corvanel::footerSecondLine(facts()); }
    QString buttonLabel() const { return corvanel::buttonLabel(facts()); }
    bool primaryActionEnabled() const { return corvanel::primaryActionEnabled(facts()); }
    bool isBusy() const { return m_submission->isBusy(); }
    bool isDone() const { return m_submission->isDone(); }
    QString doneWord() const { return corvanel::doneWord(m_submission->doneMode()); }

Q_SIGNALS:
    void inputsChanged();
    void openedChanged();
    void clientChanged();
    void accountsChanged();
    void captionChanged();
    void showOverridesChanged();
    void threadChanged();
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

    std::optional<Client> client() const;
    Clock &clock() const;
    // Makes the composer show `draft`: the one way its state is filled, on opening and on restoring.
    void apply(const ComposerDraft &draft);
    void changed();
    // The accounts of the client that can be posted to, in the application state's order.
    QStringList defaultAccountsOf(const std::optional<QString> &clientId) const;
    void refreshQueueSlot();
    QCoro::Task<> loadQueueSlot(Client client, quint64 generation);
    QCoro::Task<> saveDraft();
    QCoro::Task<> restoreDraft();

    // Rebuilds the models and tells the views what may have changed.
    void refreshAccounts();
    void refreshCounters();
    void refreshOptions();
    void refreshThread();
    void refreshPreview();
    void refreshFooter();

    AppState &m_state;
    bool m_opened = false;
    // A new post's accounts follow the client's connected ones until someone picks them (the user, a
    // restored draft): the cached accounts may still be loading when the sheet opens.
    bool m_accountsPicked = false;
    bool m_closed = false;
    QVariant m_editingInput{};
    QVariant m_atInput{};

    std::optional<Post> m_editing{};
    // What the user wrote; its media live in m_media.
    ComposerDraft m_draft{};
    // A stable key per thread part, beside m_draft.thread, so that a field keeps its focus while the
    // parts before it go.
    QList<int> m_threadKeys{};
    int m_nextThreadKey = 0;
    std::optional<Timestamp> m_queueSlot{};
    bool m_showOverrides = false;
    QString m_previewPlatform = QStringLiteral("instagram");
    // The pause before the unsent post is saved, restarted by every change.
    QTimer m_saveTimer;
    // Only the latest look-up of the next free slot is kept (the client may change meanwhile).
    quint64 m_slotGeneration = 0;

    std::unique_ptr<KeyedRowsModel> m_chips;
    std::unique_ptr<KeyedRowsModel> m_counters;
    std::unique_ptr<KeyedRowsModel> m_options;
    std::unique_ptr<KeyedRowsModel> m_threadModel;
    std::unique_ptr<AttachmentStrip> m_media;
    std::unique_ptr<ComposerSubmission> m_submission;
};

} // namespace corvanel
