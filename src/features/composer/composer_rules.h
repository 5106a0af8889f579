#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

namespace corvanel {

// The composer's rules that need no state: the server's check of a post as records, the counters,
// the crop cycle and the local cost of a text on X.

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

} // namespace corvanel
