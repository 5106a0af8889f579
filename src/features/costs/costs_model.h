#pragma once

#include "core/latest_call.h"
#include "data/api/api_client.h"
#include "features/costs/costs_rules.h"
#include "state/file_download.h"

#include <QDate>
#include <QHash>
#include <QObject>
#include <QUrl>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

namespace corvanel {

class Clock;

// The costs page: the month shown (the current one at first), its report read once per month while
// the page lives, and the exports saved where the person picks in the save dialog.
class CostsModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString monthTitle READ monthTitle NOTIFY monthChanged)
    Q_PROPERTY(bool canGoForward READ canGoForward NOTIFY monthChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY reportChanged)
    Q_PROPERTY(bool failed READ failed NOTIFY reportChanged)
    Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY reportChanged)
    Q_PROPERTY(QString total READ total NOTIFY reportChanged)
    // In the report's order: {id, name, total, share (of the month's largest client, 0 to 1),
    // accounts: [{title, subtitle, amount}]}.
    Q_PROPERTY(QVariantList clients READ clients NOTIFY reportChanged)
    Q_PROPERTY(corvanel::FileDownload *download READ download CONSTANT)

public:
    explicit CostsModel(QObject *parent = nullptr);
    CostsModel(ApiClient &api, Clock &clock, QObject *parent = nullptr);

    QDate month() const { return m_month; }
    QString monthTitle() const;
    bool canGoForward() const;
    bool loading() const;
    bool failed() const { return m_errors.contains(costs::monthKey(m_month)); }
    QString errorMessage() const { return m_errors.value(costs::monthKey(m_month)); }
    QString total() const;
    QVariantList clients() const;
    FileDownload *download() { return &m_download; }

    Q_INVOKABLE void showPreviousMonth();
    Q_INVOKABLE void showNextMonth();
    // Fetches the shown month's export ("csv" or "pdf") of one client, or of all with an empty id,
    // through `download`. One at a time.
    Q_INVOKABLE void exportReport(const QString &clientId, const QString &clientName, const QString &format);

Q_SIGNALS:
    void monthChanged();
    void reportChanged();

private:
    void show(QDate month);
    QCoro::Task<> read(QString key, LatestCall::Ticket ticket);

    ApiClient &m_api;
    Clock &m_clock;
    QDate m_month;
    QHash<QString, costs::Report> m_reports;
    QHash<QString, QString> m_errors;
    LatestCall m_reads;
    FileDownload m_download;
};

} // namespace corvanel
