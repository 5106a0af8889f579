#pragma once

#include "data/models.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <tuple>
#include <type_traits>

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

// One member of a record with its JSON key. Made with `field` the member must be present (an optional
// member reads absent or null as empty); made with `fieldOr`, absent or null reads as the fallback. An
// object or a list of texts always reads absent as empty.
template <typename Record, typename T> struct JsonField
{
    QLatin1StringView key;
    T Record::*member;
    std::optional<T> fallback{};
};

template <typename Record, typename T> constexpr JsonField<Record, T> field(QLatin1StringView key, T Record::*member)
{
    return {key, member};
}

template <typename Record, typename T>
JsonField<Record, T> fieldOr(QLatin1StringView key, T Record::*member, std::type_identity_t<T> fallback)
{
    return {key, member, std::move(fallback)};
}

namespace json_fields {

template <typename T> struct IsOptional : std::false_type {};
template <typename T> struct IsOptional<std::optional<T>> : std::true_type {};
template <typename T> struct IsList : std::false_type {};
template <typename T> struct IsList<QList<T>> : std::true_type {};

template <typename T> T read(const RecordReader &r, const QString &key, const std::optional<T> &fallback)
{
    if constexpr (std::is_same_v<T, QString>)
        return fallback ? r.textOr(key, *fallback) : r.text(key);
    else if constexpr (std::is_same_v<T, int>)
        return fallback ? r.optInteger(key).value_or(*fallback) : r.integer(key);
    else if constexpr (std::is_same_v<T, bool>)
        return fallback ? r.boolOr(key, *fallback) : r.boolean(key);
    else if constexpr (std::is_same_v<T, Timestamp>)
        return fallback ? r.optTimestamp(key).value_or(*fallback) : r.timestamp(key);
    else if constexpr (std::is_same_v<T, QJsonObject>)
        return r.objectOr(key);
    else if constexpr (std::is_same_v<T, QStringList>)
        return r.textListOr(key);
    else if constexpr (std::is_same_v<T, std::optional<QString>>)
        return r.optText(key);
    else if constexpr (std::is_same_v<T, std::optional<int>>)
        return r.optInteger(key);
    else if constexpr (std::is_same_v<T, std::optional<Timestamp>>)
        return r.optTimestamp(key);
    else if constexpr (IsList<T>::value)
        return fallback ? r.listOr<typename T::value_type>(key) : r.list<typename T::value_type>(key);
    else
        return r.record<T>(key);
}

template <typename T> QJsonValue write(const T &value)
{
    if constexpr (IsOptional<T>::value)
        return value ? write(*value) : QJsonValue(QJsonValue::Null);
    else if constexpr (std::is_same_v<T, Timestamp>)
        return value.toIso();
    else if constexpr (std::is_same_v<T, QStringList>)
        return QJsonArray::fromStringList(value);
    else if constexpr (IsList<T>::value) {
        QJsonArray array;
        for (const auto &item : value)
            array.append(item.toJson());
        return array;
    } else if constexpr (std::is_class_v<T> && !std::is_same_v<T, QString> && !std::is_same_v<T, QJsonObject>)
        return value.toJson();
    else
        return value;
}

} // namespace json_fields

// A record read member by member from its field table, in the table's order (the first bad member
// is the one reported).
template <typename Record, typename... Fields>
Record readRecord(const QJsonObject &json, const std::tuple<Fields...> &fields)
{
    const RecordReader r(json, Record::recordName);
    Record record{};
    std::apply([&](const auto &...f) { ((record.*(f.member) = json_fields::read(r, QString(f.key), f.fallback)), ...); },
               fields);
    return record;
}

// The record written through the same table, so that what is written is what is read. An empty
// optional member is written as null.
template <typename Record, typename... Fields>
QJsonObject writeRecord(const Record &record, const std::tuple<Fields...> &fields)
{
    QJsonObject json;
    std::apply([&](const auto &...f) { (json.insert(f.key, json_fields::write(record.*(f.member))), ...); }, fields);
    return json;
}

} // namespace corvanel
