#pragma once

#include <QList>
#include <QString>

namespace corvanel::server {

class Store;

// Amounts of the X costs are kept in thousandths of a dollar: $0.015 is 15, so sums are exact.
qint64 usdThousandths(double usd);
double usdOf(qint64 thousandths);

// One paid X request of the dry-run publisher: a post's caption or one of its thread parts, sent
// through the account at `at`.
struct XRequest
{
    qint64 at;
    QString clientId;
    QString accountId;
    QString handle;
    QString postId;
    double usd;
};
void countXRequest(Store &store, const XRequest &request);

// The paid requests of one account over a period, summed.
struct AccountCost
{
    QString clientId;
    QString clientName;
    QString accountId;
    QString handle;
    qint64 requests = 0;
    qint64 thousandths = 0;
};
// Per account, ordered by client name and handle; requests at `from` and after, before `to`. Only
// the client's when `clientId` is not empty.
QList<AccountCost> accountCosts(Store &store, qint64 from, qint64 to, const QString &clientId);

} // namespace corvanel::server
