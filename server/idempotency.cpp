/*
 * Stores the answer to a change under its user and key and hands it back when the same request
 * arrives again. replay belongs before the handler runs and remember after it; both ask keyOf
 * first, so a request without a usable key passes through them untouched. A fingerprint ties the
 * key to one request, and each stored answer also trims the user's oldest ones.
 */
#include "server/idempotency.h"

#include "core/clock.h"
#include "server/secrets.h"
#include "server/store.h"

#include <QSqlQuery>

using namespace Qt::StringLiterals;

namespace corvanel::server {

IdempotencyKeys::IdempotencyKeys(Store &store, Clock &clock, int keptPerUser)
    : m_store(store), m_clock(clock), m_keptPerUser(keptPerUser)
{}

std::optional<QString> IdempotencyKeys::keyOf(const Request &request)
{
    // Rows belong to a user, and who() may only be called when a caller is set, so this test comes
    // before everything else.
    if (!request.caller || request.method == QHttpServerRequest::Method::Get)
        return std::nullopt;
    const QByteArray key = request.header("idempotency-key").trimmed();
    if (key.isEmpty())
        return std::nullopt;
    if (key.size() > maxKeyLength)
        fail(400, u"invalid_idempotency_key"_s,
             u"An Idempotency-Key has at most %1 characters."_s.arg(maxKeyLength));
    return QString::fromLatin1(key);
}

QString IdempotencyKeys::fingerprint(const Request &request)
{
    const QByteArray method = QByteArray::number(int(request.method));
    // The path is hashed as sent, so the same address with different percent-encoding counts as
    // another request.
    return sha256Hex(method + ' ' + request.path.toUtf8() + '?' +
                     request.query.toString(QUrl::FullyEncoded).toUtf8() + '\n' + request.body);
}

std::optional<Reply> IdempotencyKeys::replay(const Request &request)
{
    const auto key = keyOf(request);
    if (!key)
        return std::nullopt;
    QSqlQuery q = m_store.exec(u"SELECT fingerprint, status, content_type, body FROM idempotency_keys"
                               " WHERE user_id = ? AND key = ?"_s,
                               {request.who().userId, *key});
    if (!q.next())
        return std::nullopt;
    if (q.value(0).toString() != fingerprint(request))
        fail(
            422, u"idempotency_key_reused"_s,
            u"This Idempotency-Key was already used for a different request. Use a new key for each change."_s);
    // Status, content type and body are all that was stored; other headers of the first answer do
    // not come back.
    Reply reply;
    reply.status = q.value(1).toInt();
    reply.contentType = q.value(2).toByteArray();
    reply.body = q.value(3).toByteArray();
    reply.headers.append(std::pair<QByteArray, QByteArray>("Idempotent-Replayed", "true"));
    return reply;
}

void IdempotencyKeys::remember(const Request &request, const Reply &reply)
{
    const auto key = keyOf(request);
    if (!key || reply.detached || reply.status < 200 || reply.status > 299)
        return;
    const QString user = request.who().userId;
    Store::Transaction tx(m_store);
    m_store.exec(
        u"INSERT INTO idempotency_keys (user_id, key, fingerprint, status, content_type, body, created_at)"
        " VALUES (?, ?, ?, ?, ?, ?, ?)"_s,
        {user, *key, fingerprint(request), reply.status, QString::fromLatin1(reply.contentType), reply.body,
         m_clock.now().toMSecsSinceEpoch()});
    // With 1000 kept, OFFSET 1000 finds the 1001st newest row, and that row and all older ones go.
    // With fewer rows the inner query gives NULL, the comparison is not true and nothing is
    // deleted.
    m_store.exec(
        u"DELETE FROM idempotency_keys WHERE user_id = ? AND seq <= (SELECT seq FROM idempotency_keys"
        " WHERE user_id = ? ORDER BY seq DESC LIMIT 1 OFFSET ?)"_s,
        {user, user, m_keptPerUser});
    tx.commit();
}

} // namespace corvanel::server
