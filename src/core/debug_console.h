#pragma once

#include <QString>

#include <exception>
#include <type_traits>
#include <utility>

#include <qcoro/qcorotask.h>

namespace corvanel {

// Prints one diagnostic line to the debug console. The program keeps no log file: these lines are for
// whoever runs it under a debugger or from a terminal.
void printToDebugConsole(const QString &line);

// Describes a failure nobody handled and prints it with the prefix "Uncaught: ". The program keeps
// running after it.
void reportUncaught(std::exception_ptr error);
QString describeError(std::exception_ptr error);

// Lets a task run on without anyone waiting for it; a failure that escapes it is reported as uncaught
// instead of vanishing with the task.
template <typename T> void runDetached(QCoro::Task<T> task)
{
    [](QCoro::Task<T> running) -> QCoro::Task<> {
        try {
            co_await std::move(running);
        } catch (...) {
            reportUncaught(std::current_exception());
        }
    }(std::move(task));
}

// Routes the toolkit's warnings and errors that come from the view layer (QML and its JavaScript)
// through a tag that names them as framework errors, after the usual output. Other messages pass
// through unchanged.
void installFrameworkErrorHook();

// The tag put in front of a framework error.
inline constexpr QStringView frameworkErrorTag = u"Framework error: ";

} // namespace corvanel
