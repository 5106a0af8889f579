/*
 * Reads typed members out of one JSON object and turns whatever does not fit into a RecordError.
 * Required members pass through required(), which rejects missing and null values; optional ones
 * test isAbsent first and yield a fallback, an empty value or nullopt. A value that is present
 * with the wrong type throws in both cases: wrongType words the message with describe, and fail
 * throws it. The reader refers to the caller's JSON object without copying it, so it must not
 * outlive that object.
 */
#include "data/json_reader.h"

#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;

namespace corvanel {

namespace {

QString describe(const QJsonValue &v)
{
    switch (v.type()) {
    case QJsonValue::Null:
        return u"null"_s;
    case QJsonValue::Bool:
        return v.toBool() ? u"true"_s : u"false"_s;
    case QJsonValue::Double:
        // QString::number keeps six significant digits by default, so 1234567 appears in the
        // message as 1.23457e+06.
        return u"the number "_s + QString::number(v.toDouble());
    case QJsonValue::String:
        return u"the text \""_s + v.toString() + u'"';
    case QJsonValue::Array:
        return u"a list"_s;
    case QJsonValue::Object:
        return u"an object"_s;
    case QJsonValue::Undefined:
        break;
    }
    return u"nothing"_s;
}

} // namespace

void RecordReader::fail(const QString &key, const QString &reason) const
{
    throw RecordError(m_record, key, reason);
}

QString RecordReader::text(const QString &key) const
{
    const QJsonValue v = required(key);
    if (!v.isString())
        wrongType(key, v, u"text"_s);
    return v.toString();
}

std::optional<QString> RecordReader::optText(const QString &key) const
{
    const QJsonValue v = m_json.value(key);
    if (isAbsent(v))
        return std::nullopt;
    if (!v.isString())
        wrongType(key, v, u"text"_s);
    return v.toString();
}

std::optional<int> RecordReader::optInteger(const QString &key) const
{
    const QJsonValue v = m_json.value(key);
    if (isAbsent(v))
        return std::nullopt;
    return toInteger(key, v);
}

double RecordReader::number(const QString &key) const
{
    const QJsonValue v = required(key);
    if (!v.isDouble())
        wrongType(key, v, u"a number"_s);
    return v.toDouble();
}

bool RecordReader::boolean(const QString &key) const
{
    const QJsonValue v = required(key);
    if (!v.isBool())
        wrongType(key, v, u"true or false"_s);
    return v.toBool();
}

bool RecordReader::boolOr(const QString &key, bool fallback) const
{
    const QJsonValue v = m_json.value(key);
    if (isAbsent(v))
        return fallback;
    if (!v.isBool())
        wrongType(key, v, u"true or false"_s);
    return v.toBool();
}

std::optional<Timestamp> RecordReader::optTimestamp(const QString &key) const
{
    const QJsonValue v = m_json.value(key);
    if (isAbsent(v))
        return std::nullopt;
    return toTimestamp(key, v);
}

QJsonObject RecordReader::objectOr(const QString &key) const
{
    const QJsonValue v = m_json.value(key);
    if (isAbsent(v))
        return {};
    if (!v.isObject())
        wrongType(key, v, u"an object"_s);
    return v.toObject();
}

QStringList RecordReader::textListOr(const QString &key) const
{
    const QJsonValue v = m_json.value(key);
    if (isAbsent(v))
        return {};
    if (!v.isArray())
        wrongType(key, v, u"a list"_s);
    QStringList texts;
    const QJsonArray array = v.toArray();
    for (qsizetype i = 0; i < array.size(); ++i) {
        const QJsonValue element = array.at(i);
        // The index becomes part of the key, so a 5 in second place under posting_times is
        // reported as posting_times[1]. A null element fails too: only the list as a whole may be
        // absent.
        if (!element.isString())
            wrongType(key + u'[' + QString::number(i) + u']', element, u"text"_s);
        texts.append(element.toString());
    }
    return texts;
}

QJsonValue RecordReader::required(const QString &key) const
{
    // value() gives Undefined for a key that is not there, which keeps a missing member apart from
    // one set to null.
    const QJsonValue v = m_json.value(key);
    if (v.isUndefined())
        fail(key, u"is missing"_s);
    if (v.isNull())
        fail(key, u"is null"_s);
    return v;
}

void RecordReader::wrongType(const QString &key, const QJsonValue &v, const QString &expected) const
{
    fail(key, u"must be %1, not %2"_s.arg(expected, describe(v)));
}

int RecordReader::toInteger(const QString &key, const QJsonValue &v) const
{
    if (v.isDouble()) {
        const double d = v.toDouble();
        // The range is checked before the cast, because converting a double outside int's range is
        // undefined. 3.0 passes as 3; 3.5 fails the trunc comparison and 2147483648 the upper
        // bound, and both end in wrongType, as does a value that is not a number.
        if (std::isfinite(d) && std::trunc(d) == d && d >= std::numeric_limits<int>::min() &&
            d <= std::numeric_limits<int>::max())
            return int(d);
    }
    wrongType(key, v, u"a whole number"_s);
}

Timestamp RecordReader::toTimestamp(const QString &key, const QJsonValue &v) const
{
    if (!v.isString())
        wrongType(key, v, u"an ISO 8601 time"_s);
    const auto t = Timestamp::parse(v.toString());
    // Unparsable text gets the same wording as a value that is not text. The dereference below
    // relies on wrongType never returning.
    if (!t)
        wrongType(key, v, u"an ISO 8601 time"_s);
    return *t;
}

} // namespace corvanel
