/*
 * Turns the command line into ServerOptions, or into a text saying why there are none. Most
 * defaults are declared as strings on the options, so a value left out passes the same checks as
 * one given. The first bad value ends the reading.
 */
#include "server/options.h"

#include <QCommandLineParser>
#include <QDir>
#include <QHostAddress>
#include <QStandardPaths>

using namespace Qt::StringLiterals;

namespace corvanel::server {

std::optional<ServerOptions> parseOptions(const QStringList &arguments, QString *error)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
        u"Corvanel stand-in server (dry run: it never contacts a social platform)."_s);
    parser.addHelpOption();
    const QCommandLineOption host(u"host"_s, u"Address to listen on (default 127.0.0.1)."_s, u"address"_s,
                                  u"127.0.0.1"_s);
    const QCommandLineOption port(u"port"_s, u"Port to listen on; 0 picks a free one (default 8787)."_s,
                                  u"port"_s, u"8787"_s);
    const QCommandLineOption data(u"data"_s, u"Folder for the database and media files."_s, u"dir"_s);
    const QCommandLineOption demo(u"demo"_s, u"Seed a demo workspace when the database holds no clients."_s);
    const QCommandLineOption ttl(u"access-ttl"_s, u"Lifetime of access tokens in seconds (default 900)."_s,
                                 u"seconds"_s, u"900"_s);
    const QCommandLineOption browser(u"browser-sign-in"_s,
                                     u"Offer sign-in through the browser hand-off page."_s);
    parser.addOptions({host, port, data, demo, ttl, browser});
    // parse() only reports a problem, whereas process() would print it and end the program itself.
    if (!parser.parse(arguments)) {
        *error = parser.errorText();
        return std::nullopt;
    }
    // Help leaves the same way as an error. Its text starts with "Usage", by which main() picks
    // exit code 0 instead of 2.
    if (parser.isSet(u"help"_s)) {
        *error = parser.helpText();
        return std::nullopt;
    }

    ServerOptions o;
    o.host = parser.value(host);
    // QHostAddress reads numeric addresses and looks up no names, so "localhost" needs its own
    // exception.
    if (QHostAddress(o.host).isNull() && o.host != u"localhost"_s) {
        *error = u"--host needs an IP address, for example 127.0.0.1."_s;
        return std::nullopt;
    }
    bool ok = false;
    const uint p = parser.value(port).toUInt(&ok);
    // The range is checked before the cast, which would turn 65536 into 0, the value for a free
    // port.
    if (!ok || p > 65535) {
        *error = u"--port needs a number from 0 to 65535."_s;
        return std::nullopt;
    }
    o.port = quint16(p);
    const int seconds = parser.value(ttl).toInt(&ok);
    if (!ok || seconds < 1) {
        *error = u"--access-ttl needs a number of seconds above 0."_s;
        return std::nullopt;
    }
    o.accessTtlSeconds = seconds;
    o.dataDir = parser.isSet(data)
                    ? parser.value(data)
                    : QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation))
                          .filePath(u"corvanel-server"_s);
    o.demo = parser.isSet(demo);
    o.browserSignIn = parser.isSet(browser);
    return o;
}

} // namespace corvanel::server
