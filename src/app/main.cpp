#include "core/theme/design_setup.h"

#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QUrl>

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("Corvanel"));
    QGuiApplication::setOrganizationName(QStringLiteral("Corvanel"));

    QQmlApplicationEngine engine;
    // Fonts, our style of the toolkit's controls and the design module, before any view loads.
    corvanel::setUpDesignSystem(engine);
    QObject::connect(
        &engine, &QQmlApplicationEngine::objectCreationFailed, &app, [] { QCoreApplication::exit(1); },
        Qt::QueuedConnection);
    engine.load(QUrl(QStringLiteral("qrc:/Corvanel/Main.qml")));
    return QGuiApplication::exec();
}
