/*
 * Turns server JSON, counts and user facts into the sections, choices, labels and rows that the
 * settings, team and sessions views show. The functions keep no state between calls and work from
 * their arguments, so the caller passes in the current time and the current session's id. Absent
 * or null JSON fields come out of Qt's accessors as empty text, and the fallback wording is chosen
 * from that.
 */
#include "features/settings/settings_rules.h"

#include "core/format.h"

using namespace Qt::StringLiterals;

namespace corvanel::settings {

// The result depends on two tests: staff or client, then platform or not. A loaded "client" gets
// signedInAs alone; a loaded "owner" with isPlatform false gets the rest except backupAndVerify.
Sections sectionsFor(bool meLoaded, const QString &role, bool isPlatform)
{
    const bool staff = !meLoaded || role != u"client"_s;
    Sections s;
    s.dryRunWarning = staff;
    s.signedInAs = !staff;
    s.team = staff;
    s.workspaceLinks = staff;
    s.defaults = staff;
    s.data = staff;
    s.backupAndVerify = staff && (!meLoaded || isPlatform);
    return s;
}

// Labels come from digestText, so the menu and the settings row word an hour the same way: 7 gives
// "7:00".
QList<Choice> digestChoices()
{
    QList<Choice> choices;
    for (int hour : {7, 8, 9, 18})
        choices.append({digestText(hour), hour});
    choices.append({u"Off"_s, QJsonValue::Null});
    return choices;
}

QList<Choice> retentionChoices()
{
    QList<Choice> choices{{u"Keep forever"_s, QJsonValue::Null}};
    for (int days : {365, 730, 1825}) {
        const int years = days / 365;
        // Whole years by integer division: 365 gives "1 year", 730 gives "2 years" and 1825 gives
        // "5 years". Day counts added here should be multiples of 365, or the label rounds down.
        choices.append({u"%1 year%2"_s.arg(years).arg(days >= 730 ? u"s"_s : QString()), days});
    }
    return choices;
}

QVariantList toVariant(const QList<Choice> &choices)
{
    QVariantList list;
    for (const Choice &c : choices)
        list.append(QVariantMap{{u"label"_s, c.label}, {u"value"_s, c.value.toVariant()}});
    return list;
}

QString zoneText(const QJsonObject &settings)
{
    const QString zone = settings.value(u"timezone"_s).toString();
    // Zone names use underscores for spaces, so "America/New_York" reads "America/New York". The
    // replacement is for display only and the result is no longer a valid zone name.
    return zone.isEmpty() ? u"UTC"_s : QString(zone).replace(u'_', u' ');
}

QString digestText(const QJsonValue &hour)
{
    // Tests the JSON type, not the value: hour 0 is midnight and reads "0:00", while null or an
    // absent value reads "Off".
    return hour.isDouble() ? u"%1:00"_s.arg(hour.toInt()) : u"Off"_s;
}

QString retentionText(const QJsonValue &days)
{
    return days.isDouble() ? u"%1 days"_s.arg(days.toInt()) : u"Forever"_s;
}

QString pendingText(int pending)
{
    if (pending <= 0)
        return u"All changes synced"_s;
    return u"%1 change%2 waiting to sync"_s.arg(pending).arg(pending == 1 ? QString() : u"s"_s);
}

QString signOutMessage(int pending)
{
    if (pending <= 0)
        return u"Cached data is removed from this device."_s;
    return u"%1 unsynced change(s) on this device will be lost."_s.arg(pending);
}

// The text is not trimmed, so spaces count. Six emoji that take two UTF-16 units each count as 6,
// not 12, and are refused.
QString passwordProblem(const QString &newPassword)
{
    // Characters as a person counts them, not UTF-16 units.
    return newPassword.toUcs4().size() < 12 ? u"Use at least 12 characters."_s : QString();
}

// The name goes down to the minute, so 14:05 ends in "-1405.db" and two backups within one minute
// get the same name.
QString backupFileName(const QDateTime &now)
{
    return u"tamvo-backup-"_s + now.toString(u"yyyyMMdd-HHmm"_s) + u".db"_s;
}

QString versionLine(const QString &appVersion, const QString &device, const QString &serverVersion)
{
    QString line = u"Corvanel "_s + appVersion + u" · "_s + device;
    if (!serverVersion.isEmpty())
        line += u" · server "_s + serverVersion;
    return line;
}

QString askAnswer(const QString &text)
{
    return text.trimmed();
}

Member memberFrom(const QJsonObject &json)
{
    // The id may arrive as a number or as text; both become text, and toInteger keeps whole 64-bit
    // ids exact.
    const QJsonValue id = json.value(u"id"_s);
    const QString name = json.value(u"name"_s).toString();
    const QString email = json.value(u"email"_s).toString();
    QStringList parts;
    // The e-mail goes in the subtitle only when the name takes the title; otherwise it is the
    // title already and would show twice.
    if (!name.isEmpty() && !email.isEmpty())
        parts.append(email);
    parts.append(json.value(u"role"_s).toString() == u"owner"_s ? u"Owner"_s : u"Member"_s);
    if (json.value(u"status"_s).toString() == u"invited"_s)
        parts.append(u"invited, not signed in yet"_s);
    return {id.isDouble() ? QString::number(id.toInteger()) : id.toString(), name.isEmpty() ? email : name,
            parts.join(u" · "_s), email};
}

QString teamFooter(bool owner)
{
    return owner ? u"Invite people by email. When they sign up or sign in with that email (email or Google), "
                   "they join this workspace and see its clients. Removing someone signs them out everywhere."_s
                 : u"Only owners can invite or remove people."_s;
}

QList<SessionRow> sessionRows(const QJsonArray &sessions, const QString &currentId, const QDateTime &now)
{
    constexpr int recentShown = 20;
    QList<SessionRow> open;
    QList<SessionRow> ended;
    for (const QJsonValue &value : sessions) {
        const QJsonObject s = value.toObject();
        SessionRow row;
        row.id = s.value(u"id"_s).toString();
        // Both a null and an absent ended_at mean the session is still open.
        row.open = s.value(u"ended_at"_s).isNull() || s.value(u"ended_at"_s).isUndefined();
        // Skips instead of stopping, because open sessions may still follow the twentieth ended
        // one.
        if (!row.open && ended.size() >= recentShown)
            continue;
        // Without a known current id no row is marked; otherwise a row lacking an id would match
        // the empty text.
        const bool current = !currentId.isEmpty() && row.id == currentId;
        const QString device = s.value(u"device"_s).toString();
        row.title = (device.isEmpty() ? s.value(u"platform"_s).toString() : device)
                    + (current ? u" (this device)"_s : QString());
        const QDateTime started = QDateTime::fromString(s.value(u"started_at"_s).toString(), Qt::ISODateWithMs);
        row.subtitle = u"Signed in "_s + formatRelative(started, now) + u" · "_s + s.value(u"ip"_s).toString();
        const QString reason = s.value(u"end_reason"_s).toString();
        if (!reason.isEmpty())
            row.subtitle += u" · "_s + reason;
        row.canSignOut = row.open && !current;
        (row.open ? open : ended).append(row);
    }
    return open + ended;
}

} // namespace corvanel::settings
