#pragma once

#include "state/shell_rules.h"

#include <QtQml/qqml.h>

namespace corvanel {

// The shell's own state, made by the shell view and gone with it.
struct ShellStateForeign
{
    Q_GADGET
    QML_FOREIGN(corvanel::ShellState)
    QML_NAMED_ELEMENT(ShellState)
};

} // namespace corvanel
