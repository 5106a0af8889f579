#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace corvanel::server {

struct ServerOptions
{
    QString host = QStringLiteral("127.0.0.1");
    quint16 port = 8787;
    QString dataDir;
    bool demo = false;
    int accessTtlSeconds = 900;
    // Offers the browser sign-in (the hand-off page standing in for the outside sign-in service).
    bool browserSignIn = false;
};

// Reads the command line; none with `error` set when it cannot be used.
std::optional<ServerOptions> parseOptions(const QStringList &arguments, QString *error);

} // namespace corvanel::server
