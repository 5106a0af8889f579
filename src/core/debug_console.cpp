#include "core/debug_console.h"

#include <QByteArray>
#include <QDebug>
#include <QMessageLogContext>

using namespace Qt::StringLiterals;

namespace corvanel {

namespace {

QtMessageHandler previousHandler = nullptr;

// Warnings of the QML engine name the QML or JavaScript file they come from; console messages and
// the engine's own diagnostics come under the "qml", "js" and "qt.qml" categories.
bool fromViewLayer(const QMessageLogContext &context)
{
    const QByteArray category(context.category ? context.category : "");
    if (category == "qml" || category == "js" || category.startsWith("qt.qml") ||
        category.startsWith("qt.quick"))
        return true;
    const QByteArray file(context.file ? context.file : "");
    return file.startsWith("qrc:") || file.startsWith("file:") || file.endsWith(".qml") ||
           file.endsWith(".js");
}

void frameworkErrorHandler(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    // The usual output first, then the tagged line.
    previousHandler(type, context, message);
    if ((type == QtWarningMsg || type == QtCriticalMsg) && fromViewLayer(context))
        previousHandler(QtDebugMsg, context, frameworkErrorTag.toString() + message);
}

} // namespace

void printToDebugConsole(const QString &line)
{
    qDebug().noquote() << line;
}

QString describeError(std::exception_ptr error)
{
    if (!error)
        return u"no error"_s;
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return u"an error that is not an exception"_s;
    }
}

void reportUncaught(std::exception_ptr error)
{
    printToDebugConsole(u"Uncaught: "_s + describeError(error));
}

void installFrameworkErrorHook()
{
    if (previousHandler)
        return;
    previousHandler = qInstallMessageHandler(frameworkErrorHandler);
}

} // namespace corvanel
