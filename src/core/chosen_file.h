#pragma once

#include <QByteArray>
#include <QUrl>

namespace corvanel {

// Writes the bytes to the file a save dialog chose, whole or not at all: a file address, or a path
// without a scheme (what Qt's own save dialog gives for a typed name). False when it cannot be written.
bool writeChosenFile(const QUrl &file, const QByteArray &bytes);

} // namespace corvanel
