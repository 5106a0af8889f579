#include "server/reports.h"

#include "core/clock.h"
#include "core/format.h"
#include "server/presence.h"
#include "server/router.h"
#include "server/store.h"
#include "server/tables.h"
#include "server/times.h"

#include <QBuffer>
#include <QFontMetricsF>
#include <QHash>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSqlQuery>

using namespace Qt::StringLiterals;

namespace corvanel::server {

namespace {

constexpr qint64 maxPeriodMs = 366LL * 24 * 3600 * 1000;
constexpr qint64 defaultPeriodMs = 30LL * 24 * 3600 * 1000;

QString csvCell(QString cell)
{
    static const QString formulaStarts = u"=+-@\t\r"_s;
    if (!cell.isEmpty() && formulaStarts.contains(cell.front()))
        cell.prepend(u'\'');
    if (cell.contains(u',') || cell.contains(u'"') || cell.contains(u'\n') || cell.contains(u'\r'))
        return u'"' + cell.replace(u"\""_s, u"\"\""_s) + u'"';
    return cell;
}

Reply download(const QByteArray &body, const QByteArray &type, const QString &fileName)
{
    Reply reply;
    reply.body = body;
    reply.contentType = type;
    reply.headers.append({"Content-Disposition", "attachment; filename=\"" + fileName.toUtf8() + '"'});
    return reply;
}

QString whoText(const QString &actor, const QString &name)
{
    if (actor == u"system"_s)
        return u"System"_s;
    if (actor == u"client_link"_s)
        return u"Client via approval link"_s;
    return name.isEmpty() ? actor : name;
}

} // namespace

QByteArray csvTable(const QList<QStringList> &rows)
{
    QString out;
    for (const QStringList &row : rows) {
        QStringList cells;
        for (const QString &cell : row)
            cells.append(csvCell(cell));
        out += cells.join(u',') + u"\r\n"_s;
    }
    return out.toUtf8();
}

void ReportsApi::registerRoutes(Router &router)
{
    using M = QHttpServerRequest::Method;
    router.add(M::Get, u"/api/reports/activity.csv"_s, Access::SignedIn, [this](Request &r) { return activityCsv(r); });
    router.add(M::Get, u"/api/reports/activity.pdf"_s, Access::SignedIn, [this](Request &r) { return activityPdf(r); });
    router.add(M::Get, u"/api/reports/sessions.csv"_s, Access::SignedIn, [this](Request &r) { return sessionsCsv(r); });
}

ReportsApi::Period ReportsApi::period(const Request &r)
{
    const auto instant = [&r](const QString &key, qint64 fallback) {
        const auto text = r.queryValue(key);
        if (!text)
            return fallback;
        const auto at = parseInstant(*text);
        if (!at)
            fail(400, u"invalid_field"_s, u"\"%1\" must be an ISO 8601 time."_s.arg(key));
        return *at;
    };
    const qint64 to = instant(u"to"_s, m_clock.now().toMSecsSinceEpoch());
    const qint64 from = instant(u"from"_s, to - defaultPeriodMs);
    if (to < from)
        fail(400, u"invalid_period"_s, u"The period ends before it starts."_s);
    if (to - from > maxPeriodMs)
        fail(400, u"period_too_long"_s, u"Choose a period of at most one year."_s);
    const auto scope = r.who().listScope(r.queryValue(u"client_id"_s).value_or(QString()));
    if (!scope)
        fail(404, u"not_found"_s, u"That client doesn't exist."_s);
    return Period{from, to, *scope};
}

QList<QStringList> ReportsApi::activityRows(const Period &p)
{
    QHash<QString, QString> clientNames;
    const auto clients = m_tables.clients(true);
    for (const Client &c : clients)
        clientNames.insert(c.id, c.name);

    // Archived entries belong to the work log too.
    QString sql = u"SELECT ts, client_id, actor, actor_name, source_device, source_platform, action, summary FROM "
                  "(SELECT * FROM activity_archive UNION ALL SELECT * FROM activity) WHERE ts >= ? AND ts <= ?"_s;
    QVariantList binds{p.from, p.to};
    if (!p.clientId.isEmpty()) {
        sql += u" AND client_id = ?"_s;
        binds << p.clientId;
    }
    QSqlQuery q = m_store.exec(sql + u" ORDER BY id"_s, binds);
    QList<QStringList> rows{{u"Time"_s, u"Client"_s, u"Who"_s, u"Device"_s, u"Platform"_s, u"Action"_s, u"Summary"_s}};
    while (q.next()) {
        rows.append({isoText(q.value(0).toLongLong()), clientNames.value(q.value(1).toString()),
                     whoText(q.value(2).toString(), q.value(3).toString()), q.value(4).toString(),
                     q.value(5).toString(), q.value(6).toString(), q.value(7).toString()});
    }
    return rows;
}

Reply ReportsApi::activityCsv(Request &r)
{
    return download(csvTable(activityRows(period(r))), "text/csv; charset=utf-8", u"work-log.csv"_s);
}

Reply ReportsApi::activityPdf(Request &r)
{
    const Period p = period(r);
    const QList<QStringList> rows = activityRows(p);
    QString workspace = m_store.scalar(u"SELECT value FROM workspace WHERE key = 'name'"_s).toString();
    if (workspace.isEmpty())
        workspace = u"My workspace"_s;
    QString zone = m_store.scalar(u"SELECT value FROM workspace WHERE key = 'timezone'"_s).toString();
    if (!isZoneName(zone))
        zone = u"UTC"_s;
    const auto client = p.clientId.isEmpty() ? std::nullopt : m_tables.client(p.clientId);
    const auto local = [&zone](qint64 ms, const QString &pattern) {
        return inZone(QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC), zone).toString(pattern);
    };

    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter pdf(&buffer);
    pdf.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(15, 15, 15, 15),
                                  QPageLayout::Millimeter));
    pdf.setResolution(72); // one unit a point
    pdf.setTitle(u"Work log"_s);
    pdf.setCreator(u"Corvanel"_s);

    QPainter painter(&pdf);
    const double width = pdf.width();
    QFont body(u"Sans Serif"_s);
    body.setPixelSize(9);
    QFont bold = body;
    bold.setBold(true);
    QFont title = body;
    title.setPixelSize(18);
    title.setBold(true);
    const double rowHeight = 14;
    const double headerHeight = 92;
    const double footerHeight = 20;
    const int perPage = std::max(1, int((pdf.height() - headerHeight - footerHeight) / rowHeight));
    const qsizetype entries = rows.size() - 1;
    const int pages = std::max<int>(1, int((entries + perPage - 1) / perPage));
    // Time, who, action, summary: the summary takes what the others leave.
    const QList<double> columns{0, 92, 200, 320};

    for (int pageIndex = 0; pageIndex < pages; ++pageIndex) {
        if (pageIndex > 0)
            pdf.newPage();
        double y = 0;
        painter.setPen(Qt::black);
        if (pageIndex == 0) {
            painter.setFont(title);
            painter.drawText(QRectF(0, y, width, 24), Qt::AlignLeft | Qt::AlignVCenter, u"Work log"_s);
            y += 28;
            painter.setFont(body);
            const QStringList lines{
                u"Workspace: "_s + workspace,
                u"Client: "_s + (client ? client->name : u"All clients"_s),
                u"Period: %1 to %2 (%3)"_s.arg(local(p.from, u"yyyy-MM-dd HH:mm"_s), local(p.to, u"yyyy-MM-dd HH:mm"_s), zone),
                u"%1 entries"_s.arg(entries)};
            for (const QString &line : lines) {
                painter.drawText(QRectF(0, y, width, 12), Qt::AlignLeft | Qt::AlignVCenter, line);
                y += 12;
            }
            y += 6;
        } else {
            y = headerHeight - rowHeight - 6;
        }
        painter.setFont(bold);
        const QStringList heads{u"Time"_s, u"Who"_s, u"Action"_s, u"Summary"_s};
        for (int c = 0; c < heads.size(); ++c)
            painter.drawText(QRectF(columns[c], y, 200, rowHeight), Qt::AlignLeft | Qt::AlignVCenter, heads[c]);
        y += rowHeight;
        painter.drawLine(QPointF(0, y), QPointF(width, y));
        y = std::max(y, headerHeight);

        painter.setFont(body);
        const QFontMetricsF metrics(body, &pdf);
        for (qsizetype i = 1 + qsizetype(pageIndex) * perPage; i <= entries && i <= qsizetype(pageIndex + 1) * perPage; ++i) {
            const QStringList &row = rows[i];
            const QStringList cells{local(parseInstant(row[0]).value_or(0), u"yyyy-MM-dd HH:mm"_s), row[2], row[5], row[6]};
            for (int c = 0; c < cells.size(); ++c) {
                const double right = c + 1 < columns.size() ? columns[c + 1] - 6 : width;
                const QRectF cell(columns[c], y, right - columns[c], rowHeight);
                painter.drawText(cell, Qt::AlignLeft | Qt::AlignVCenter, metrics.elidedText(cells[c], Qt::ElideRight, cell.width()));
            }
            y += rowHeight;
        }
        painter.setPen(Qt::darkGray);
        painter.drawText(QRectF(0, pdf.height() - footerHeight, width, footerHeight), Qt::AlignRight | Qt::AlignVCenter,
                         u"Page %1 of %2"_s.arg(pageIndex + 1).arg(pages));
    }
    painter.end();
    return download(buffer.data(), "application/pdf", u"work-log.pdf"_s);
}

