/*
 * Answers report requests in three steps: the query becomes checked bounds, the bounds become rows
 * of text, and the rows become a CSV or PDF download. period() serves the work log and the
 * sessions, month() the costs, and both refuse bad input before report data is read. The two
 * formats of the work log share activityRows(), the two cost downloads share costRows(), and the
 * PDF handlers pick cells from them by position. The JSON cost report groups the account lines
 * itself.
 */
#include "server/reports.h"

#include "core/clock.h"
#include "core/format.h"
#include "server/presence.h"
#include "server/router.h"
#include "server/store.h"
#include "server/tables.h"
#include "server/times.h"
#include "server/workspace.h"
#include "server/costs.h"

#include <QBuffer>
#include <QFontMetricsF>
#include <QHash>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QJsonArray>
#include <QLocale>
#include <QRegularExpression>
#include <QSqlQuery>

using namespace Qt::StringLiterals;

namespace corvanel::server {

namespace {

// 366 days let a whole leap year through. The LL suffix is needed because the product,
// 31,622,400,000, doesn't fit a 32-bit int.
constexpr qint64 maxPeriodMs = 366LL * 24 * 3600 * 1000;
constexpr qint64 defaultPeriodMs = 30LL * 24 * 3600 * 1000;

// The apostrophe goes on before the quoting test, so it ends up inside the quotes: =A1,B1 becomes
// "'=A1,B1". A number with a leading minus gets one too, while an empty cell stays empty.
QString csvCell(QString cell)
{
    static const QString formulaStarts = u"=+-@\t\r"_s;
    if (!cell.isEmpty() && formulaStarts.contains(cell.front()))
        cell.prepend(u'\'');
    if (cell.contains(u',') || cell.contains(u'"') || cell.contains(u'\n') || cell.contains(u'\r'))
        return u'"' + cell.replace(u"\""_s, u"\"\""_s) + u'"';
    return cell;
}

// The file name goes into the quoted header value as it is, so it must hold no quote or line
// break. The names used here are fixed or built from a month key of digits and a dash.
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

// The handlers capture this, so the object has to outlive the router's use of them. Router::add()
// raises the cost routes to Staff; the other three stay open to client logins, whose view the
// handlers narrow.
void ReportsApi::registerRoutes(Router &router)
{
    using M = QHttpServerRequest::Method;
    router.add(M::Get, u"/api/reports/activity.csv"_s, Access::SignedIn, [this](Request &r) { return activityCsv(r); });
    router.add(M::Get, u"/api/reports/activity.pdf"_s, Access::SignedIn, [this](Request &r) { return activityPdf(r); });
    router.add(M::Get, u"/api/reports/sessions.csv"_s, Access::SignedIn, [this](Request &r) { return sessionsCsv(r); });
    // Staff only, as the whole /api/reports/costs family is (router.cpp).
    router.add(M::Get, u"/api/reports/costs"_s, Access::SignedIn, [this](Request &r) { return costs(r); });
    router.add(M::Get, u"/api/reports/costs.csv"_s, Access::SignedIn, [this](Request &r) { return costsCsv(r); });
    router.add(M::Get, u"/api/reports/costs.pdf"_s, Access::SignedIn, [this](Request &r) { return costsPdf(r); });
}

// The end is settled first because the default start counts back from it: with just
// to=2026-03-31T00:00:00Z given, the start is 2026-03-01T00:00:00Z. The checks rely on fail() not
// returning, since the lines after them use the value just tested.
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

// Client names are loaded once into a hash, so the rows need no table lookup of their own. An
// entry whose client isn't in it gets an empty Client cell.
QList<QStringList> ReportsApi::activityRows(const Period &p)
{
    QHash<QString, QString> clientNames;
    const auto clients = m_tables.clients(true);
    for (const Client &c : clients)
        clientNames.insert(c.id, c.name);

    // Archived entries belong to the work log too.
    QString sql = u"SELECT ts, client_id, actor, actor_name, source_device, source_platform, action, summary FROM "
                  "(SELECT * FROM activity_archive UNION ALL SELECT * FROM activity) WHERE ts >= ? AND ts <= ?"_s;
    // Values are bound by position, so the client's id has to follow the two times just as its
    // condition follows theirs. Both ends of the period are included.
    QVariantList binds{p.from, p.to};
    if (!p.clientId.isEmpty()) {
        sql += u" AND client_id = ?"_s;
        binds << p.clientId;
    }
    // UNION ALL pairs the columns of the two tables by position, so SELECT * needs them in the
    // same order in both. Sorting the joined result by id puts archived and current entries into
    // one sequence.
    QSqlQuery q = m_store.exec(sql + u" ORDER BY id"_s, binds);
    // activityPdf() picks cells 0, 2, 5 and 6 from these rows by number, so a column added or
    // moved here changes what it prints.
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

namespace {

// A titled table on A4 pages: the lines under the title on the first page, the column heads on every
// page, each cell cut to one line, and "Page N of M" at the foot.
struct PdfTable
{
    QString title;
    QStringList lines;
    // Has to hold at least as many edges as there are heads, since the heads are placed by index
    // without a check. Row cells beyond the last edge are left out.
    QList<double> columns; // each column's left edge, in points; the last takes what is left
    QStringList heads;
    QList<QStringList> rows;
};

// The page count is worked out before drawing starts, because the foot of page one already names
// it. Room for the title block is set aside on later pages too, so one perPage value holds for the
// whole table.
QByteArray tablePdf(const PdfTable &t)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter pdf(&buffer);
    pdf.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(15, 15, 15, 15),
                                  QPageLayout::Millimeter));
    pdf.setResolution(72); // one unit a point
    pdf.setTitle(t.title);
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
    // 48 is the title's 28, a gap of 6 and the head row's 14; each line adds 12. Four lines make
    // 96, which is where the drawing of the first page arrives.
    const double headerHeight = 48 + 12 * double(t.lines.size());
    const double footerHeight = 20;
    // A4 less its margins is about 757 points high, so with four lines (757 - 96 - 20) / 14 gives
    // 45 rows. The floor of 1 keeps the page count from dividing by zero when the lines fill the
    // page.
    const int perPage = std::max(1, int((pdf.height() - headerHeight - footerHeight) / rowHeight));
    const qsizetype entries = t.rows.size();
    // Rounds up: at 45 rows a page, 90 entries take 2 pages and 91 take 3. No entries still give
    // one page with its heads.
    const int pages = std::max<int>(1, int((entries + perPage - 1) / perPage));

