#pragma once

#include "server/http.h"

#include <optional>

namespace corvanel {
class Clock;
}

namespace corvanel::server {

class Store;

// Keeps the answers to changing requests that came with an "Idempotency-Key" header, per user, so that
// a request sent again because its answer was lost (the program stopped, the connection broke) gets
// the answer it got the first time instead of being applied twice or refused as a conflict.
//
// Only successful answers are kept: a refused request changed nothing, so sending it again simply runs
// it again. The same key with another request (method, path with query, or body) is a mistake of the
// caller and refused with 422. Each user's newest keys are kept, the oldest forgotten first. The answer
// is written just after the change it answers, not with it: the program does not rely on the key alone
// and recognises a change it sent before by the post itself.
class IdempotencyKeys
{
public:
    static constexpr qsizetype maxKeyLength = 255;

    IdempotencyKeys(Store &store, Clock &clock, int keptPerUser = 1000);

    // The answer kept for the request's key, or none when the request has no key or the key is new.
    std::optional<Reply> replay(const Request &request);
    // Keeps a successful answer under the request's key (nothing without a key).
    void remember(const Request &request, const Reply &reply);

private:
    // The key of a signed-in request that can change something; none for any other.
    static std::optional<QString> keyOf(const Request &request);
    // What must be the same for a request to count as sent again.
    static QString fingerprint(const Request &request);

    Store &m_store;
    Clock &m_clock;
    int m_keptPerUser;
};

} // namespace corvanel::server
