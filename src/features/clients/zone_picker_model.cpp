/*
 * Lists the time zones that can be picked and narrows them by a search on their readable names.
 * The full list is built once per picker, and zones() filters it anew on each read, so a new
 * search only has to announce itself.
 */
#include "features/clients/zone_picker_model.h"

#include "core/zone_database.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace corvanel {

QStringList pickableZones()
{
    // UTC is added by hand because its name has no slash and the test below would leave it out.
    QStringList zones{u"UTC"_s};
    for (const QString &name : ZoneDatabase::bundled().names()) {
        if (name.contains(u'/') && !name.startsWith(u"Etc/"_s))
            zones.append(name);
    }
    zones.sort();
    zones.removeDuplicates();
    return zones;
}

QString zoneLabel(const QString &zone)
{
    QString label = zone;
    return label.replace(u'_', u' ');
}

bool zoneMatches(const QString &zone, const QString &search)
{
    return zoneLabel(zone).toLower().contains(search.toLower());
}

ZonePickerModel::ZonePickerModel(QObject *parent)
    : QObject(parent)
    , m_all(pickableZones())
{
}

void ZonePickerModel::setSearch(const QString &search)
{
    if (search == m_search)
        return;
    m_search = search;
    Q_EMIT searchChanged();
}

QStringList ZonePickerModel::zones() const
{
    QStringList matching;
    std::copy_if(m_all.cbegin(), m_all.cend(), std::back_inserter(matching),
                 [this](const QString &zone) { return zoneMatches(zone, m_search); });
    return matching;
}

} // namespace corvanel
