#include "features/composer/composer_rules.h"

#include "core/text_count.h"
#include "data/json_reader.h"
#include "data/models.h"

using namespace Qt::StringLiterals;

namespace corvanel {

// The server's check is read strictly: a reply of another shape is an error, never a partial check.
PreviewIssue PreviewIssue::fromJson(const QJsonObject &json)
{
    const RecordReader r(json, recordName);
    return PreviewIssue{
        .message = r.text(u"message"_s),
        .blocking = r.boolean(u"blocking"_s),
    };
}

TargetPreview TargetPreview::fromJson(const QJsonObject &json)
{
    const RecordReader r(json, recordName);
    return TargetPreview{
        .accountId = r.text(u"account_id"_s),
        .platform = r.text(u"platform"_s),
        .handle = r.text(u"handle"_s),
        .charCount = r.integer(u"char_count"_s),
        .charLimit = r.integer(u"char_limit"_s),
        .estimatedCostUsd = r.number(u"estimated_cost_usd"_s),
        .issues = r.list<PreviewIssue>(u"issues"_s),
    };
}

PreviewResult PreviewResult::fromJson(const QJsonObject &json)
{
    const RecordReader r(json, recordName);
    return PreviewResult{
        .ok = r.boolean(u"ok"_s),
        .confirmation = r.text(u"confirmation"_s),
        .estimatedCostUsd = r.number(u"estimated_cost_usd"_s),
        .targets = r.list<TargetPreview>(u"targets"_s),
    };
}

QString platformLabel(const QString &platform)
{
    if (platform == u"instagram")
        return u"Instagram"_s;
    if (platform == u"x")
        return u"X"_s;
    return platform;
}

QString CaptionCounter::text() const
{
    return QString::number(count) + u" / "_s + QString::number(limit);
}

QString CaptionCounter::accessibleLabel() const
{
    QString label = platformLabel(platform) + u": "_s + QString::number(count) + u" of "_s
                    + QString::number(limit) + u" characters"_s;
    if (over())
        label += u", over the limit"_s;
    return label;
}

CaptionCounter CaptionCounter::of(const QString &platform, const QString &text)
{
    return CaptionCounter{.platform = platform, .count = countFor(platform, text), .limit = limitFor(platform)};
}

QString nextCrop(const QString &crop)
{
    if (crop == u"1:1")
        return u"4:5"_s;
    if (crop == u"4:5")
        return u"9:16"_s;
    return u"1:1"_s;
}

double xTextCost(const QString &text)
{
    return containsLink(text) ? 0.20 : 0.015;
}

QString joinPhrases(const QStringList &phrases)
{
    if (phrases.size() <= 1)
        return phrases.value(0);
    return phrases.first(phrases.size() - 1).join(u", "_s) + u" and "_s + phrases.last();
}

} // namespace corvanel
