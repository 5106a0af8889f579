#pragma once

#include <QProcess>
#include <QString>

namespace corvanel::test {

// A D-Bus session bus of the test's own, started by dbus-daemon and made this process's session bus
// (DBUS_SESSION_BUS_ADDRESS, which Qt reads on first use). Stopped when this object goes.
class PrivateSessionBus
{
public:
    PrivateSessionBus() = default;
    ~PrivateSessionBus();
    PrivateSessionBus(const PrivateSessionBus &) = delete;
    PrivateSessionBus &operator=(const PrivateSessionBus &) = delete;

    // Whether dbus-daemon is installed; without it a test skips.
    static bool available();
    // Starts the bus and waits (up to 5 s) for its address. False when it did not start.
    bool start();
    QString address() const { return m_address; }

private:
    QProcess m_daemon;
    QString m_address;
};

} // namespace corvanel::test
