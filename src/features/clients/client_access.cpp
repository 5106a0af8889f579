/*
 * Converts share links and client logins between JSON and records, and turns them into the tile
 * titles, subtitles and messages shown for a client. One field table per record serves both
 * fromJson and toJson, so a change to a table affects reading and writing together. LinkKind::of
 * chooses a kind by its path, and the kind's footer and new label branch on that same path. The
 * current time and the zone are passed in by the caller.
 */
#include "features/clients/client_access.h"

#include "core/format.h"
#include "data/json_reader.h"

using namespace Qt::StringLiterals;

namespace corvanel {

namespace {

// The empty fallback for the label is replaced by the kind's item label in linkTileOf.
const auto shareLinkFields = std::tuple{
    field("id"_L1, &ShareLink::id),
    fieldOr("label"_L1, &ShareLink::label, QString()),
    field("expires_at"_L1, &ShareLink::expiresAt),
    field("revoked_at"_L1, &ShareLink::revokedAt),
    field("url"_L1, &ShareLink::url),
};

// The empty fallback for the name makes displayName use the e-mail.
const auto clientLoginFields = std::tuple{
    field("id"_L1, &ClientLogin::id),
    field("email"_L1, &ClientLogin::email),
    fieldOr("name"_L1, &ClientLogin::name, QString()),
    field("status"_L1, &ClientLogin::status),
};

} // namespace

ShareLink ShareLink::fromJson(const QJsonObject &json) { return readRecord<ShareLink>(json, shareLinkFields); }
QJsonObject ShareLink::toJson() const { return writeRecord(*this, shareLinkFields); }
ClientLogin ClientLogin::fromJson(const QJsonObject &json) { return readRecord<ClientLogin>(json, clientLoginFields); }
QJsonObject ClientLogin::toJson() const { return writeRecord(*this, clientLoginFields); }

QString ClientLogin::displayName() const
{
    return name.isEmpty() ? email : name;
}

// The match is exact and case-sensitive, and the last value is the days a link is valid: 7 for
// connect links, 14 for approval links. A caller has to handle the empty result for any other
// path.
std::optional<LinkKind> LinkKind::of(const QString &path)
{
    if (path == connectLinks)
        return LinkKind{path, u"Connect links"_s, u"Connect link"_s, 7};
    if (path == approvalLinks)
        return LinkKind{path, u"Approval links"_s, u"Approval link"_s, 14};
    return std::nullopt;
}

QString LinkKind::footer(const QString &name) const
{
    // Any path other than the connect one gets the approval text below, which fits because `of`
    // builds only these two kinds. Adjacent literals join before the suffix applies, so one _s
    // covers both pieces.
    if (path == connectLinks)
        return u"A private, expiring page where "_s + name
               + u" taps “Connect Instagram” or “Connect X” and signs in themselves. No login or app needed. "
                 u"Anyone with the link can connect accounts to "_s
               + name + u" until it expires, so send it only to them."_s;
    return u"A private, expiring page where "_s + name
           + u" can preview upcoming posts and approve or request changes. No login needed — anyone with the "
             u"link can see it until it expires."_s;
}

QString LinkKind::newLabel(QDate today) const
{
    if (path == connectLinks)
        return u"Connect your accounts"_s;
    return u"Review for "_s + formatPattern(today, DatePattern::MonthName);
}

QString LinkKind::newTileLabel() const
{
    return u"New "_s + itemLabel.toLower();
}

LinkTile linkTileOf(const ShareLink &link, const QString &itemLabel, const QString &zone, const QDateTime &now)
{
    const QDateTime expires = link.expiresAt.toDateTime();
    // These values fill id, title and subtitle by position, so their order has to follow LinkTile.
    // The comparison is strict: a link that expires exactly at `now` still reads "Expires".
    return {
        link.id,
        link.label.isEmpty() ? itemLabel : link.label,
        expires < now ? u"Expired"_s : u"Expires "_s + formatDay(expires, zone, now),
    };
}

QList<ShareLink> listedLinks(const QList<ShareLink> &links)
{
    QList<ShareLink> listed;
    for (const ShareLink &link : links) {
        if (!link.revoked())
            listed.append(link);
    }
    return listed;
}

// An unrecognised status counts as active and adds nothing to the e-mail. An invited login can
// still be turned off; only a disabled one cannot. Without a name, the e-mail is both the title
// and the start of the subtitle.
LoginTile loginTileOf(const ClientLogin &login)
{
    QString subtitle = login.email;
    if (login.status == u"invited")
        subtitle += u" · invite not used yet"_s;
    else if (login.status == u"disabled")
        subtitle += u" · turned off"_s;
    return {login.id, login.displayName(), subtitle, login.status != u"disabled"};
}

QString inviteeName(const QString &name, const QString &email)
{
    // A temporary login reuses displayName, so the fallback rule stays in one place. Trimming
    // comes first, so a name of only spaces gives the e-mail. The values are positional: id,
    // e-mail, name, status.
    return ClientLogin{{}, email.trimmed(), name.trimmed(), {}}.displayName();
}

QString shareLinkMessage(const QString &clientName)
{
    return u"This is the only time the full link is shown. Send it to "_s + clientName + u" privately."_s;
}

QString validFor(int days)
{
    return u"Valid for %1 days"_s.arg(days);
}

QString loginLinkMessage(const QString &displayName)
{
    return u"Send this to "_s + displayName
           + u" privately. They open it, choose a password, then sign in to the Corvanel app with their email."_s;
}

QString loginsFooter(const QString &name)
{
    return u"People at "_s + name + u" who can sign in to Corvanel and manage only "_s + name
           + u": posts, scheduling, publishing and accounts. They never see other clients, costs or your notes."_s;
}

QString inviteTitle(const QString &clientName)
{
    return u"Invite someone at "_s + clientName;
}

// Going through displayName lets the question still identify a login that has no name.
QString turnOffTitle(const ClientLogin &login)
{
    return u"Turn off "_s + login.displayName() + u"'s login?"_s;
}

} // namespace corvanel
