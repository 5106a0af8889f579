/*
 * Builds small model records with fixed ids, so that a case sets just the fields it checks. The
 * ids agree with each other: a post and an account carry the client id c1 that client() also uses,
 * so they fit together in one case.
 */
#pragma once

#include "data/models.h"

#include <QDateTime>
#include <QHash>

// Small records for the posts tests: only what a case sets differs from a plain draft.
namespace postfixtures {

using namespace Qt::StringLiterals;

// The text needs its offset, such as the closing Z: Qt reads an ISO time without one as local
// time, and toUTC() would then shift it by the machine's zone.
inline QDateTime utc(const QString &iso)
{
    return QDateTime::fromString(iso, Qt::ISODate).toUTC();
}

inline corvanel::Timestamp at(const QString &iso)
{
    return corvanel::Timestamp(utc(iso));
}

inline corvanel::Post post(const QString &status = u"draft"_s)
{
    corvanel::Post p{};
    p.id = u"p1"_s;
    p.clientId = u"c1"_s;
    p.status = status;
    p.createdAt = at(u"2026-03-01T10:00:00Z"_s);
    p.updatedAt = p.createdAt;
    return p;
}

inline corvanel::PostTarget target(const QString &accountId)
{
    corvanel::PostTarget t{};
    t.accountId = accountId;
    return t;
}

// Each medium has the id m and position 0, so several in one post differ just by crop and size. A
// size left out stays unset, not zero.
inline corvanel::PostMedia medium(std::optional<QString> crop, std::optional<int> width = {},
                                  std::optional<int> height = {})
{
    return corvanel::PostMedia{
        .mediaId = u"m"_s,
        .position = 0,
        .crop = std::move(crop),
        .item = {.kind = u"image"_s, .storageKey = u"k"_s, .width = width, .height = height},
    };
}

inline corvanel::Account account(const QString &id, const QString &platform, const QString &handle)
{
    corvanel::Account a{};
    a.id = id;
    a.clientId = u"c1"_s;
    a.platform = platform;
    a.handle = handle;
    a.status = u"ok"_s;
    return a;
}

// Two accounts with the same id leave one entry, the later one.
inline QHash<QString, corvanel::Account> accountsById(const QList<corvanel::Account> &accounts)
{
    QHash<QString, corvanel::Account> byId{};
    for (const corvanel::Account &a : accounts)
        byId.insert(a.id, a);
    return byId;
}

inline corvanel::Client client(const QString &name = u"Bakery"_s, const QString &zone = u"Europe/Paris"_s)
{
    corvanel::Client c{};
    c.id = u"c1"_s;
    c.name = name;
    c.color = u"#FF6600"_s;
    c.timezone = zone;
    return c;
}

} // namespace postfixtures
