/*
 * Saves bytes through QSaveFile, which replaces the target only on commit.
 */
#include "core/chosen_file.h"

#include <QSaveFile>

namespace corvanel {

bool writeChosenFile(const QUrl &file, const QByteArray &bytes)
{
    QSaveFile out(file.isLocalFile() || !file.scheme().isEmpty() ? file.toLocalFile() : file.path());
    // A short write skips the commit, so an existing file stays intact.
    return out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size() && out.commit();
}

} // namespace corvanel
