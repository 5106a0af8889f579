// corvanel-server: the stand-in Corvanel server for development and tests.
#include "core/clock.h"
#include "server/options.h"
#include "server/server.h"

#include <QGuiApplication>

#include <cstdio>

using namespace Qt::StringLiterals;

int main(int argc, char **argv)
{
    // Request log lines and warnings as plain lines on standard error.
    qSetMessagePattern(u"%{message}"_s);
    // The PDF reports draw text, which needs the GUI side of Qt; a server has no screen, so it runs
    // without one unless told otherwise.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QCoreApplication::setApplicationName(u"corvanel-server"_s);

    QString error;
    const auto options = corvanel::server::parseOptions(QCoreApplication::arguments(), &error);
    if (!options) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return error.startsWith(u"Usage"_s) ? 0 : 2;
    }
    corvanel::server::StandInServer server(*options, corvanel::Clock::system());
    if (!server.start(&error)) {
        std::fprintf(stderr, "corvanel-server: %s\n", qPrintable(error));
        return 1;
    }
    // The first line on standard output names the address, so a test harness can read the port.
    std::printf("Listening on http://%s:%u\n", qPrintable(options->host), unsigned(server.port()));
    std::fflush(stdout);
    return app.exec();
}
