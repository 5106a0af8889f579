#include "core/theme/system_appearance.h"

#include <QCoreApplication>
#include <QEvent>

#include <functional>
#include <optional>

#if defined(Q_OS_WIN)
#include <QSettings>
#include <qt_windows.h>
#elif defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#define CORVANEL_PORTAL 1
#endif

using namespace Qt::StringLiterals;

namespace corvanel {

namespace {

#ifdef CORVANEL_PORTAL
// The desktop portal's settings: the colour scheme everywhere, and the desktop's animation switch.
const QString kPortalService = u"org.freedesktop.portal.Desktop"_s;
const QString kPortalPath = u"/org/freedesktop/portal/desktop"_s;
const QString kPortalSettings = u"org.freedesktop.portal.Settings"_s;

std::optional<QVariant> readPortal(const QString &ns, const QString &key)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return std::nullopt;
    QDBusMessage call = QDBusMessage::createMethodCall(kPortalService, kPortalPath, kPortalSettings, u"Read"_s);
    call << ns << key;
    // Read at start only; a desktop without a portal must not hold the window back.
    const QDBusMessage reply = bus.call(call, QDBus::Block, 500);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return std::nullopt;
    QVariant v = reply.arguments().constFirst();
    // The portal wraps the value in one or two variants.
    while (v.canConvert<QDBusVariant>() && v.userType() == qMetaTypeId<QDBusVariant>())
        v = v.value<QDBusVariant>().variant();
    return v;
}

class PortalListener : public QObject
{
    Q_OBJECT

public:
    PortalListener(SystemAppearance *owner, std::function<void()> onChange)
        : QObject(owner), m_onChange(std::move(onChange))
    {
        QDBusConnection::sessionBus().connect(kPortalService, kPortalPath, kPortalSettings, u"SettingChanged"_s,
                                              this, SLOT(settingChanged(QString, QString, QDBusVariant)));
    }

private Q_SLOTS:
    void settingChanged(const QString &ns, const QString &key, const QDBusVariant &)
    {
        if ((ns == u"org.freedesktop.appearance" && key == u"color-scheme")
            || (ns == u"org.gnome.desktop.interface" && key == u"enable-animations"))
            m_onChange();
    }

private:
    std::function<void()> m_onChange;
};
#endif

std::optional<bool> envFlag(const char *name)
{
    const QByteArray v = qgetenv(name).trimmed().toLower();
    if (v == "1" || v == "true" || v == "on" || v == "dark")
        return true;
    if (v == "0" || v == "false" || v == "off" || v == "light")
        return false;
    return std::nullopt;
}

} // namespace

SystemAppearance::SystemAppearance(QObject *parent)
    : QObject(parent), m_dark(readPrefersDark()), m_reduced(readReducedMotion())
{
    // Platforms tell running programs of a new system theme with a theme-change event.
    qApp->installEventFilter(this);
#ifdef CORVANEL_PORTAL
    if (QDBusConnection::sessionBus().isConnected())
        new PortalListener(this, [this] { refresh(); });
#endif
}

SystemAppearance *SystemAppearance::instance()
{
    static SystemAppearance *appearance = new SystemAppearance(qApp);
    return appearance;
}

bool SystemAppearance::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == qApp && event->type() == QEvent::ThemeChange)
        refresh();
    return QObject::eventFilter(watched, event);
}

void SystemAppearance::refresh()
{
    const bool dark = readPrefersDark();
    if (dark != m_dark) {
        m_dark = dark;
        Q_EMIT prefersDarkChanged();
    }
    const bool reduced = readReducedMotion();
    if (reduced != m_reduced) {
        m_reduced = reduced;
        Q_EMIT reducedMotionChanged();
    }
}

bool SystemAppearance::readPrefersDark()
{
    if (const auto forced = envFlag("CORVANEL_THEME"))
        return *forced;
#if defined(Q_OS_WIN)
    const QSettings personalize(
        u"HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize"_s,
        QSettings::NativeFormat);
    return personalize.value(u"AppsUseLightTheme"_s, 1).toInt() == 0;
#elif defined(CORVANEL_PORTAL)
    // 1 asks for dark, 2 for light, 0 says nothing.
    if (const auto scheme = readPortal(u"org.freedesktop.appearance"_s, u"color-scheme"_s))
        return scheme->toUInt() == 1;
    return false;
#else
    return false;
#endif
}

bool SystemAppearance::readReducedMotion()
{
    if (const auto forced = envFlag("CORVANEL_REDUCED_MOTION"))
        return *forced;
#if defined(Q_OS_WIN)
    BOOL animations = TRUE;
    if (SystemParametersInfoW(SPI_GETCLIENTAREAANIMATION, 0, &animations, 0))
        return !animations;
    return false;
#elif defined(CORVANEL_PORTAL)
    if (const auto enabled = readPortal(u"org.gnome.desktop.interface"_s, u"enable-animations"_s))
        return !enabled->toBool();
    if (const auto factor = readPortal(u"org.kde.kdeglobals.KDE"_s, u"AnimationDurationFactor"_s))
        return factor->toDouble() == 0.0;
    return false;
#else
    return false;
#endif
}

} // namespace corvanel

#ifdef CORVANEL_PORTAL
#include "system_appearance.moc"
#endif
