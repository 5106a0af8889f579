/*
 * Feeds the activity log to a view, page by page, with filters, a delayed search and live
 * additions on top. fetchPage() answers the base list's requests for pages, going back by entry
 * id, while an "activity.new" event makes readTop() fetch the newest entries and prepend those the
 * list lacks. Both build their query from the same client, filter and search fields. Day groups
 * are not stored: data() works them out by comparing neighbouring rows, which relies on entries of
 * one day standing together.
 */
#include "features/activity/activity_log_model.h"

#include "core/clock.h"
#include "core/format.h"
#include "data/api/api_client.h"
#include "data/api/live_events.h"
#include "state/app_state.h"

#include <QJsonArray>

using namespace Qt::StringLiterals;

namespace corvanel {

namespace {

QVariantList optionsOf(const QList<activity::FilterOption> &options)
{
    QVariantList out;
    for (const activity::FilterOption &o : options)
        out.append(QVariantMap{{u"value"_s, o.value}, {u"label"_s, o.label}});
    return out;
}

// Entries that can't be read are skipped, so one bad record doesn't cost the whole page; an answer
// without "items" gives an empty list.
QList<ActivityEntry> entriesOf(const QJsonValue &answer)
{
    QList<ActivityEntry> entries;
    const QJsonArray items = answer[u"items"_s].toArray();
    for (const QJsonValue &v : items) {
        if (auto e = ActivityEntry::fromJson(v.toObject()))
            entries.append(*e);
    }
    return entries;
}

} // namespace

ActivityLogModel::ActivityLogModel(QObject *parent)
    : ActivityLogModel(AppState::current().api(), &AppState::current().live(), AppState::current().clock(), parent)
{}

ActivityLogModel::ActivityLogModel(ApiClient &api, LiveEvents *live, Clock &clock, QObject *parent)
    : ServerList(parent), m_api(api), m_clock(clock)
{
    // Each keystroke restarts this timer, so a burst of typing leads to one reload, once the
    // typing pauses.
    m_searchDelay.setSingleShot(true);
    m_searchDelay.setInterval(searchDelayMs);
    connect(&m_searchDelay, &QTimer::timeout, this, [this] {
        m_search = m_typed.trimmed();
        reload();
    });
    if (live) {
        connect(live, &LiveEvents::received, this, [this](const LiveEvent &event) {
            if (event.type == u"activity.new"_s)
                refreshTop();
        });
    }
}

void ActivityLogModel::setClientId(const QString &id)
{
    // Setting the same client again must not throw away the rows already loaded.
    if (id == m_clientId)
        return;
    m_clientId = id;
    Q_EMIT clientIdChanged();
    reload();
}

// Records the choice without reloading, unlike setClientId(); clearActionFilter() shows the two
// steps together.
void ActivityLogModel::setActionFilter(const QString &value)
{
    if (value == m_action)
        return;
    m_action = value;
    Q_EMIT filtersChanged();
}

void ActivityLogModel::setActorFilter(const QString &value)
{
    if (value == m_actor)
        return;
    m_actor = value;
    Q_EMIT filtersChanged();
}

QString ActivityLogModel::actionChip() const
{
    return activity::chipOf(activity::actionFilters(), m_action);
}

QString ActivityLogModel::actorChip() const
{
    return activity::chipOf(activity::actorFilters(), m_actor);
}

QVariantList ActivityLogModel::actionOptions()
{
    return optionsOf(activity::actionFilters());
}

QVariantList ActivityLogModel::actorOptions()
{
    return optionsOf(activity::actorFilters());
}

void ActivityLogModel::setSearch(const QString &text)
{
    // Kept apart from m_search, so pages fetched before the delay ends still use the search that
    // the loaded rows came from.
    m_typed = text;
    m_searchDelay.start();
}

void ActivityLogModel::clearActionFilter()
{
    setActionFilter(u"all"_s);
    reload();
}

void ActivityLogModel::clearActorFilter()
{
    setActorFilter(u"any"_s);
    reload();
}

QCoro::Task<ActivityLogModel::Page> ActivityLogModel::fetchPage(QString cursor)
{
    // An empty cursor asks for the first page, with no upper id.
    std::optional<qint64> before;
    if (cursor.isEmpty())
        m_topCalls.drop(); // a reload replaces what a live refresh would top up
    else
        before = cursor.toLongLong();
    const QJsonValue answer = co_await m_api.get(
        u"/api/activity"_s, activity::pageQuery(m_clientId, m_action, m_actor, m_search, pageSize, before));
    // The cursor is the server's number as text: 4210 becomes "4210" and is sent back as the id to
    // read before. A missing or null value leaves it empty.
    const QJsonValue next = answer[u"next_before_id"_s];
    co_return Page{entriesOf(answer), next.isDouble() ? QString::number(next.toInteger()) : QString()};
}

void ActivityLogModel::refreshTop()
{
    // Without a first row there is no id to compare new entries with, so the whole list is loaded
    // instead.
    if (rows().isEmpty()) {
        reload();
        return;
    }
    // The query and the first id are taken now, so the answer can be checked against the list it
    // was asked for.
    runDetached(readTop(activity::pageQuery(m_clientId, m_action, m_actor, m_search, refreshSize, std::nullopt),
                        rows().first().id, m_topCalls.start(this)));
}

QCoro::Task<> ActivityLogModel::readTop(ApiQuery query, qint64 firstId, LatestCall::Ticket ticket)
{
    QList<ActivityEntry> newer;
    try {
        newer = activity::newerThan(entriesOf(co_await m_api.get(u"/api/activity"_s, query)), firstId);
    } catch (const ApiException &) {
        co_return; // the next announcement tries again
    }
    // The list may have changed during the wait. If row 120 was first when asked and another
    // refresh has since put 123 on top, this answer is dropped, as prepending it could show
    // entries twice.
    if (!ticket || newer.isEmpty() || rows().isEmpty() || rows().first().id != firstId)
        co_return;
    prepend(newer);
}

// Day groups and shown times both go through here, so they agree: 23:30 UTC is 01:30 at UTC+2, and
// the entry falls under the next day.
QDateTime ActivityLogModel::local(const QDateTime &ts) const
{
    return ts.toLocalTime();
}

QDate ActivityLogModel::dayOf(int row) const
{
    return local(rows().at(row).ts).date();
}

QVariant ActivityLogModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const int row = index.row();
    const ActivityEntry &e = rows().at(row);
    switch (role) {
    case EntryIdRole: return e.id;
    case SummaryRole: return e.summary;
    case ClientIdRole: return e.clientId;
    case ActorRole: return e.actor;
    case IconRole: return activity::iconFor(e.action);
    case ProblemRole: return activity::isProblem(e.action);
    case SystemRole: return e.actor == u"system"_s;
    case MetaRole: return activity::rowMeta(e, local(e.ts));
    case AccessibleLabelRole: return activity::accessibleLabel(e, local(e.ts));
    // Today is read from the clock at each request, so the header follows the current date when
    // the view asks again.
    case DayRole: return activity::dayHeader(dayOf(row), m_clock.now().toLocalTime().date());
    // The row 0 test comes first and keeps dayOf() from reading before the list; the last row is
    // guarded the same way below.
    case FirstOfDayRole: return row == 0 || dayOf(row - 1) != dayOf(row);
    case LastOfDayRole: return row + 1 == count() || dayOf(row + 1) != dayOf(row);
    case IndexInDayRole: {
        // Walks back to the first row of the same day. With days 5, 5, 4, 4, 4, row 4 stops at row
        // 2 and gives 2. The cost grows with the row's place in its day.
        int i = row;
        while (i > 0 && dayOf(i - 1) == dayOf(row))
            --i;
        return row - i;
    }
    default: return {};
    }
}