Reply ReportsApi::sessionsCsv(Request &r)
{
    const Period p = period(r);
    // The owner sees the whole team's sessions; anyone else only their own.
    QSqlQuery users = m_store.exec(
        r.who().role == u"owner"_s ? u"SELECT id, name, email FROM users ORDER BY name"_s
                                   : u"SELECT id, name, email FROM users WHERE id = ?"_s,
        r.who().role == u"owner"_s ? QVariantList() : QVariantList{r.who().userId});
    QList<QStringList> rows{{u"Person"_s, u"Device"_s, u"Platform"_s, u"Start"_s, u"End"_s, u"Active seconds"_s}};
    QList<std::pair<QString, QString>> people;
    while (users.next())
        people.append({users.value(0).toString(),
                       users.value(1).toString().isEmpty() ? users.value(2).toString() : users.value(1).toString()});
    const qint64 now = m_clock.now().toMSecsSinceEpoch();
    for (const auto &[id, name] : std::as_const(people)) {
        const QList<PresenceSession> sessions = presenceSessions(m_store, id, p.from, p.to, now);
        for (const PresenceSession &s : sessions)
            rows.append({name, s.device, s.platform, isoText(s.start), s.end ? isoText(*s.end) : QString(),
                         QString::number(s.activeMs() / 1000)});
    }
    return download(csvTable(rows), "text/csv; charset=utf-8", u"sessions.csv"_s);
}

} // namespace corvanel::server