    for (int pageIndex = 0; pageIndex < pages; ++pageIndex) {
        if (pageIndex > 0)
            pdf.newPage();
        double y = 0;
        painter.setPen(Qt::black);
        if (pageIndex == 0) {
            painter.setFont(title);
            painter.drawText(QRectF(0, y, width, 24), Qt::AlignLeft | Qt::AlignVCenter, t.title);
            y += 28;
            painter.setFont(body);
            for (const QString &line : t.lines) {
                painter.drawText(QRectF(0, y, width, 12), Qt::AlignLeft | Qt::AlignVCenter, line);
                y += 12;
            }
            y += 6;
        } else {
            // Puts the head row just above the table: with a header of 96 it starts at 76, its
            // rule falls at 90, and the rows begin at 96 as on page one.
            y = headerHeight - rowHeight - 6;
        }
        painter.setFont(bold);
        for (int c = 0; c < t.heads.size(); ++c)
            painter.drawText(QRectF(t.columns[c], y, 200, rowHeight), Qt::AlignLeft | Qt::AlignVCenter, t.heads[c]);
        y += rowHeight;
        painter.drawLine(QPointF(0, y), QPointF(width, y));
        y = std::max(y, headerHeight);

        painter.setFont(body);
        // Measured against the PDF device, so the cut made by elidedText() fits the width the text
        // is drawn at.
        const QFontMetricsF metrics(body, &pdf);
        for (qsizetype i = qsizetype(pageIndex) * perPage; i < entries && i < qsizetype(pageIndex + 1) * perPage; ++i) {
            const QStringList &cells = t.rows[i];
            for (int c = 0; c < cells.size() && c < t.columns.size(); ++c) {
                // Leaves 6 points free before the next column, so a cut cell doesn't touch its
                // neighbour: edges 0 and 92 give a cell 86 wide.
                const double right = c + 1 < t.columns.size() ? t.columns[c + 1] - 6 : width;
                const QRectF cell(t.columns[c], y, right - t.columns[c], rowHeight);
                painter.drawText(cell, Qt::AlignLeft | Qt::AlignVCenter, metrics.elidedText(cells[c], Qt::ElideRight, cell.width()));
            }
            y += rowHeight;
        }
        painter.setPen(Qt::darkGray);
        painter.drawText(QRectF(0, pdf.height() - footerHeight, width, footerHeight), Qt::AlignRight | Qt::AlignVCenter,
                         u"Page %1 of %2"_s.arg(pageIndex + 1).arg(pages));
    }
    // Ending the painter writes the rest of the document, so the buffer holds a complete PDF only
    // after it.
    painter.end();
    return buffer.data();
}

} // namespace