QHash<int, QByteArray> ActivityLogModel::roleNames() const
{
    return {{EntryIdRole, "entryId"},
            {SummaryRole, "summary"},
            {ClientIdRole, "clientId"},
            {ActorRole, "actor"},
            {IconRole, "icon"},
            {ProblemRole, "problem"},
            {SystemRole, "system"},
            {MetaRole, "meta"},
            {AccessibleLabelRole, "accessibleLabel"},
            {DayRole, "day"},
            {FirstOfDayRole, "firstOfDay"},
            {LastOfDayRole, "lastOfDay"},
            {IndexInDayRole, "indexInDay"}};
}

QVariantMap ActivityLogModel::detail(int row) const
{
    if (row < 0 || row >= count())
        return {};
    const ActivityEntry &e = rows().at(row);
    const QDateTime at = local(e.ts);
    // Without a device name the platform is left out too, so the field is empty rather than a
    // platform alone.
    QVariantMap out{
        {u"summary"_s, e.summary},
        {u"when"_s, formatPattern(at, DatePattern::MonthDayYear) + u' ' + formatPattern(at, DatePattern::TimeWithSeconds)},
        {u"who"_s, activity::detailWho(e.actor)},
        {u"device"_s, e.sourceDevice.isEmpty() ? QString() : e.sourceDevice + u' ' + e.sourcePlatform},
        {u"clientId"_s, e.clientId},
        {u"type"_s, e.action},
    };
    // The shape tells the reader which key to expect: "blocks" for Fields, neither for None,
    // "json" for the others. The diff is dereferenced only when the shape isn't None, so
    // diffShape() must answer None for an absent diff.
    const activity::DiffShape shape = activity::diffShape(e.diff);
    out.insert(u"shape"_s, int(shape));
    if (shape == activity::DiffShape::Fields) {
        QVariantList blocks;
        const QList<activity::ChangeBlock> list = activity::changeBlocks(*e.diff);
        for (const activity::ChangeBlock &b : list)
            blocks.append(QVariantMap{{u"field"_s, b.field}, {u"before"_s, b.before}, {u"after"_s, b.after}});
        out.insert(u"blocks"_s, blocks);
    } else if (shape != activity::DiffShape::None) {
        out.insert(u"json"_s, activity::indentedJson(*e.diff));
    }
    return out;
}

} // namespace corvanel
