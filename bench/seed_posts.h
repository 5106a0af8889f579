#pragma once

#include <QString>

namespace corvanel::bench {

// Gives a new client on the stand-in server at `url` an Instagram and an X account and `count`
// scheduled posts for both, spread over the sync window. Ends the process with a message when the
// server refuses any step.
void seedPosts(const QString &url, const QString &accessToken, int count);

[[noreturn]] void fail(const char *bench, const QString &what);

} // namespace corvanel::bench
