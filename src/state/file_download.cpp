/*
 * Fetches one file into memory and holds it until finish is called. A fetch ends in failed, which
 * frees the object for the next start, or in ready, after which busy stays set. Since save keeps
 * the bytes, a failed write can be tried again with another folder. After ready, finish must
 * follow even when the dialog was cancelled, or later calls to start are ignored.
 */
#include "state/file_download.h"

#include "core/chosen_file.h"
#include "core/debug_console.h"

#include <QDir>
#include <QStandardPaths>

using namespace Qt::StringLiterals;

namespace corvanel {

FileDownload::FileDownload(ApiClient &api, QObject *parent) : QObject(parent), m_api(api) {}

void FileDownload::setBusy(bool busy)
{
    if (busy == m_busy)
        return;
    m_busy = busy;
    Q_EMIT busyChanged();
}

void FileDownload::start(const QString &path, const QVariantMap &query, const QString &suggestedName)
{
    if (m_busy)
        return;
    setBusy(true);
    runDetached(fetch(path, query, suggestedName, m_calls.start(this)));
}

QCoro::Task<> FileDownload::fetch(QString path, ApiQuery query, QString name, LatestCall::Ticket ticket)
{
    QByteArray bytes;
    QString error;
    try {
        bytes = co_await m_api.download(path, query);
    } catch (const ApiException &e) {
        error = e.message();
    }
    // A ticket that no longer holds ends the call here, before any member is touched.
    if (!ticket)
        co_return;
    if (!error.isEmpty()) {
        setBusy(false);
        Q_EMIT failed(error);
        co_return;
    }
    m_file = bytes;
    const QDir documents(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
    Q_EMIT ready(QUrl::fromLocalFile(documents.path()), QUrl::fromLocalFile(documents.filePath(name)));
}

bool FileDownload::save(const QUrl &file)
{
    if (!writeChosenFile(file, m_file)) {
        Q_EMIT failed(u"Couldn't save the file. Choose another folder."_s);
        return false;
    }
    return true;
}

void FileDownload::finish()
{
    m_file.clear();
    setBusy(false);
}

} // namespace corvanel
