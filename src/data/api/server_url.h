#pragma once

#include <QString>

namespace corvanel {

// Cleans up a server address typed by the user: trims it, drops trailing slashes, adds "https://"
// when no scheme is given, and turns plain "http" into "https" unless the host is on this machine
// or the local network. Text that is not an address comes back as it is.
QString normalizeServerUrl(const QString &text);

} // namespace corvanel
