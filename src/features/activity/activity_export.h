#pragma once

#include "core/latest_call.h"
#include "features/activity/activity_rules.h"

#include <QObject>
#include <QStringList>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

namespace corvanel {

class ApiClient;
class Clock;

// The export sheet: the report's kind, period and format, the server's file fetched for the client
// chosen when the sheet opened, and the bytes saved where the person picks in the save dialog.
class ActivityExportModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString kind READ kind WRITE setKind NOTIFY choicesChanged)
    Q_PROPERTY(int days READ days WRITE setDays NOTIFY choicesChanged)
    // The format shown and used: always "csv" for sessions.
    Q_PROPERTY(QString format READ format WRITE setFormat NOTIFY choicesChanged)
    Q_PROPERTY(QStringList formats READ formats NOTIFY choicesChanged)
    Q_PROPERTY(QString subtitle READ subtitle NOTIFY openedChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)

public:
    explicit ActivityExportModel(QObject *parent = nullptr);
    ActivityExportModel(ApiClient &api, Clock &clock, QObject *parent = nullptr);

    QString kind() const { return m_choices.kind; }
    void setKind(const QString &kind);
    int days() const { return m_choices.days; }
    void setDays(int days);
    QString format() const { return m_choices.effectiveFormat(); }
    void setFormat(const QString &format);
    QStringList formats() const { return m_choices.formats(); }
    QString subtitle() const { return m_clientName.isEmpty() ? QStringLiteral("All clients") : m_clientName; }
    bool busy() const { return m_busy; }

    // The client (empty for all) as the sheet opens; later changes of the selection do not count.
    Q_INVOKABLE void open(const QString &clientId, const QString &clientName);
    // Fetches the report; `ready` asks for the save dialog, `failed` carries the message. Does nothing
    // while an export runs.
    Q_INVOKABLE void start();
    // Writes the fetched file where the dialog chose: a file address, or a path without a scheme (what
    // Qt's own save dialog gives for a typed name). False with `failed` when it cannot be written.
    Q_INVOKABLE bool save(const QUrl &file);
    // The person closed the dialog (saved or not): the export is over.
    Q_INVOKABLE void finish();

Q_SIGNALS:
    void choicesChanged();
    void openedChanged();
    void busyChanged();
    // The dialog opens in the documents folder, with the report's name.
    void ready(const QUrl &folder, const QUrl &suggestedFile);
    void failed(const QString &message);

private:
    QCoro::Task<> fetch(QString path, ApiQuery query, QString name, LatestCall::Ticket ticket);
    void setBusy(bool busy);

    ApiClient &m_api;
    Clock &m_clock;
    activity::ExportChoices m_choices;
    QString m_clientId;
    QString m_clientName;
    bool m_busy = false;
    QByteArray m_file;
    LatestCall m_calls;
};

} // namespace corvanel
