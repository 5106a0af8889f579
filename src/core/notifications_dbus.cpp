#include "core/notifications.h"

#include "build_config.h"

#include <QGuiApplication>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusReply>
#include <QStringList>
#include <QVariantMap>

using namespace Qt::StringLiterals;

namespace corvanel {

namespace {

const QString service = u"org.freedesktop.Notifications"_s;
const QString path = u"/org/freedesktop/Notifications"_s;

// The freedesktop Notifications service on the session bus, as desktops on Linux provide it.
class FreedesktopBackend : public NotificationBackend
{
public:
    void init() override
    {
        QDBusConnection bus = QDBusConnection::sessionBus();
        if (!bus.isConnected())
            throw NotificationError(u"no session bus: "_s + bus.lastError().message());
        const QDBusConnectionInterface *daemon = bus.interface();
        if (!daemon)
            throw NotificationError(u"the session bus does not answer"_s);
        const QDBusReply<bool> running = daemon->isServiceRegistered(service);
        if (running.isValid() && running.value())
            return;
        // A service the bus starts on the first call counts as present too.
        const QDBusReply<QStringList> startable = daemon->activatableServiceNames();
        if (startable.isValid() && startable.value().contains(service))
            return;
        throw NotificationError(service + u" is not on the session bus"_s);
    }

    void show(int, const QString &title, const QString &body, Failed failed) override
    {
        // The service numbers notifications itself; replaces_id 0 asks for a new one.
        QDBusMessage call = QDBusMessage::createMethodCall(service, path, service, u"Notify"_s);
        // The desktop entry hint lets the desktop show the program's icon and apply its settings.
        const QVariantMap hints{{u"desktop-entry"_s, QString::fromUtf16(build::appId)}};
        call << u"Corvanel"_s << uint(0) << QString() << title << body << QStringList() << hints << int(-1);
        auto *watcher = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(call));
        QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                         [failed = std::move(failed)](QDBusPendingCallWatcher *w) {
                             const QDBusPendingReply<uint> reply = *w;
                             if (reply.isError())
                                 failed(reply.error().message());
                             w->deleteLater();
                         });
    }
};

} // namespace

void registerProcessIdentity()
{
    QGuiApplication::setDesktopFileName(QString::fromUtf16(build::appId));
}

std::unique_ptr<NotificationBackend> makePlatformNotificationBackend()
{
    return std::make_unique<FreedesktopBackend>();
}

} // namespace corvanel
