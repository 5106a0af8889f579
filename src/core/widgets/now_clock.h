#pragma once

#include "core/clock.h"

#include <QObject>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

namespace corvanel {

// The present time of day ("14:30") in a client's zone (the machine's own when none is given),
// refreshed every 20 seconds while `running`.
class NowClock : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString timezone READ timezone WRITE setTimezone NOTIFY textChanged)
    Q_PROPERTY(bool running READ running WRITE setRunning NOTIFY runningChanged)
    Q_PROPERTY(QString text READ text NOTIFY textChanged)

public:
    static constexpr int kRefreshMs = 20'000;

    explicit NowClock(QObject *parent = nullptr);

    QString timezone() const { return m_zone; }
    void setTimezone(const QString &zone);
    bool running() const { return m_timer.isActive(); }
    void setRunning(bool running);
    QString text() const { return m_text; }

    // Tests read the present from a clock they move.
    void setClock(const Clock *clock);
    Q_INVOKABLE void refresh();

Q_SIGNALS:
    void textChanged();
    void runningChanged();

private:
    const Clock *m_clock = &Clock::system();
    QString m_zone;
    QString m_text;
    QTimer m_timer;
};

} // namespace corvanel
