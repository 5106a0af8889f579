#pragma once

#include "features/composer/composer_draft.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

namespace corvanel {

// The composer's rules that need no state: the server's check of a post as records, the counters,
// the crop cycle, what blocks sending, and every text of the footer and the "When" line, each a
// function of the values in ComposerFacts.

// One finding of the server's check for one target.
struct PreviewIssue
{
    static constexpr QStringView recordName = u"PreviewIssue";

    QString message{};
    // Blocks sending; otherwise a warning.
    bool blocking = false;

    // Every key required with its type; RecordError otherwise.
    static PreviewIssue fromJson(const QJsonObject &json);
    friend bool operator==(const PreviewIssue &, const PreviewIssue &) = default;
};

// The server's check of the post for one account.
struct TargetPreview
{
    static constexpr QStringView recordName = u"TargetPreview";

    QString accountId{};
    QString platform{};
    QString handle{};
    int charCount = 0;
    int charLimit = 0;
    double estimatedCostUsd = 0.0;
    QList<PreviewIssue> issues{};

    static TargetPreview fromJson(const QJsonObject &json);
    friend bool operator==(const TargetPreview &, const TargetPreview &) = default;
};

// The server's check of the post as it stands, with its cost estimate.
struct PreviewResult
{
    static constexpr QStringView recordName = u"PreviewResult";

    bool ok = false;
    QString confirmation{};
    double estimatedCostUsd = 0.0;
    QList<TargetPreview> targets{};

    static PreviewResult fromJson(const QJsonObject &json);
    friend bool operator==(const PreviewResult &, const PreviewResult &) = default;
};

// "Instagram" for "instagram", "X" for "x", the value itself otherwise.
QString platformLabel(const QString &platform);
// "@" and the handle.
QString atHandle(const QString &handle);
// The account can be posted to: connected or expiring.
bool canPostWith(const Account &account);

// A counter under the caption for one platform.
struct CaptionCounter
{
    QString platform{};
    int count = 0;
    int limit = 0;

    bool over() const { return count > limit; }
    // Above nine tenths of the limit (and not over).
    bool near() const { return !over() && count * 10 > limit * 9; }
    // "count / limit".
    QString text() const;
    // "X: 281 of 280 characters, over the limit".
    QString accessibleLabel() const;

    static CaptionCounter of(const QString &platform, const QString &text);
};

// The crop after `crop`: "1:1" → "4:5" → "9:16" → "1:1"; anything else → "1:1".
QString nextCrop(const QString &crop);

// What one text costs on X: 0.20 with a link in it, else 0.015.
double xTextCost(const QString &text);

// "a" / "a and b" / "a, b and c".
QString joinPhrases(const QStringList &phrases);

// What the composer's rules read: the draft and what the program knows around it.
struct ComposerFacts
{
    ComposerDraft draft{};
    // The draft's client, when it is known.
    std::optional<Client> client{};
    // The draft's accounts that are known, in the draft's order.
    QList<Account> selected{};
    // Every tile of the media strip, ready or not.
    qsizetype attachments = 0;
    // Some tile is still uploading.
    bool uploading = false;
    // A submission runs, or has gone through and the sheet is about to close.
    bool submitting = false;
    // The server's last check, and whether a change has been made since it was asked for.
    std::optional<PreviewResult> serverPreview{};
    bool stale = false;
    // The client's next free posting time.
    std::optional<Timestamp> queueSlot{};
    bool editing = false;
    QDateTime now{};
};

// "Choose a client.", "Choose at least one account.", the length, media and connection of each
// account, and a picked time that has passed; in that order, each once.
QStringList localIssues(const ComposerFacts &facts);
// "@" handle ": " message for each blocking finding of a check that is not stale.
QStringList serverIssues(const ComposerFacts &facts);
// "Posting to @a on Instagram and @b on X", "Draft for …", or "No accounts selected".
QString confirmation(const ComposerFacts &facts);
// The cost on X in US dollars: the server's estimate when a check is held, else the local one.
double estimatedCost(const ComposerFacts &facts);
// When the post goes out: the slot, the picked time, now; none for a draft.
std::optional<Timestamp> effectiveTime(const ComposerFacts &facts);
// The client's time zone, or "UTC" without a client.
QString zoneOf(const ComposerFacts &facts);
// The line under the mode control.
QString whenText(const ComposerFacts &facts);

// The footer: the first issue (local, then the server's) or the confirmation; the line of time,
// cost, the server's first warning and "Uploading…"; the button's label.
QString footerFirstLine(const ComposerFacts &facts);
bool footerFirstIsIssue(const ComposerFacts &facts);
QString footerSecondLine(const ComposerFacts &facts);
QString buttonLabel(const ComposerFacts &facts);
// Whether the post can be sent in its mode now: the footer button and Ctrl/Cmd+Enter both read this.
// Not while a file uploads (the post would go out without it), not without a client, not while a
// submission runs or after it went through. Issues do not disable it: sending then shows the first.
bool primaryActionEnabled(const ComposerFacts &facts);
// The success overlay's word for a submission in `mode`.
QString doneWord(ComposerDraft::When mode);

} // namespace corvanel
