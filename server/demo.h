#pragma once

#include <QDateTime>

namespace corvanel::server {

class Store;
class Tables;

// Fills a workspace that has no clients yet with four clients in different time zones, their
// Instagram and X accounts (one needing reconnection, one about to expire), pictures, and about 300
// posts spread over the weeks before and the months after `now`. Returns false (and adds nothing)
// when the workspace already has clients. No user is made: the owner chooses a password at set-up.
bool seedDemo(Store &store, Tables &tables, const QDateTime &now);

} // namespace corvanel::server
