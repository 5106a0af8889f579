// The freedesktop notification service, on a private session bus of the test's own.
#include "core/notifications.h"
#include "support/private_session_bus.h"

#include <QDBusConnection>
#include <QRegularExpression>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace corvanel;

namespace {

// The part of org.freedesktop.Notifications the program calls.
class NotificationsService : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

public:
    // The arguments the test checks; Notify drops the icon, the actions and the hints.
    struct Call
    {
        QString app;
        uint replaces;
        QString summary;
        QString body;
        int timeout;
    };
    QList<Call> calls;

public Q_SLOTS:
    // Qt D-Bus picks the slot by name and argument types, so the parameters must map to the wire
    // types susssasa{sv}i, with an unsigned id as the reply.
    uint Notify(const QString &app, uint replaces, const QString &, const QString &summary,
                const QString &body, const QStringList &, const QVariantMap &, int timeout)
    {
        calls.append({app, replaces, summary, body, timeout});
        // Taken after the append, so the first id is 1; the protocol does not use 0 as an id.
        return uint(calls.size());
    }
};

} // namespace

class NotificationsDBusTest : public QObject
{
    Q_OBJECT

private:
    corvanel::test::PrivateSessionBus m_bus;

private Q_SLOTS:
    void initTestCase()
    {
        // A skip in initTestCase skips the test slots that follow as well.
        if (!corvanel::test::PrivateSessionBus::available())
            QSKIP("dbus-daemon is not installed");
        QVERIFY(m_bus.start());
    }

    void serviceGetsTheNotification()
    {
        LocalNotifier notifier(makePlatformNotificationBackend());
        QTest::ignoreMessage(
            QtDebugMsg, QRegularExpression(u"^Notifications unavailable: org.freedesktop.Notifications"_s));
        // The bus is running but nobody owns the service name yet. This failure must not be final,
        // as the same notifier tries again below.
        notifier.init();
        QVERIFY(!notifier.isInitialised());

        // A named connection of its own keeps the service apart from the notifier's connection.
        QDBusConnection serviceSide = QDBusConnection::connectToBus(m_bus.address(), u"service"_s);
        NotificationsService service;
        QVERIFY(serviceSide.registerObject(u"/org/freedesktop/Notifications"_s, &service,
                                           QDBusConnection::ExportAllSlots));
        // The object is registered before the name, so a caller that sees the name also finds the
        // object.
        QVERIFY(serviceSide.registerService(u"org.freedesktop.Notifications"_s));
        notifier.init();
        QVERIFY(notifier.isInitialised());
        notifier.show(u"Published"_s, u"Bloom"_s);
        // The service runs on this thread, so the call arrives while QTRY_COMPARE spins the event
        // loop.
        QTRY_COMPARE(service.calls.size(), 1);
        QCOMPARE(service.calls.at(0).app, u"Corvanel"_s);
        // 0 replaces no earlier notification, and a timeout of -1 leaves the duration to the
        // service.
        QCOMPARE(service.calls.at(0).replaces, 0u);
        QCOMPARE(service.calls.at(0).summary, u"Published"_s);
        QCOMPARE(service.calls.at(0).body, u"Bloom"_s);
        QCOMPARE(service.calls.at(0).timeout, -1);

        // A service that has gone by the next call: reported, and the program goes on.
        QVERIFY(serviceSide.unregisterService(u"org.freedesktop.Notifications"_s));
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression(u"^Notification failed: "_s));
        notifier.show(u"Second"_s, QString());
        // The error reply comes through the event loop too. With no new call to poll for, a fixed
        // wait leaves time for it.
        QTest::qWait(300);
        QCOMPARE(service.calls.size(), 1);
        QDBusConnection::disconnectFromBus(u"service"_s);
    }
};

QTEST_GUILESS_MAIN(NotificationsDBusTest)
#include "tst_notifications_dbus.moc"