Reply ReportsApi::activityPdf(Request &r)
{
    const Period p = period(r);
    const QList<QStringList> rows = activityRows(p);
    const QString zone = workspaceZone(m_store);
    const auto client = p.clientId.isEmpty() ? std::nullopt : m_tables.client(p.clientId);
    const auto local = [&zone](qint64 ms, const QString &pattern) {
        return inZone(QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC), zone).toString(pattern);
    };
    PdfTable table{u"Work log"_s,
                   {u"Workspace: "_s + workspaceName(m_store),
                    u"Client: "_s + (client ? client->name : u"All clients"_s),
                    u"Period: %1 to %2 (%3)"_s.arg(local(p.from, u"yyyy-MM-dd HH:mm"_s), local(p.to, u"yyyy-MM-dd HH:mm"_s), zone),
                    u"%1 entries"_s.arg(rows.size() - 1)},
                   // Time, who, action, summary: the summary takes what the others leave.
                   {0, 92, 200, 320},
                   {u"Time"_s, u"Who"_s, u"Action"_s, u"Summary"_s},
                   {}};
    // Starts at 1 to pass over the header row, which the entry count leaves out too. The times
    // come back from UTC text and are shown in the workspace's zone.
    for (qsizetype i = 1; i < rows.size(); ++i) {
        const QStringList &row = rows[i];
        table.rows.append({local(parseInstant(row[0]).value_or(0), u"yyyy-MM-dd HH:mm"_s), row[2], row[5], row[6]});
    }
    return download(tablePdf(table), "application/pdf", u"work-log.pdf"_s);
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
        // A session without an end gets an empty End cell. The division drops part seconds: 59,999
        // ms is written as 59.
        for (const PresenceSession &s : sessions)
            rows.append({name, s.device, s.platform, isoText(s.start), s.end ? isoText(*s.end) : QString(),
                         QString::number(s.activeMs() / 1000)});
    }
    return download(csvTable(rows), "text/csv; charset=utf-8", u"sessions.csv"_s);
}

ReportsApi::Month ReportsApi::month(const Request &r)
{
    const QString zone = workspaceZone(m_store);
    Month m;
    m.zone = zone;
    static const QRegularExpression pattern(u"^\\d{4}-\\d{2}$"_s);
    const auto text = r.queryValue(u"month"_s);
    // Today is taken in the workspace's zone: at 02:00 UTC on April 1 a workspace in New York
    // still gets March by default.
    const QDate today = dateInZone(m_clock.now().toMSecsSinceEpoch(), zone);
    const QDate first = text ? QDate::fromString(*text + u"-01"_s, u"yyyy-MM-dd"_s) : QDate(today.year(), today.month(), 1);
    // The pattern settles the form and the date its sense: "2026-13" fits the digits but gives no
    // valid date.
    if ((text && !pattern.match(*text).hasMatch()) || !first.isValid())
        fail(400, u"invalid_query"_s, u"\"month\" must be a month like 2026-03."_s);
    const QDate next = first.addMonths(1);
    // The month's bounds are midnights in the workspace's zone, as the people billing read them.
    m.key = first.toString(u"yyyy-MM"_s);
    m.from = fromZone(zone, first.year(), first.month(), 1, 0, 0).toMSecsSinceEpoch();
    // Built from the calendar, not by adding days, because a clock change alters the length: March
    // 2026 in New York has 743 hours, not 744.
    m.to = fromZone(zone, next.year(), next.month(), 1, 0, 0).toMSecsSinceEpoch();
    m.title = QLocale(QLocale::English, QLocale::UnitedStates).toString(first, u"MMMM yyyy"_s);
    const QString client = r.queryValue(u"client_id"_s).value_or(QString());
    if (!client.isEmpty()) {
        const auto found = m_tables.client(client);
        if (!found)
            fail(404, u"not_found"_s, u"That client doesn't exist."_s);
        m.clientId = found->id;
        m.clientName = found->name;
    }
    return m;
}

namespace {

QString amountText(qint64 thousandths)
{
    return QString::number(usdOf(thousandths), 'f', 3);
}

} // namespace

