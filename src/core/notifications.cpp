/*
 * Puts a guard around the platform's notification backend and turns live event data into
 * notification text. An exception from a backend call ends here, so callers need no handling of
 * their own. The two halves share no state: a caller passes the title and body on to show().
 */
#include "core/notifications.h"

#include "core/debug_console.h"

#include <optional>

using namespace Qt::StringLiterals;

namespace corvanel {

LocalNotifier::LocalNotifier(std::unique_ptr<NotificationBackend> backend) : m_backend(std::move(backend)) {}

LocalNotifier &LocalNotifier::instance()
{
    static LocalNotifier notifier(makePlatformNotificationBackend());
    return notifier;
}

void LocalNotifier::init()
{
    if (m_initialised)
        return;
    try {
        m_backend->init();
        // Set only after the backend's init() returns, so a failed attempt leaves it false and a
        // later call tries again.
        m_initialised = true;
    } catch (...) {
        printToDebugConsole(u"Notifications unavailable: "_s + describeError(std::current_exception()));
    }
}

void LocalNotifier::requestPermission()
{
    if (!m_initialised)
        return;
    try {
        m_backend->requestPermission();
    } catch (...) {
        // Without permission notifications simply do not show.
    }
}

void LocalNotifier::show(const QString &title, const QString &body)
{
    if (!m_initialised)
        return;
    const int id = m_nextId++;
    // Captures nothing, so a backend may keep it and call it after show() has returned.
    const auto failed = [](const QString &reason) {
        printToDebugConsole(u"Notification failed: "_s + reason);
    };
    try {
        m_backend->show(id, title, body, failed);
    } catch (...) {
        failed(describeError(std::current_exception()));
    }
}

QString LiveNotification::noticeText() const
{
    return body.isEmpty() ? title : title + u" — "_s + body;
}

LiveNotification LiveNotification::fromEventData(const QJsonObject &data)
{
    // A missing key, null or number counts as absent; an empty string counts as present, so an
    // empty title stays empty.
    const auto text = [&data](const QString &key) -> std::optional<QString> {
        const QJsonValue value = data.value(key);
        return value.isString() ? std::optional<QString>(value.toString()) : std::nullopt;
    };
    LiveNotification n;
    n.title = text(u"title"_s).value_or(defaultTitle);
    n.body = text(u"body"_s).value_or(QString());
    const QString kind = text(u"kind"_s).value_or(QString());
    // Matches case-sensitively anywhere in the kind: "send_failed" is an error, "FAILED" is not.
    n.error = kind.contains(u"fail"_s) || kind.contains(u"reconnect"_s);
    return n;
}

} // namespace corvanel
