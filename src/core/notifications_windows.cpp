#include "core/notifications.h"

#include "build_config.h"
#include "core/debug_console.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <shobjidl.h>

#include <winrt/Windows.Data.Xml.Dom.h>
#include <winrt/Windows.Foundation.h>
#include <winrt/Windows.UI.Notifications.h>

#include <string>

namespace corvanel {

namespace {

using namespace winrt::Windows::UI::Notifications;

const std::wstring appId = QString::fromUtf16(build::notificationAppId).toStdWString();
const wchar_t appName[] = L"Corvanel";

QString messageOf(const winrt::hresult_error &e)
{
    return QString::fromStdWString(std::wstring(e.message()));
}

// A program that is not installed as a package names itself to the notification platform under its
// application user model id in the user's registry: the name shown on its notifications, and the
// class that would be started when one is clicked.
void registerAppId()
{
    const std::wstring key = std::wstring(L"Software\\Classes\\AppUserModelId\\") + appId;
    HKEY handle = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &handle,
                        nullptr) != ERROR_SUCCESS)
        throw NotificationError(QStringLiteral("cannot register the application id"));
    const auto set = [handle](const wchar_t *name, const std::wstring &value) {
        return RegSetValueExW(handle, name, 0, REG_SZ, reinterpret_cast<const BYTE *>(value.c_str()),
                              DWORD((value.size() + 1) * sizeof(wchar_t))) == ERROR_SUCCESS;
    };
    const std::wstring guid = L"{" + QString::fromUtf16(build::notificationGuid).toStdWString() + L"}";
    const bool ok = set(L"DisplayName", appName) && set(L"CustomActivator", guid);
    RegCloseKey(handle);
    if (!ok)
        throw NotificationError(QStringLiteral("cannot register the application id"));
}

// Toast notifications of the Windows notification centre.
class WindowsToastBackend : public NotificationBackend
{
public:
    void init() override
    {
        try {
            winrt::init_apartment(winrt::apartment_type::single_threaded);
        } catch (const winrt::hresult_error &) {
            // The window toolkit has set up this thread's apartment already.
        }
        registerAppId();
        try {
            m_notifier = ToastNotificationManager::CreateToastNotifier(appId);
        } catch (const winrt::hresult_error &e) {
            throw NotificationError(messageOf(e));
        }
    }

    void show(int id, const QString &title, const QString &body, Failed failed) override
    {
        try {
            const auto xml = ToastNotificationManager::GetTemplateContent(ToastTemplateType::ToastText02);
            const auto texts = xml.GetElementsByTagName(L"text");
            texts.Item(0).AppendChild(xml.CreateTextNode(title.toStdWString()));
            texts.Item(1).AppendChild(xml.CreateTextNode(body.toStdWString()));
            ToastNotification toast(xml);
            toast.Tag(std::to_wstring(id));
            m_notifier.Show(toast);
        } catch (const winrt::hresult_error &e) {
            failed(messageOf(e));
        }
    }

private:
    ToastNotifier m_notifier{nullptr};
};

} // namespace

void registerProcessIdentity()
{
    // Without it the process would show under a name Windows makes up, and toasts would not show.
    if (FAILED(SetCurrentProcessExplicitAppUserModelID(appId.c_str())))
        printToDebugConsole(QStringLiteral("Notifications unavailable: cannot set the application user model id"));
}

std::unique_ptr<NotificationBackend> makePlatformNotificationBackend()
{
    return std::make_unique<WindowsToastBackend>();
}

} // namespace corvanel
