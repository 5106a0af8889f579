#pragma once

#include "data/api/api_client.h"

#include <QDate>
#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QStringList>

#include <optional>

namespace corvanel {

// One entry of the server's activity log.
struct ActivityEntry
{
    Q_GADGET
    Q_PROPERTY(qint64 entryId MEMBER id)
    Q_PROPERTY(QDateTime ts MEMBER ts)
    Q_PROPERTY(QString actor MEMBER actor)
    Q_PROPERTY(QString action MEMBER action)
    Q_PROPERTY(QString summary MEMBER summary)
    Q_PROPERTY(QString clientId MEMBER clientId)
    Q_PROPERTY(QString sourceDevice MEMBER sourceDevice)
    Q_PROPERTY(QString sourcePlatform MEMBER sourcePlatform)

public:
    qint64 id = 0;
    QDateTime ts;
    QString actor;
    QString action;
    QString summary;
    QString clientId;
    QString sourceDevice;
    QString sourcePlatform;
    std::optional<QJsonObject> diff;

    // None when `id` or a readable `ts` is missing.
    static std::optional<ActivityEntry> fromJson(const QJsonObject &json);
    friend bool operator==(const ActivityEntry &, const ActivityEntry &) = default;
};

namespace activity {

// A value of the action or actor filter, with its label in the filter sheet and on its chip.
struct FilterOption
{
    QString value;
    QString label;
    QString chip;
};
const QList<FilterOption> &actionFilters(); // "all" first
const QList<FilterOption> &actorFilters();  // "any" first
// The chip of an active filter; empty for "all" and "any".
QString chipOf(const QList<FilterOption> &options, const QString &value);

// The icon of the action's family ("post.updated" is a post), a gear for anything unknown.
QString iconFor(const QString &action);
// Failures and accounts needing attention are shown in the danger colour.
bool isProblem(const QString &action);
// Who did it, in a row ("System", "Client", "You"), in the detail sheet, and for the accessible label.
QString rowWho(const QString &actor);
QString detailWho(const QString &actor);
QString accessibleWho(const QString &actor);
// The row's second line after the client dot: the local time, who, and the device unless the system
// did it.
QString rowMeta(const ActivityEntry &entry, const QDateTime &localTs);
QString accessibleLabel(const ActivityEntry &entry, const QDateTime &localTs);

// "Today", "Yesterday", or "Wednesday, March 4".
QString dayHeader(QDate day, QDate today);

// One field of a change: its name and the values before and after as shown.
struct ChangeBlock
{
    QString field;
    QString before;
    QString after;
};
enum class DiffShape
{
    None,    // no diff: nothing more is shown
    Fields,  // before and after are objects: one block per field
    Json,    // before or after is not an object: the whole diff as JSON under "Change"
    Details, // neither before nor after: the whole diff as JSON under "Details"
};
DiffShape diffShape(const std::optional<QJsonObject> &diff);
// The fields of `before` in their order, then those only `after` has.
QList<ChangeBlock> changeBlocks(const QJsonObject &diff);
// A value as a block shows it: "—" when absent or null, a text as it is, anything else as compact
// JSON, cut to 400 characters and "…".
QString valueText(const QJsonObject &side, const QString &field);
QString indentedJson(const QJsonObject &diff);

// The query of a page or of the live refresh; empty filters are left out.
ApiQuery pageQuery(const QString &clientId, const QString &action, const QString &actor, const QString &search,
                   int limit, std::optional<qint64> beforeId);
// Of a live refresh's answer, the entries newer than the first one loaded, in their order.
QList<ActivityEntry> newerThan(const QList<ActivityEntry> &fetched, qint64 firstLoadedId);

// The export sheet's choices. Sessions come only as CSV; the earlier format is kept for the work log.
struct ExportChoices
{
    QString kind = QStringLiteral("activity"); // or "sessions"
    int days = 30;
    QString format = QStringLiteral("pdf");

    QString effectiveFormat() const;
    QStringList formats() const;
};
// "tamvo-work-log-acme-foods-20260304.pdf"; "all" without a client.
QString exportFileName(const QString &kind, const QString &clientName, QDate today, const QString &format);
// `from` the given days of 24 hours before `now`, `to` now, both in UTC; the client when there is one.
ApiQuery exportQuery(const QDateTime &now, int days, const QString &clientId);

} // namespace activity
} // namespace corvanel

Q_DECLARE_METATYPE(corvanel::ActivityEntry)
