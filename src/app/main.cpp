#include "app/startup.h"
#include "core/clock.h"
#include "core/debug_console.h"
#include "core/notifications.h"
#include "core/platform_info.h"
#include "core/presence_tracker.h"
#include "core/theme/design_setup.h"
#include "core/theme/theme.h"
#include "data/api/token_store.h"
#include "data/api/api_client.h"
#include "data/cache/app_db.h"
#include "data/repository.h"
#include "features/shell/shell_routes.h"
#include "state/app_state.h"
#include "state/notifiers.h"

#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QEventLoop>
#include <QQmlComponent>
#include <QQuickWindow>
#include <QUrl>

#include <qcoro/qcorotask.h>

namespace {

// Failures that escape an event handler are reported and the program goes on.
class GuardedApplication : public QGuiApplication
{
public:
    using QGuiApplication::QGuiApplication;

    bool notify(QObject *receiver, QEvent *event) override
    {
        try {
            return QGuiApplication::notify(receiver, event);
        } catch (...) {
            corvanel::reportUncaught(std::current_exception());
            return false;
        }
    }
};

// End-to-end runs name a QML driver that steers the window as a person would; it gets the window.
void startTestDriver(QQmlEngine &engine, QQuickWindow &window)
{
    const QString driver = qEnvironmentVariable("CORVANEL_E2E_DRIVER");
    if (driver.isEmpty())
        return;
    QQmlComponent component(&engine, QUrl::fromLocalFile(driver));
    QObject *made = component.createWithInitialProperties({{QStringLiteral("window"), QVariant::fromValue(&window)}});
    if (!made) {
        qWarning("E2E failed: driver not loaded: %s", qUtf8Printable(component.errorString()));
        QCoreApplication::exit(1);
        return;
    }
    made->setParent(&window);
}

// The cache's page cache first, then what the allocator keeps of the freed memory.
QCoro::Task<> releaseMemoryAfterSync(corvanel::AppDb &db)
{
    co_await db.releaseMemory();
    corvanel::releaseFreedMemory();
}

} // namespace

int main(int argc, char *argv[])
{
    using namespace corvanel;
    GuardedApplication app(argc, argv);
    // Before any window: the desktop ties the window and its notifications to this identity.
    registerProcessIdentity();
    QGuiApplication::setApplicationName(QStringLiteral("Corvanel"));
    QGuiApplication::setOrganizationName(QStringLiteral("Corvanel"));
    installFrameworkErrorHook();

    // The cache opens on its worker with the first read; the secure store is the system's.
    AppDb db;
    // End-to-end runs keep the secrets in memory so that they never touch the machine's keyring.
    std::unique_ptr<SecureStore> secure;
    if (qEnvironmentVariableIsSet("CORVANEL_TEST_MEMORY_KEYRING"))
        secure = std::make_unique<MemorySecureStore>();
    else
        secure = std::make_unique<KeychainStore>();
    TokenStore tokens(std::move(secure));
    // Bounded: a slow or broken cache or keyring delays the window by at most a few seconds.
    QCoro::Task<AppSettings> reading = readStartupSettings(db, tokens, Clock::system());

    // While the reads wait for the cache and the keyring, the fonts load and the first views compile
    // on the engine's loader thread.
    // A route whose page did not make it into the build would show a blank page when someone goes
    // there: refuse to start instead.
    if (const QStringList missing = ShellRoutes::missingViews(); !missing.isEmpty())
        qFatal("Pages missing from the program: %s", qPrintable(missing.join(u", ")));

    QQmlApplicationEngine engine;
    // Fonts, our style of the toolkit's controls and the design module, before any view loads.
    corvanel::setUpDesignSystem(engine);
    QObject::connect(&engine, &QQmlEngine::quit, &app, &QCoreApplication::quit, Qt::QueuedConnection);
    QObject::connect(&engine, &QQmlEngine::exit, &app, &QCoreApplication::exit, Qt::QueuedConnection);
    QQmlComponent mainView(&engine);
    mainView.loadUrl(QUrl(QStringLiteral("qrc:/Corvanel/Main.qml")), QQmlComponent::Asynchronous);

    const AppSettings settings = QCoro::waitFor(std::move(reading));
    AppState state(db, tokens, settings, Clock::system());

    // The window follows the theme chosen in the settings, from the first frame on.
    const auto followTheme = [&state] {
        Theme::instance()->setMode(state.settings()->themeModeText());
    };
    followTheme();
    QObject::connect(state.settings(), &SettingsNotifier::changed, &app, followTheme);

    // A full sync passes thousands of records through memory that is free again once it ends.
    QObject::connect(state.repository(), &Repository::syncingChanged, &app, [&db](bool syncing) {
        if (!syncing)
            runDetached(releaseMemoryAfterSync(db));
    });

    PresenceTracker presence(presenceHooks(state), Clock::system());
    presence.observeApplication();
    presence.start();
    if (mainView.isLoading()) {
        QEventLoop compiling;
        QObject::connect(&mainView, &QQmlComponent::statusChanged, &compiling, &QEventLoop::quit);
        compiling.exec();
    }
    const std::unique_ptr<QObject> root(mainView.create());
    if (!root) {
        qWarning("The window could not be made: %s", qUtf8Printable(mainView.errorString()));
        return 1;
    }

    // Desktop notifications and the first heartbeat start once the window is on screen.
    if (auto *window = qobject_cast<QQuickWindow *>(root.get())) {
        QObject::connect(
            window, &QQuickWindow::frameSwapped, &app,
            [&presence] {
                LocalNotifier::instance().init();
                presence.firstFrameShown();
            },
            Qt::SingleShotConnection);
        startTestDriver(engine, *window);
    }
    return QGuiApplication::exec();
}
