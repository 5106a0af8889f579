/*
 * Passes the shared label rules on to QML, turning colours into a map.
 */
#include "features/inbox/inbox_ui.h"

#include "features/inbox/inbox_rules.h"

using namespace Qt::StringLiterals;

namespace corvanel {

QStringList InboxUi::labels() const
{
    return inboxLabels();
}

QString InboxUi::labelName(const QString &label) const
{
    // The qualifier is needed: unqualified, the name would find this method and recurse.
    return corvanel::labelName(label);
}

QVariantMap InboxUi::labelColors(const QString &label, bool dark) const
{
    const LabelColors colors = corvanel::labelColors(label, dark);
    return {{u"background"_s, colors.background}, {u"foreground"_s, colors.foreground}};
}

} // namespace corvanel
