#pragma once

#include "data/models.h"

#include <QDate>
#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

namespace corvanel {

// One share link of a client: a private, expiring page the server hosts. Its full address comes only
// in the answer that creates it; lists never carry it.
struct ShareLink
{
    static constexpr QStringView recordName = u"ShareLink";

    QString id{};
    QString label{};
    Timestamp expiresAt{};
    // Only whether it is there counts: a revoked link is gone for good.
    std::optional<Timestamp> revokedAt{};
    std::optional<QString> url{};

    bool revoked() const { return revokedAt.has_value(); }

    static ShareLink fromJson(const QJsonObject &json);
    QJsonObject toJson() const;
    friend bool operator==(const ShareLink &, const ShareLink &) = default;
};

// One person at a client who signs in to the program and sees only that client.
struct ClientLogin
{
    static constexpr QStringView recordName = u"ClientLogin";

    QString id{};
    QString email{};
    QString name{};
    // "invited" until the invitation is used, "disabled" when turned off, anything else when active.
    QString status{};

    // The name, or the e-mail when there is no name.
    QString displayName() const;

    static ClientLogin fromJson(const QJsonObject &json);
    QJsonObject toJson() const;
    friend bool operator==(const ClientLogin &, const ClientLogin &) = default;
};

// The two kinds of share link, each the path part of its endpoints.
struct LinkKind
{
    QString path;
    QString header;
    QString itemLabel;
    int daysValid = 0;

    // The kind of that path part; none for any other.
    static std::optional<LinkKind> of(const QString &path);
    // The section's footer, which names the client.
    QString footer(const QString &clientName) const;
    // The label a new link gets on `today`: "Connect your accounts", or "Review for " and the month.
    QString newLabel(QDate today) const;
    // "New connect link", "New approval link".
    QString newTileLabel() const;
};
inline constexpr QStringView connectLinks = u"connect-links";
inline constexpr QStringView approvalLinks = u"approval-links";

// A listed link as its tile shows it.
struct LinkTile
{
    QString id;
    QString title;
    QString subtitle;

    friend bool operator==(const LinkTile &, const LinkTile &) = default;
};
// The label, or the kind's item label for an empty one; "Expired", or "Expires " and the day in the
// client's zone.
LinkTile linkTileOf(const ShareLink &link, const QString &itemLabel, const QString &zone, const QDateTime &now);
// The links a section lists: every one not revoked, in the server's order. Expired ones stay until
// the server stops sending them.
QList<ShareLink> listedLinks(const QList<ShareLink> &links);

// A login as its tile shows it.
struct LoginTile
{
    QString id;
    QString title;
    QString subtitle;
    // A login that is turned off offers only a new link.
    bool offersTurnOff = true;

    friend bool operator==(const LoginTile &, const LoginTile &) = default;
};
LoginTile loginTileOf(const ClientLogin &login);
// The trimmed name, or the trimmed e-mail when the name is empty.
QString inviteeName(const QString &name, const QString &email);

// The texts around a new link.
QString shareLinkMessage(const QString &clientName);
QString validFor(int days);
QString loginLinkMessage(const QString &displayName);
inline constexpr QStringView loginLinkValidity = u"Valid for 7 days, works once";
QString loginsFooter(const QString &clientName);
QString inviteTitle(const QString &clientName);
QString turnOffTitle(const ClientLogin &login);

} // namespace corvanel
