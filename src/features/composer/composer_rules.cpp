#include "features/composer/composer_rules.h"

#include "core/text_count.h"
#include "data/models.h"

#include <QJsonArray>
#include <QJsonValue>

#include <cmath>

using namespace Qt::StringLiterals;

namespace corvanel {

namespace {

// The server's check is read strictly: a reply of another shape is an error, never a partial check.
QJsonValue required(const QJsonObject &json, QStringView record, const QString &key)
{
    const auto found = json.constFind(key);
    if (found == json.constEnd())
        throw RecordError(record.toString(), key, u"is missing"_s);
    return found.value();
}

QString textAt(const QJsonObject &json, QStringView record, const QString &key)
{
    const QJsonValue v = required(json, record, key);
    if (!v.isString())
        throw RecordError(record.toString(), key, u"must be text"_s);
    return v.toString();
}

bool boolAt(const QJsonObject &json, QStringView record, const QString &key)
{
    const QJsonValue v = required(json, record, key);
    if (!v.isBool())
        throw RecordError(record.toString(), key, u"must be true or false"_s);
    return v.toBool();
}

double numberAt(const QJsonObject &json, QStringView record, const QString &key)
{
    const QJsonValue v = required(json, record, key);
    if (!v.isDouble())
        throw RecordError(record.toString(), key, u"must be a number"_s);
    return v.toDouble();
}

int integerAt(const QJsonObject &json, QStringView record, const QString &key)
{
    const double d = numberAt(json, record, key);
    if (d != std::floor(d) || std::abs(d) > 2147483647.0)
        throw RecordError(record.toString(), key, u"must be a whole number"_s);
    return int(d);
}

template <typename R> QList<R> listAt(const QJsonObject &json, QStringView record, const QString &key)
{
    const QJsonValue v = required(json, record, key);
    if (!v.isArray())
        throw RecordError(record.toString(), key, u"must be a list"_s);
    try {
        return recordsFromJson<R>(v.toArray());
    } catch (const RecordError &e) {
        throw e.within(record.toString(), key);
    }
}

} // namespace

PreviewIssue PreviewIssue::fromJson(const QJsonObject &json)
{
    return PreviewIssue{
        .message = textAt(json, recordName, u"message"_s),
        .blocking = boolAt(json, recordName, u"blocking"_s),
    };
}

TargetPreview TargetPreview::fromJson(const QJsonObject &json)
{
    return TargetPreview{
        .accountId = textAt(json, recordName, u"account_id"_s),
        .platform = textAt(json, recordName, u"platform"_s),
        .handle = textAt(json, recordName, u"handle"_s),
        .charCount = integerAt(json, recordName, u"char_count"_s),
        .charLimit = integerAt(json, recordName, u"char_limit"_s),
        .estimatedCostUsd = numberAt(json, recordName, u"estimated_cost_usd"_s),
        .issues = listAt<PreviewIssue>(json, recordName, u"issues"_s),
    };
}

PreviewResult PreviewResult::fromJson(const QJsonObject &json)
{
    return PreviewResult{
        .ok = boolAt(json, recordName, u"ok"_s),
        .confirmation = textAt(json, recordName, u"confirmation"_s),
        .estimatedCostUsd = numberAt(json, recordName, u"estimated_cost_usd"_s),
        .targets = listAt<TargetPreview>(json, recordName, u"targets"_s),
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
