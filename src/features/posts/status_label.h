#pragma once

#include <QString>

namespace corvanel {

// The word for a post or target status value: "Draft", "Scheduled", "Publishing", "Published",
// "Failed", "Waiting" for a target's "pending"; any other value is shown as it is.
QString statusLabel(const QString &status);

} // namespace corvanel
