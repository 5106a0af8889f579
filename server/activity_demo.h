#pragma once

#include <QString>

namespace corvanel::server {

class ActivityLog;
class Store;

// Gives a freshly set-up demo workspace its past: a few hundred activity entries over the weeks of its
// published and failed posts (the owner's work, the scheduler's publishing and X costs, approvals
// through links, sign-ins) and the owner's heartbeats over the past two weeks on two devices.
void seedDemoHistory(Store &store, ActivityLog &log, const QString &ownerId, qint64 now);

} // namespace corvanel::server
