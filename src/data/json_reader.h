#pragma once

#include "data/models.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace corvanel {

// Reads the members of one record from its JSON object, failing with a RecordError that names the
// record, the key path and why ("must be text, not the number 3"). Every record of the program reads
// through this, so the messages and the rules (null counts as absent for optional members) are one.
class RecordReader
{
public:
    RecordReader(const QJsonObject &json, QStringView record) : m_json(json), m_record(record.toString()) {}

    [[noreturn]] void fail(const QString &key, const QString &reason) const;

    QString text(const QString &key) const;
    std::optional<QString> optText(const QString &key) const;
    QString textOr(const QString &key, const QString &fallback) const { return optText(key).value_or(fallback); }

    int integer(const QString &key) const { return toInteger(key, required(key)); }
    std::optional<int> optInteger(const QString &key) const;
    // Any JSON number, as a real.
    double number(const QString &key) const;

    bool boolean(const QString &key) const;
    bool boolOr(const QString &key, bool fallback) const;

    Timestamp timestamp(const QString &key) const { return toTimestamp(key, required(key)); }
    std::optional<Timestamp> optTimestamp(const QString &key) const;

    QJsonObject objectOr(const QString &key) const;
    QStringList textListOr(const QString &key) const;

    template <typename R> R record(const QString &key) const
    {
        const QJsonValue v = required(key);
        if (!v.isObject())
            wrongType(key, v, QStringLiteral("an object"));
        try {
            return R::fromJson(v.toObject());
        } catch (const RecordError &e) {
            throw e.within(m_record, key);
        }
    }

    // A required list of records.
    template <typename R> QList<R> list(const QString &key) const { return listFrom<R>(key, required(key)); }

    // An optional list of records; absent or null reads as empty.
    template <typename R> QList<R> listOr(const QString &key) const
    {
        const QJsonValue v = m_json.value(key);
        if (isAbsent(v))
            return {};
        return listFrom<R>(key, v);
    }

private:
    static bool isAbsent(const QJsonValue &v) { return v.isUndefined() || v.isNull(); }

    QJsonValue required(const QString &key) const;
    [[noreturn]] void wrongType(const QString &key, const QJsonValue &v, const QString &expected) const;
    int toInteger(const QString &key, const QJsonValue &v) const;
    Timestamp toTimestamp(const QString &key, const QJsonValue &v) const;

    template <typename R> QList<R> listFrom(const QString &key, const QJsonValue &v) const
    {
        if (!v.isArray())
            wrongType(key, v, QStringLiteral("a list"));
        try {
            return recordsFromJson<R>(v.toArray());
        } catch (const RecordError &e) {
            // The list reports "[i].member"; seen from here it is "key[i].member".
            throw RecordError(m_record, key + e.key(), e.reason());
        }
    }

    const QJsonObject &m_json;
    QString m_record;
};

} // namespace corvanel
