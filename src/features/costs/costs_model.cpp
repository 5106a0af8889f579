/*
 * Shows one month's costs at a time and keeps reports and error messages in two tables under the
 * month's key. Construction and paging both go through show, which sets the month and then uses
 * the kept report or starts a detached read. read files its outcome in one of the tables and
 * signals, and the getters look the shown month up there. Loading is therefore not a flag but the
 * state in which neither table has an entry.
 */
#include "features/costs/costs_model.h"

#include "core/clock.h"
#include "core/debug_console.h"
#include "core/format.h"
#include "data/api/api_client.h"
#include "state/app_state.h"


#include <algorithm>

using namespace Qt::StringLiterals;

namespace corvanel {

CostsModel::CostsModel(QObject *parent) : CostsModel(AppState::current().api(), AppState::current().clock(), parent)
{}

CostsModel::CostsModel(ApiClient &api, Clock &clock, QObject *parent) : QObject(parent), m_api(api), m_clock(clock), m_download(api)
{
    show(costs::monthOf(m_clock.now().toLocalTime().date()));
}

QString CostsModel::monthTitle() const
{
    return formatPattern(m_month, DatePattern::MonthYear);
}

bool CostsModel::canGoForward() const
{
    return costs::canGoForward(m_month, m_clock.now().toLocalTime().date());
}

bool CostsModel::loading() const
{
    const QString key = costs::monthKey(m_month);
    return !m_reports.contains(key) && !m_errors.contains(key);
}

QString CostsModel::total() const
{
    // A month without a report yields a default one, so this formats 0 while loading or after a
    // failure.
    return formatUsd(m_reports.value(costs::monthKey(m_month)).totalUsd);
}

QVariantList CostsModel::clients() const
{
    const costs::Report report = m_reports.value(costs::monthKey(m_month));
    // Shares are measured against the largest client, not the total: spends of 40 and 10 give 1.0
    // and 0.25. It stays 0 when nobody spent anything, and the share is then 0 without a division.
    double largest = 0;
    for (const costs::ClientSpend &c : report.clients)
        largest = std::max(largest, c.usd);
    QVariantList out;
    for (const costs::ClientSpend &c : report.clients) {
        QVariantList accounts;
        for (const costs::AccountSpend &a : c.accounts)
            accounts.append(QVariantMap{{u"title"_s, u"@"_s + a.handle},
                                        {u"subtitle"_s, u"%1 requests"_s.arg(a.requests)},
                                        {u"amount"_s, formatUsd(a.usd)}});
        out.append(QVariantMap{{u"id"_s, c.clientId},
                               {u"name"_s, c.name},
                               {u"total"_s, formatUsd(c.usd)},
                               {u"share"_s, largest > 0 ? c.usd / largest : 0.0},
                               {u"accounts"_s, accounts}});
    }
    return out;
}

void CostsModel::showPreviousMonth()
{
    show(costs::previousMonth(m_month));
}

void CostsModel::showNextMonth()
{
    if (canGoForward())
        show(costs::nextMonth(m_month));
}

void CostsModel::show(QDate month)
{
    m_month = month;
    Q_EMIT monthChanged();
    const QString key = costs::monthKey(month);
    // A month read once is kept while the page lives; one that failed is asked again.
    if (m_reports.contains(key)) {
        m_reads.drop();
    } else {
        // Clearing the old error puts the month back into the loading state until the new read
        // ends.
        m_errors.remove(key);
        runDetached(read(key, m_reads.start(this)));
    }
    // Needed on both paths: the getters now answer for another month even when nothing is fetched.
    Q_EMIT reportChanged();
}

// The key and ticket are taken by value because show returns while the read is still suspended.
QCoro::Task<> CostsModel::read(QString key, LatestCall::Ticket ticket)
{
    ApiQuery query;
    query.insert(u"month"_s, key);
    QJsonValue answer;
    QString error;
    bool failed = false;
    try {
        answer = co_await m_api.get(u"/api/reports/costs"_s, query);
    } catch (const ApiException &e) {
        failed = true;
        error = e.message();
    }
    // Tested after the wait and before the tables are touched, so a read whose ticket has lapsed
    // leaves no report or error behind.
    if (!ticket)
        co_return;
    if (failed)
        m_errors.insert(key, error);
    else
        m_reports.insert(key, costs::Report::fromJson(answer.toObject()));
    Q_EMIT reportChanged();
}

void CostsModel::exportReport(const QString &clientId, const QString &clientName, const QString &format)
{
    QVariantMap query{{u"month"_s, costs::monthKey(m_month)}};
    if (!clientId.isEmpty())
        query.insert(u"client_id"_s, clientId);
    // An empty id means all clients, so any name given with it is ignored and the file is named
    // "all".
    m_download.start(u"/api/reports/costs."_s + format, query,
                     costs::exportFileName(clientId.isEmpty() ? QString() : clientName, m_month, format));
}

} // namespace corvanel
