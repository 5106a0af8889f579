#pragma once

#include "server/http.h"

#include <QByteArray>
#include <QList>
#include <QStringList>

namespace corvanel {
class Clock;
}

namespace corvanel::server {

class Router;
class Store;
class Tables;

// CSV as spreadsheets read it: a header row first, lines ended by CR LF, a cell quoted (its quotes
// doubled) when it holds a comma, a quote or a line break. A cell that a spreadsheet would run as a
// formula (starting with "=", "+", "-", "@", a tab or a carriage return) is written with a leading
// apostrophe, so opening a report never runs what someone typed into a caption or a name.
QByteArray csvTable(const QList<QStringList> &rows);

// The reports: the work log (the activity entries) as CSV or as a paged PDF, and the presence
// sessions as CSV, over a period of at most a year; the month's X costs per client and account.
class ReportsApi
{
public:
    ReportsApi(Store &store, Tables &tables, Clock &clock) : m_store(store), m_tables(tables), m_clock(clock) {}

    void registerRoutes(Router &router);

private:
    struct Period
    {
        qint64 from;
        qint64 to;
        QString clientId; // empty: every client the caller may see
    };
    Period period(const Request &r);
    // The work log's rows, the header first, times as ISO 8601 UTC.
    QList<QStringList> activityRows(const Period &p);

    Reply activityCsv(Request &r);
    Reply activityPdf(Request &r);
    Reply sessionsCsv(Request &r);

    // A calendar month of the X costs report, bounded by midnights in the workspace's zone, and the
    // client asked for (none: every client).
    struct Month
    {
        QString key; // "yyyy-MM"
        qint64 from = 0;
        qint64 to = 0; // the next month's start
        QString zone;
        QString title; // "March 2026"
        QString clientId;
        QString clientName;
    };
    Month month(const Request &r);
    // Client, handle, requests, amount per account, then the total; amounts in dollars, 3 decimals.
    QList<QStringList> costRows(const Month &m);
    static QString costFileName(const Month &m, const QString &extension);
    Reply costs(Request &r);
    Reply costsCsv(Request &r);
    Reply costsPdf(Request &r);

    Store &m_store;
    Tables &m_tables;
    Clock &m_clock;
};

} // namespace corvanel::server
