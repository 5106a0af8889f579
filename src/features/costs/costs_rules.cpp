/*
 * Turns the costs answer into plain records and does the month arithmetic, in which a date is
 * first brought back to the 1st of its month.
 */
#include "features/costs/costs_rules.h"

#include "core/format.h"

#include <QJsonArray>

using namespace Qt::StringLiterals;

namespace corvanel::costs {

Report Report::fromJson(const QJsonObject &json)
{
    // Missing fields and fields of another type read as empty text, 0 or an empty list, so a
    // partial answer still gives a report.
    Report r;
    r.totalUsd = json.value(u"total_usd"_s).toDouble();
    const QJsonArray clients = json.value(u"clients"_s).toArray();
    for (const QJsonValue &c : clients) {
        ClientSpend client{c[u"client_id"_s].toString(), c[u"name"_s].toString(), c[u"total_usd"_s].toDouble(), {}};
        const QJsonArray accounts = c[u"accounts"_s].toArray();
        // Request counts pass through double, which is exact for whole numbers up to 2^53.
        for (const QJsonValue &a : accounts)
            client.accounts.append(AccountSpend{a[u"handle"_s].toString(),
                                                qint64(a[u"requests"_s].toDouble()), a[u"total_usd"_s].toDouble()});
        r.clients.append(client);
    }
    return r;
}

QDate monthOf(QDate day)
{
    return QDate(day.year(), day.month(), 1);
}

QDate previousMonth(QDate month)
{
    return monthOf(month).addMonths(-1);
}

QDate nextMonth(QDate month)
{
    return monthOf(month).addMonths(1);
}

bool canGoForward(QDate shown, QDate today)
{
    // With 31 March as today, a shown 1 February gives true and any day of March gives false.
    return monthOf(shown) < monthOf(today);
}

QString monthKey(QDate month)
{
    return formatPattern(monthOf(month), DatePattern::IsoMonth);
}

QString exportFileName(const QString &clientName, QDate month, const QString &format)
{
    const QString subject = clientName.isEmpty() ? u"all"_s : clientName.toLower().replace(u' ', u'-');
    return u"tamvo-costs-%1-%2.%3"_s.arg(subject, monthKey(month), format);
}

} // namespace corvanel::costs
