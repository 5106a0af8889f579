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
#include <QDBusPendingCallWatcher>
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

// Asks the portal for one setting without waiting for it: `answer` gets the value when the reply
// comes, or nothing when there is no portal, no such setting or no reply in time. A slow portal must
// not hold the window back, and its answer is applied whenever it arrives.
void readPortal(QObject *context, const QString &ns, const QString &key,
                std::function<void(std::optional<QVariant>)> answer)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        answer(std::nullopt);
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(kPortalService, kPortalPath, kPortalSettings, u"Read"_s);
    call << ns << key;
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, 500), context);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, context,
                     [watcher, answer = std::move(answer)] {
                         watcher->deleteLater();
                         const QDBusMessage reply = watcher->reply();
                         if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
                             answer(std::nullopt);
                             return;
                         }
                         QVariant v = reply.arguments().constFirst();
                         // The portal wraps the value in one or two variants.
                         while (v.userType() == qMetaTypeId<QDBusVariant>())
                             v = v.value<QDBusVariant>().variant();
                         answer(v);
                     });
}

class PortalListener : public QObject
{
    Q_OBJECT

public:
    PortalListener(SystemAppearance *owner, std::function<void()> onChange)
        : QObject(owner), m_onChange(std::move(onChange))
    {
        // The slot leaves out the new value, which is read again: this Qt's D-Bus refuses to connect
        // a slot that takes the signal's variant argument.
        QDBusConnection::sessionBus().connect(kPortalService, kPortalPath, kPortalSettings, u"SettingChanged"_s,
                                              this, SLOT(settingChanged(QString,QString)));
    }

private Q_SLOTS:
    void settingChanged(const QString &ns, const QString &key)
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

SystemAppearance::SystemAppearance(QObject *parent) : QObject(parent)
{
    // Platforms tell running programs of a new system theme with a theme-change event.
    qApp->installEventFilter(this);
#ifdef CORVANEL_PORTAL
    if (QDBusConnection::sessionBus().isConnected())
        new PortalListener(this, [this] { refresh(); });
#endif
    refresh();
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

void SystemAppearance::setPrefersDark(bool dark)
{
    if (dark == m_dark)
        return;
    m_dark = dark;
    Q_EMIT prefersDarkChanged();
}

void SystemAppearance::setReducedMotion(bool reduced)
{
    if (reduced == m_reduced)
        return;
    m_reduced = reduced;
    Q_EMIT reducedMotionChanged();
}

void SystemAppearance::refresh()
{
    if (const auto forced = envFlag("CORVANEL_THEME"))
        setPrefersDark(*forced);
    else
        readPrefersDark();
    if (const auto forced = envFlag("CORVANEL_REDUCED_MOTION"))
        setReducedMotion(*forced);
    else
        readReducedMotion();
}

void SystemAppearance::readPrefersDark()
{
#if defined(Q_OS_WIN)
    const QSettings personalize(
        u"HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize"_s,
        QSettings::NativeFormat);
    setPrefersDark(personalize.value(u"AppsUseLightTheme"_s, 1).toInt() == 0);
#elif defined(CORVANEL_PORTAL)
    // 1 asks for dark, 2 for light, 0 says nothing.
    readPortal(this, u"org.freedesktop.appearance"_s, u"color-scheme"_s,
               [this](std::optional<QVariant> scheme) { setPrefersDark(scheme && scheme->toUInt() == 1); });
#endif
}

void SystemAppearance::readReducedMotion()
{
#if defined(Q_OS_WIN)
    BOOL animations = TRUE;
    setReducedMotion(SystemParametersInfoW(SPI_GETCLIENTAREAANIMATION, 0, &animations, 0) && !animations);
#elif defined(CORVANEL_PORTAL)
    // GNOME's animation switch, else KDE's animation speed (0 turns animations off).
    readPortal(this, u"org.gnome.desktop.interface"_s, u"enable-animations"_s,
               [this](std::optional<QVariant> enabled) {
                   if (enabled) {
                       setReducedMotion(!enabled->toBool());
                       return;
                   }
                   readPortal(this, u"org.kde.kdeglobals.KDE"_s, u"AnimationDurationFactor"_s,
                              [this](std::optional<QVariant> factor) {
                                  setReducedMotion(factor && factor->toDouble() == 0.0);
                              });
               });
#endif
}

} // namespace corvanel

#ifdef CORVANEL_PORTAL
#include "system_appearance.moc"
#endif
