#pragma once

#include <QJsonObject>
#include <QString>

#include <functional>
#include <memory>
#include <stdexcept>

namespace corvanel {

// The platform's notification service refused or is missing.
class NotificationError : public std::runtime_error
{
public:
    explicit NotificationError(const QString &message) : std::runtime_error(message.toStdString()) {}
};

// One platform's desktop notification service.
class NotificationBackend
{
public:
    using Failed = std::function<void(const QString &reason)>;

    virtual ~NotificationBackend() = default;
    // Connects to the service; throws NotificationError when there is none to use.
    virtual void init() = 0;
    // Asks the user for permission to notify, on platforms that have such a permission.
    virtual void requestPermission() {}
    // Shows one notification with the platform's default look. A refusal, now or later, goes to `failed`.
    virtual void show(int id, const QString &title, const QString &body, Failed failed) = 0;
};

// Names the program to the desktop; called before the first window exists, since Windows ties the
// taskbar button and every toast to the application user model id the process has then, and Linux
// desktops find the program's desktop entry (and so its icon and notification settings) by this name.
void registerProcessIdentity();

// The platform's own service: toast notifications on Windows (registered as "App.Tamvo.Desktop"),
// the freedesktop Notifications service over D-Bus elsewhere.
std::unique_ptr<NotificationBackend> makePlatformNotificationBackend();

// Desktop notifications. Until init() has succeeded every call does nothing, so a computer without a
// notification service runs the program as usual; failures are only reported on the debug console.
class LocalNotifier
{
public:
    explicit LocalNotifier(std::unique_ptr<NotificationBackend> backend);

    // The one notifier of the program, on the platform's service.
    static LocalNotifier &instance();

    bool isInitialised() const { return m_initialised; }
    // Connects to the service once; later calls do nothing.
    void init();
    void requestPermission();
    void show(const QString &title, const QString &body);

private:
    std::unique_ptr<NotificationBackend> m_backend;
    bool m_initialised = false;
    int m_nextId = 0;
};

// What a live "notification" event shows: as a desktop notification (title and body) and, while the
// shell is on screen, as a notice.
struct LiveNotification
{
    static inline const QString defaultTitle = QStringLiteral("Corvanel");

    QString title{};
    QString body{};
    // The notice is shown as an error: the event's kind speaks of a failure or of reconnecting.
    bool error = false;

    // The title, followed by " — " and the body when there is one.
    QString noticeText() const;

    // From the event's data: `title` (the default title when absent), `body` (empty when absent) and
    // `kind`.
    static LiveNotification fromEventData(const QJsonObject &data);

    friend bool operator==(const LiveNotification &, const LiveNotification &) = default;
};

} // namespace corvanel
