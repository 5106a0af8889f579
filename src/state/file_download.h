#pragma once

#include "core/latest_call.h"
#include "data/api/api_client.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QVariantMap>

#include <qcoro/qcorotask.h>

namespace corvanel {

// A file the server makes (a report, a backup), fetched whole and then written where the person picks
// in the save dialog (Corvanel.State's SaveDialog). One download at a time.
class FileDownload : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)

public:
    explicit FileDownload(ApiClient &api, QObject *parent = nullptr);

    bool busy() const { return m_busy; }

    // Fetches `path`; `ready` asks for the save dialog with `suggestedName` in the documents folder,
    // `failed` carries the message. Does nothing while a download runs.
    Q_INVOKABLE void start(const QString &path, const QVariantMap &query, const QString &suggestedName);
    // Writes the fetched file where the dialog chose (writeChosenFile). False with `failed` when it
    // cannot be written.
    Q_INVOKABLE bool save(const QUrl &file);
    // The person closed the dialog (saved or not): the download is over and its bytes are dropped.
    Q_INVOKABLE void finish();

Q_SIGNALS:
    void busyChanged();
    // The dialog opens in `folder`, with `suggestedFile` in it.
    void ready(const QUrl &folder, const QUrl &suggestedFile);
    void failed(const QString &message);

private:
    QCoro::Task<> fetch(QString path, ApiQuery query, QString name, LatestCall::Ticket ticket);
    void setBusy(bool busy);

    ApiClient &m_api;
    bool m_busy = false;
    QByteArray m_file;
    LatestCall m_calls;
};

} // namespace corvanel
