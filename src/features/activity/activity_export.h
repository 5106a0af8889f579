#pragma once

#include "features/activity/activity_rules.h"
#include "state/file_download.h"

#include <QObject>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

namespace corvanel {

class ApiClient;
class Clock;

// The export sheet: the report's kind, period and format, and the server's file for the client chosen
// when the sheet opened, fetched by `download` and saved where the person picks in its save dialog.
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
    Q_PROPERTY(corvanel::FileDownload *download READ download CONSTANT)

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
    FileDownload *download() { return &m_download; }

    // The client (empty for all) as the sheet opens; later changes of the selection do not count.
    Q_INVOKABLE void open(const QString &clientId, const QString &clientName);
    // Fetches the report through `download`. Does nothing while an export runs.
    Q_INVOKABLE void start();

Q_SIGNALS:
    void choicesChanged();
    void openedChanged();

private:
    Clock &m_clock;
    activity::ExportChoices m_choices;
    QString m_clientId;
    QString m_clientName;
    FileDownload m_download;
};

} // namespace corvanel
