/*
 * Records paid X requests and sums them per account. Amounts enter as dollars, are turned into
 * whole thousandths before they reach the table and are added up there as integers.
 */
#include "server/costs.h"

#include "server/store.h"

#include <QSqlQuery>

#include <cmath>

using namespace Qt::StringLiterals;

namespace corvanel::server {

qint64 usdThousandths(double usd)
{
    // Rounds instead of cutting off, because a product such as 0.015 * 1000.0 may fall just beside
    // the whole number in binary.
    return std::llround(usd * 1000.0);
}

double usdOf(qint64 thousandths)
{
    return double(thousandths) / 1000.0;
}

void countXRequest(Store &store, const XRequest &r)
{
    store.exec(u"INSERT INTO x_requests (at, client_id, account_id, handle, post_id, usd_thousandths) "
               "VALUES (?, ?, ?, ?, ?, ?)"_s,
               {r.at, r.clientId, r.accountId, r.handle, r.postId, usdThousandths(r.usd)});
}

// The client id is bound twice: once to test for empty, which admits all clients, and once to
// compare. Sorting by id after the name keeps two clients of the same name apart.
QList<AccountCost> accountCosts(Store &store, qint64 from, qint64 to, const QString &clientId)
{
    // The account's handle as it is now; the one it was sent with when the account is gone.
    QSqlQuery q = store.exec(
        u"SELECT r.client_id, COALESCE(c.name, ''), r.account_id, COALESCE(a.handle, MAX(r.handle)), COUNT(*), "
        "SUM(r.usd_thousandths) FROM x_requests r LEFT JOIN clients c ON c.id = r.client_id "
        "LEFT JOIN accounts a ON a.id = r.account_id WHERE r.at >= ? AND r.at < ? AND (? = '' OR r.client_id = ?) "
        "GROUP BY r.client_id, r.account_id ORDER BY 2, 1, 4, 3"_s,
        {from, to, clientId, clientId});
    QList<AccountCost> out;
    while (q.next())
        out.append(AccountCost{q.value(0).toString(), q.value(1).toString(), q.value(2).toString(),
                               q.value(3).toString(), q.value(4).toLongLong(), q.value(5).toLongLong()});
    return out;
}

} // namespace corvanel::server
