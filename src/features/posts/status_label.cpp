/*
 * Maps a status value to its word by exact, case-sensitive comparison, so "Draft" matches no
 * branch and is returned by the last line, as an empty value is.
 */
#include "features/posts/status_label.h"

using namespace Qt::StringLiterals;

namespace corvanel {

QString statusLabel(const QString &status)
{
    if (status == u"draft")
        return u"Draft"_s;
    if (status == u"scheduled")
        return u"Scheduled"_s;
    if (status == u"publishing")
        return u"Publishing"_s;
    if (status == u"published")
        return u"Published"_s;
    if (status == u"failed")
        return u"Failed"_s;
    if (status == u"pending")
        return u"Waiting"_s;
    return status;
}

} // namespace corvanel
