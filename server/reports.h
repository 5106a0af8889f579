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
// sessions as CSV, over a period of at most a year.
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

    Store &m_store;
    Tables &m_tables;
    Clock &m_clock;
};

} // namespace corvanel::server
