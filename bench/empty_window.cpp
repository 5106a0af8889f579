// The yardsticks of the start-up benchmark: an empty Qt Quick window, brought up as the program brings
// up its own (a QML engine, a window of the same size) and watched by the same probe; or, given a QML
// file, the window that file describes, brought up the same way.

#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQuickWindow>
#include <QUrl>

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    QQmlApplicationEngine engine;
    if (argc > 1)
        engine.load(QUrl::fromLocalFile(QString::fromLocal8Bit(argv[1])));
    else
        engine.loadData("import QtQuick\nWindow { width: 1200; height: 800; visible: true; title: \"Empty\" }");
    auto *window = qobject_cast<QQuickWindow *>(engine.rootObjects().value(0));
    if (!window)
        return 1;
    QQmlComponent probe(&engine, QUrl::fromLocalFile(qEnvironmentVariable("CORVANEL_E2E_DRIVER")));
    QObject *made = probe.createWithInitialProperties({{QStringLiteral("window"), QVariant::fromValue(window)}});
    if (!made) {
        qWarning("probe not loaded: %s", qUtf8Printable(probe.errorString()));
        return 1;
    }
    made->setParent(window);
    return QGuiApplication::exec();
}
