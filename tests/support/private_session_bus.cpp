/*
 * Runs a dbus-daemon child and points this process's environment at the address it prints.
 */
#include "support/private_session_bus.h"

#include <QStandardPaths>

using namespace Qt::StringLiterals;

namespace corvanel::test {

namespace {

QString daemonPath()
{
    return QStandardPaths::findExecutable(u"dbus-daemon"_s);
}

} // namespace

PrivateSessionBus::~PrivateSessionBus()
{
    if (m_daemon.state() != QProcess::NotRunning) {
        m_daemon.kill();
        m_daemon.waitForFinished();
    }
}

bool PrivateSessionBus::available()
{
    return !daemonPath().isEmpty();
}

bool PrivateSessionBus::start()
{
    // Without --nofork the daemon would detach from this QProcess and the destructor could not
    // kill it. The address goes to standard output, where it is read below.
    m_daemon.start(daemonPath(), {u"--session"_s, u"--nofork"_s, u"--print-address=1"_s});
    if (!m_daemon.waitForReadyRead(5000))
        return false;
    m_address = QString::fromUtf8(m_daemon.readLine()).trimmed();
    qputenv("DBUS_SESSION_BUS_ADDRESS", m_address.toUtf8());
    return !m_address.isEmpty();
}

} // namespace corvanel::test
