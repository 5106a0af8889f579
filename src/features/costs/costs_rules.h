#pragma once

#include <QDate>
#include <QJsonObject>
#include <QList>
#include <QString>

namespace corvanel::costs {

// One month's X spend as the server estimates it: the total, and per client its accounts.
struct AccountSpend
{
    QString handle;
    qint64 requests = 0;
    double usd = 0;
};

struct ClientSpend
{
    QString clientId;
    QString name;
    double usd = 0;
    QList<AccountSpend> accounts;
};

struct Report
{
    double totalUsd = 0; // 0 when the answer has none
    QList<ClientSpend> clients; // in the answer's order; empty when it has none

    static Report fromJson(const QJsonObject &json);
};

// Months are held as their first day. Paging crosses year ends: January goes back to December of
// the year before, December on to January of the next.
QDate monthOf(QDate day);
QDate previousMonth(QDate month);
QDate nextMonth(QDate month);
// "Next month" leads only up to the current month.
bool canGoForward(QDate shown, QDate today);
// "2026-03", the report's key.
QString monthKey(QDate month);

// "tamvo-costs-acme-foods-2026-03.pdf": the client's name in lower case with spaces as "-", or
// "all" for every client (an empty name).
QString exportFileName(const QString &clientName, QDate month, const QString &format);

} // namespace corvanel::costs
