#pragma once

#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

namespace corvanel {

class AppState;

// What the server says about itself, asked once per run: whether it runs dry (publishes nothing for
// real and accepts test accounts) and its version. Until it answers, and when it cannot, it does not
// run dry and has no version; a failed ask is tried again by the next page that wants to know.
class ServerInfo : public QObject
{
    Q_OBJECT

public:
    static ServerInfo &of(AppState &state);

    bool dryRun() const { return m_dryRun; }
    // Empty until the server has answered.
    const QString &version() const { return m_version; }
    void fetch();

Q_SIGNALS:
    void changed();

private:
    explicit ServerInfo(AppState &state);
    QCoro::Task<> load();

    AppState &m_state;
    bool m_dryRun = false;
    QString m_version;
    bool m_asked = false;
};

} // namespace corvanel