// Folds the account lines into one object per client by watching for a change of client id, so it
// relies on accountCosts() returning a client's lines next to each other. Sums stay in whole
// thousandths and become dollars at the end, which keeps rounding errors from adding up.
Reply ReportsApi::costs(Request &r)
{
    const Month m = month(r);
    const QList<AccountCost> lines = accountCosts(m_store, m.from, m.to, m.clientId);
    QJsonArray clients;
    QJsonObject client;
    QJsonArray accounts;
    qint64 clientTotal = 0, clientRequests = 0, total = 0;
    // Does nothing before the first client is open. For lines of clients A, A, B it stores A with
    // two accounts when B arrives, and the call after the loop stores B.
    const auto closeClient = [&] {
        if (client.isEmpty())
            return;
        client.insert(u"requests"_s, clientRequests);
        client.insert(u"total_usd"_s, usdOf(clientTotal));
        client.insert(u"accounts"_s, accounts);
        clients.append(client);
    };
    for (const AccountCost &a : lines) {
        if (client.value(u"client_id"_s).toString() != a.clientId) {
            closeClient();
            client = QJsonObject{{u"client_id"_s, a.clientId}, {u"name"_s, a.clientName}};
            accounts = QJsonArray();
            clientTotal = clientRequests = 0;
        }
        accounts.append(QJsonObject{{u"account_id"_s, a.accountId},
                                    {u"handle"_s, a.handle},
                                    {u"requests"_s, a.requests},
                                    {u"total_usd"_s, usdOf(a.thousandths)}});
        clientTotal += a.thousandths;
        clientRequests += a.requests;
        total += a.thousandths;
    }
    closeClient();
    return Reply::json(QJsonObject{{u"month"_s, m.key},
                                   {u"timezone"_s, m.zone},
                                   {u"total_usd"_s, usdOf(total)},
                                   {u"clients"_s, clients}});
}

// Gives no header row, as the two callers head their tables differently. The total comes last even
// when there are no costs, so the list is never empty and costsPdf() can take its last row
// unchecked.
QList<QStringList> ReportsApi::costRows(const Month &m)
{
    const QList<AccountCost> lines = accountCosts(m_store, m.from, m.to, m.clientId);
    QList<QStringList> rows;
    qint64 requests = 0, total = 0;
    for (const AccountCost &a : lines) {
        // The bare handle: a cell starting with "@" would be kept from running as a formula with a "'".
        rows.append({a.clientName, a.handle, QString::number(a.requests), amountText(a.thousandths)});
        requests += a.requests;
        total += a.thousandths;
    }
    rows.append({m.clientId.isEmpty() ? u"All clients"_s : m.clientName, u"Total"_s, QString::number(requests),
                 amountText(total)});
    return rows;
}

QString ReportsApi::costFileName(const Month &m, const QString &extension)
{
    return u"costs-%1.%2"_s.arg(m.key, extension);
}

Reply ReportsApi::costsCsv(Request &r)
{
    const Month m = month(r);
    QList<QStringList> rows{{u"Month"_s, u"Client"_s, u"Account"_s, u"Requests"_s, u"Amount (USD)"_s}};
    const QList<QStringList> body = costRows(m);
    for (const QStringList &row : body)
        rows.append(QStringList{m.key} + row);
    return download(csvTable(rows), "text/csv; charset=utf-8", costFileName(m, u"csv"_s));
}

Reply ReportsApi::costsPdf(Request &r)
{
    const Month m = month(r);
    QList<QStringList> rows = costRows(m);
    // The last row is the total, so its "Total" gets no "@", while the dollar sign goes on that
    // row too and from there into the summary line.
    for (qsizetype i = 0; i < rows.size(); ++i) {
        if (i + 1 < rows.size())
            rows[i][1] = u"@"_s + rows[i][1];
        rows[i][3] = u"$"_s + rows[i][3];
    }
    const QStringList &totals = rows.last();
    const PdfTable table{u"X costs"_s,
                         {u"Workspace: "_s + workspaceName(m_store),
                          u"Client: "_s + (m.clientId.isEmpty() ? u"All clients"_s : m.clientName),
                          u"Month: %1 (%2)"_s.arg(m.title, m.zone),
                          u"%1 paid X requests, %2 in all (estimated from X's pay-per-use prices)"_s.arg(totals[2], totals[3])},
                         {0, 180, 330, 420},
                         {u"Client"_s, u"Account"_s, u"Requests"_s, u"Amount"_s},
                         rows};
    return download(tablePdf(table), "application/pdf", costFileName(m, u"pdf"_s));
}

} // namespace corvanel::server
