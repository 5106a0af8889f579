// The system's appearance read from the desktop portal, on a private session bus of the test's own.
// The portal here is served by the test's own thread: it can only answer while the program's event
// loop runs, as a busy or slow portal answers after start.
#include "core/theme/system_appearance.h"
#include "support/private_session_bus.h"

#include <QDBusConnection>
#include <QDBusVariant>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace corvanel;

namespace {

// The part of org.freedesktop.portal.Settings the program reads and listens to.
class PortalSettings : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")

public:
    QVariantMap values;

    void change(const QString &ns, const QString &key, const QVariant &value)
    {
        values.insert(ns + u'/' + key, value);
        Q_EMIT SettingChanged(ns, key, QDBusVariant(value));
    }

Q_SIGNALS:
    void SettingChanged(const QString &ns, const QString &key, const QDBusVariant &value);

public Q_SLOTS:
    QDBusVariant Read(const QString &ns, const QString &key)
    {
        // The real portal wraps the value twice.
        return QDBusVariant(QVariant::fromValue(QDBusVariant(values.value(ns + u'/' + key))));
    }
};

} // namespace

class SystemAppearanceTest : public QObject
{
    Q_OBJECT

private:
    corvanel::test::PrivateSessionBus m_bus;
    PortalSettings m_portal;

private Q_SLOTS:
    void initTestCase()
    {
        if (!corvanel::test::PrivateSessionBus::available())
            QSKIP("dbus-daemon is not installed");
        QVERIFY(m_bus.start());
        const QString address = m_bus.address();
        qunsetenv("CORVANEL_THEME");
        qunsetenv("CORVANEL_REDUCED_MOTION");

        QDBusConnection portalSide = QDBusConnection::connectToBus(address, u"portal"_s);
        QVERIFY(portalSide.registerObject(u"/org/freedesktop/portal/desktop"_s, &m_portal,
                                          QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals));
        QVERIFY(portalSide.registerService(u"org.freedesktop.portal.Desktop"_s));
    }

    // A dark desktop without animations: the answers arrive after start and are applied then; later
    // changes of the desktop follow.
    void appliesThePortalsAnswersWhenTheyArrive()
    {
        m_portal.values = {{u"org.freedesktop.appearance/color-scheme"_s, 1u},
                           {u"org.gnome.desktop.interface/enable-animations"_s, false}};
        SystemAppearance *appearance = SystemAppearance::instance();
        QSignalSpy darkChanged(appearance, &SystemAppearance::prefersDarkChanged);
        QSignalSpy reducedChanged(appearance, &SystemAppearance::reducedMotionChanged);
        QTRY_VERIFY(appearance->prefersDark());
        QTRY_VERIFY(appearance->reducedMotion());
        QCOMPARE(darkChanged.size(), 1);
        QCOMPARE(reducedChanged.size(), 1);

        m_portal.change(u"org.freedesktop.appearance"_s, u"color-scheme"_s, 2u);
        QTRY_VERIFY(!appearance->prefersDark());
        m_portal.change(u"org.gnome.desktop.interface"_s, u"enable-animations"_s, true);
        QTRY_VERIFY(!appearance->reducedMotion());
    }
};

QTEST_GUILESS_MAIN(SystemAppearanceTest)
#include "tst_system_appearance.moc"
