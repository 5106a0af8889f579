/*
 * Turns the server's log entries into typed values and those into the texts, icons and queries
 * around the activity log. An entry enters through `ActivityEntry::fromJson`, and the row, detail
 * and accessible texts are then computed from its fields. Its diff goes through `diffShape` first,
 * whose answer tells whether `changeBlocks` or `indentedJson` suits it. In the other direction,
 * the values in the filter tables are what `pageQuery` sends to the server. The functions keep no
 * state apart from constant tables built on first use.
 */
#include "features/activity/activity_rules.h"

#include "core/format.h"
#include "data/models.h"

#include <QJsonArray>
#include <QJsonDocument>

using namespace Qt::StringLiterals;

namespace corvanel {

// Only `id` and `ts` can reject an entry. Any other field that is missing or not a string becomes
// an empty string, and the entry is kept.
std::optional<ActivityEntry> ActivityEntry::fromJson(const QJsonObject &json)
{
    const auto ts = Timestamp::parse(json.value(u"ts"_s).toString());
    // The type of `id` is tested because `toInteger()` would turn a missing id into 0, which looks
    // like a real one.
    if (!json.value(u"id"_s).isDouble() || !ts)
        return std::nullopt;
    ActivityEntry e;
    e.id = json.value(u"id"_s).toInteger();
    e.ts = ts->toDateTime();
    e.actor = json.value(u"actor"_s).toString();
    e.action = json.value(u"action"_s).toString();
    e.summary = json.value(u"summary"_s).toString();
    e.clientId = json.value(u"client_id"_s).toString();
    e.sourceDevice = json.value(u"source_device"_s).toString();
    e.sourcePlatform = json.value(u"source_platform"_s).toString();
    // A null or non-object diff leaves the optional unset, which `diffShape` reports as `None`. An
    // empty object is still stored and counts as `Details`.
    if (json.value(u"diff"_s).isObject())
        e.diff = json.value(u"diff"_s).toObject();
    return e;
}

namespace activity {

namespace {

constexpr qsizetype valueLimit = 400;

// The part before the first dot: "post.updated" gives "post". An action without a dot is its own
// family.
QString family(const QString &action)
{
    return action.section(u'.', 0, 0);
}

} // namespace

const QList<FilterOption> &actionFilters()
{
    // `pageQuery` sends these values as they stand and leaves out exactly "all", so that string
    // must stay the same in both places.
    static const QList<FilterOption> options{
        {u"all"_s, u"Everything"_s, {}},         {u"post.*"_s, u"Posts"_s, u"Posts"_s},
        {u"publish.*"_s, u"Publishing"_s, u"Publishing"_s}, {u"account.*"_s, u"Accounts"_s, u"Accounts"_s},
        {u"auth.*"_s, u"Sign-ins"_s, u"Sign-ins"_s}, {u"cost.*"_s, u"Costs"_s, u"Costs"_s},
        {u"system.*"_s, u"System"_s, u"System"_s},
    };
    return options;
}

const QList<FilterOption> &actorFilters()
{
    // "any" is the value `pageQuery` leaves out; its empty chip is what hides the chip when no
    // actor is chosen.
    static const QList<FilterOption> options{
        {u"any"_s, u"Anyone"_s, {}},
        {u"operator"_s, u"Me"_s, u"By me"_s},
        {u"system"_s, u"System (scheduler)"_s, u"By the system"_s},
        {u"client_link"_s, u"Clients (approval links)"_s, u"By clients"_s},
    };
    return options;
}

QString chipOf(const QList<FilterOption> &options, const QString &value)
{
    for (const FilterOption &o : options) {
        if (o.value == value)
            return o.chip;
    }
    // A value that is not in the table gets no chip either, just like "all" and "any".
    return {};
}

QString iconFor(const QString &action)
{
    // The keys are bare families, without the ".*" of the filter values, since the lookup uses the
    // result of `family`. A family not listed here, such as "system", gets the gear.
    static const QHash<QString, QString> icons{
        {u"post"_s, u"doc_text"_s},       {u"publish"_s, u"paperplane"_s},
        {u"account"_s, u"person_crop_circle_badge_checkmark"_s},
        {u"auth"_s, u"lock"_s},           {u"media"_s, u"photo"_s},
        {u"client"_s, u"person_2"_s},     {u"cost"_s, u"money_dollar_circle"_s},
        {u"approval"_s, u"hand_thumbsup"_s},
    };
    return icons.value(family(action), u"gear_alt"_s);
}

bool isProblem(const QString &action)
{
    // The words may stand anywhere in the action and in any family, so "publish.failed" and
    // "post.failed" both match. The comparison is case-sensitive.
    return action.contains(u"failed"_s) || action.contains(u"reconnect"_s);
}

QString rowWho(const QString &actor)
{
    if (actor == u"system"_s)
        return u"System"_s;
    if (actor == u"client_link"_s || actor == u"client_user"_s)
        return u"Client"_s;
    return u"You"_s;
}

QString detailWho(const QString &actor)
{
    if (actor == u"system"_s)
        return u"System (scheduler)"_s;
    if (actor == u"client_link"_s)
        return u"Client via approval link"_s;
    return u"You"_s;
}

QString accessibleWho(const QString &actor)
{
    if (actor == u"system"_s)
        return u"By the system"_s;
    if (actor == u"client_link"_s || actor == u"client_user"_s)
        return u"By client"_s;
    return u"By you"_s;
}

// The caller passes the time already converted to local; `entry.ts` is not read here.
QString rowMeta(const ActivityEntry &entry, const QDateTime &localTs)
{
    QString line = formatPattern(localTs, DatePattern::HourMinute) + u" · "_s + rowWho(entry.actor);
    if (entry.actor != u"system"_s && !entry.sourceDevice.isEmpty())
        line += u" · "_s + entry.sourceDevice;
    return line;
}

QString accessibleLabel(const ActivityEntry &entry, const QDateTime &localTs)
{
    return entry.summary + u". "_s + accessibleWho(entry.actor) + u". "_s +
           formatPattern(localTs, DatePattern::HourMinute);
}

// Both dates must come from the same time zone. The comparison is by calendar day, so on March 1
// the last day of February is "Yesterday".
QString dayHeader(QDate day, QDate today)
{
    if (day == today)
        return u"Today"_s;
    if (day == today.addDays(-1))
        return u"Yesterday"_s;
    return formatPattern(day, DatePattern::WeekdayMonthDay);
}

DiffShape diffShape(const std::optional<QJsonObject> &diff)
{
    if (!diff)
        return DiffShape::None;
    // A key that is present with a null value counts as present: `{"before": null, "after": {…}}`
    // is `Json`, not `Details`.
    const bool hasBefore = diff->contains(u"before"_s);
    const bool hasAfter = diff->contains(u"after"_s);
    if (!hasBefore && !hasAfter)
        return DiffShape::Details;
    return diff->value(u"before"_s).isObject() && diff->value(u"after"_s).isObject() ? DiffShape::Fields
                                                                                      : DiffShape::Json;
}

QString valueText(const QJsonObject &side, const QString &field)
{
    const QJsonValue v = side.value(field);
    QString text;
    if (v.isUndefined() || v.isNull())
        return u"—"_s;
    // A JSON document holds only an object or an array at its top, so a number or boolean is
    // wrapped in an array and the brackets are cut off again: 5 becomes "[5]", then "[5", then
    // "5".
    if (v.isString())
        text = v.toString();
    else if (v.isObject())
        text = QString::fromUtf8(QJsonDocument(v.toObject()).toJson(QJsonDocument::Compact));
    else if (v.isArray())
        text = QString::fromUtf8(QJsonDocument(v.toArray()).toJson(QJsonDocument::Compact));
    else // numbers and booleans: their JSON text, as inside an array
        text = QString::fromUtf8(QJsonDocument(QJsonArray{v}).toJson(QJsonDocument::Compact)).chopped(1).mid(1);
    // A text of exactly 400 characters stays whole; one of 401 becomes its first 400 and the
    // ellipsis.
    return text.size() > valueLimit ? text.left(valueLimit) + u"…"_s : text;
}

// Meant for the `Fields` shape, as a side that is not an object reads as empty. Before `{a: 1, b:
// 2}` and after `{b: 3, c: 4}` give a: 1 to "—", b: 2 to 3, and c: "—" to 4. Fields with equal
// values get a block too.
QList<ChangeBlock> changeBlocks(const QJsonObject &diff)
{
    const QJsonObject before = diff.value(u"before"_s).toObject();
    const QJsonObject after = diff.value(u"after"_s).toObject();
    // The fields of `before` (in the order the parsed object keeps them), then those only `after` has.
    QStringList fields = before.keys();
    for (const QString &key : after.keys()) {
        if (!fields.contains(key))
            fields.append(key);
    }
    QList<ChangeBlock> blocks;
    for (const QString &field : std::as_const(fields))
        blocks.append({field, valueText(before, field), valueText(after, field)});
    return blocks;
}

QString indentedJson(const QJsonObject &diff)
{
    // Trimming removes the final line break, which would otherwise become an empty last line in
    // the split.
    QString text = QString::fromUtf8(QJsonDocument(diff).toJson(QJsonDocument::Indented)).trimmed();
    // Qt indents by four; two reads better in a narrow sheet.
    QStringList lines = text.split(u'\n');
    // Halves only the leading spaces, so 8 become 4. Line breaks inside string values are escaped
    // in JSON, so each line here begins with real indentation.
    for (QString &line : lines) {
        qsizetype lead = 0;
        while (lead < line.size() && line[lead] == u' ')
            ++lead;
        line = QString(lead / 2, u' ') + line.mid(lead);
    }
    return lines.join(u'\n');
}

ApiQuery pageQuery(const QString &clientId, const QString &action, const QString &actor, const QString &search,
                   int limit, std::optional<qint64> beforeId)
{
    ApiQuery query;
    if (!clientId.isEmpty())
        query.insert(u"client_id"_s, clientId);
    if (action != u"all"_s)
        query.insert(u"action"_s, QStringList{action});
    if (actor != u"any"_s)
        query.insert(u"actor"_s, actor);
    if (!search.isEmpty())
        query.insert(u"q"_s, search);
    query.insert(u"limit"_s, limit);
    // Without `beforeId` the query asks for the top of the log. The test is for presence, not
    // value, so an id of 0 would be sent.
    if (beforeId)
        query.insert(u"before_id"_s, *beforeId);
    return query;
}

QList<ActivityEntry> newerThan(const QList<ActivityEntry> &fetched, qint64 firstLoadedId)
{
    QList<ActivityEntry> newer;
    for (const ActivityEntry &e : fetched) {
        // Strictly greater, so the first loaded entry is not added twice: with 10 loaded, an
        // answer of 12, 11, 10 gives 12, 11. This relies on newer entries having higher ids.
        if (e.id > firstLoadedId)
            newer.append(e);
    }
    return newer;
}

QString ExportChoices::effectiveFormat() const
{
    return kind == u"sessions"_s ? u"csv"_s : format;
}

// Must agree with `effectiveFormat()`: what that returns for a kind has to be in this list.
QStringList ExportChoices::formats() const
{
    return kind == u"sessions"_s ? QStringList{u"csv"_s} : QStringList{u"pdf"_s, u"csv"_s};
}

QString exportFileName(const QString &kind, const QString &clientName, QDate today, const QString &format)
{
    const QString client = clientName.isEmpty() ? u"all"_s : clientName.toLower().replace(u' ', u'-');
    // All four parts are filled in by one `arg` call, so a "%1" inside a client name is not taken
    // for a placeholder.
    return u"tamvo-%1-%2-%3.%4"_s.arg(kind == u"sessions"_s ? u"sessions"_s : u"work-log"_s, client,
                                      formatPattern(today, DatePattern::CompactDate), format);
}

ApiQuery exportQuery(const QDateTime &now, int days, const QString &clientId)
{
    const QDateTime to = now.toUTC();
    // The cast to `qint64` comes before the multiplication because 30 days are 2,592,000,000 ms,
    // more than an `int` holds. Both ends derive from the same `to`, so the span is exact.
    ApiQuery query{{u"from"_s, Timestamp(to.addMSecs(-qint64(days) * 24 * 3600 * 1000)).toIso()},
                   {u"to"_s, Timestamp(to).toIso()}};
    if (!clientId.isEmpty())
        query.insert(u"client_id"_s, clientId);
    return query;
}

} // namespace activity
} // namespace corvanel
