// The sign-in page in a window, against a scripted server the QML tests give their answers to.
#include "core/clock.h"
#include "core/theme/design_setup.h"
#include "data/api/token_store.h"
#include "data/cache/app_db.h"
#include "state/app_state.h"
#include "support/scripted_server.h"

#include <QJsonObject>
#include <QQmlContext>
#include <QQmlEngine>
#include <QTemporaryDir>
#include <QtQml/qqmlextensionplugin.h>
#include <QtQuickTest>

#include <memory>

using namespace corvanel;
using namespace corvanel::test;

// What the tests tell the server to answer next, as `server.answer(status, body, path)`.
class ServerScript : public QObject
{
    Q_OBJECT

public:
    explicit ServerScript(ScriptedServer &server) : m_server(server) {}

    Q_INVOKABLE void answer(int status, const QJsonObject &body, const QString &path)
    {
        m_server.enqueueJson(status, body, path);
    }

private:
    ScriptedServer &m_server;
};

// A signed-out program whose stored server is the scripted one, so each page checks it by itself.
class AuthSetup : public QObject
{
    Q_OBJECT

public Q_SLOTS:
    void qmlEngineAvailable(QQmlEngine *engine)
    {
        qputenv("CORVANEL_REDUCED_MOTION", "1");
        m_server = std::make_unique<ScriptedServer>();
        m_script = std::make_unique<ServerScript>(*m_server);
        m_db = std::make_unique<AppDb>(m_dir.path());
        m_tokens = std::make_unique<TokenStore>(std::make_unique<MemorySecureStore>());
        m_state = std::make_unique<AppState>(*m_db, *m_tokens, AppSettings{m_server->url(), ThemeMode::Light},
                                             Clock::system());
        setUpDesignSystem(*engine);
        engine->rootContext()->setContextProperty(QStringLiteral("server"), m_script.get());
    }
    // The cache's worker must end while the application still runs.
    void cleanupTestCase()
    {
        m_state.reset();
        m_tokens.reset();
        m_db.reset();
        m_script.reset();
        m_server.reset();
    }

private:
    QTemporaryDir m_dir;
    std::unique_ptr<ScriptedServer> m_server;
    std::unique_ptr<ServerScript> m_script;
    std::unique_ptr<AppDb> m_db;
    std::unique_ptr<TokenStore> m_tokens;
    std::unique_ptr<AppState> m_state;
};

QUICK_TEST_MAIN_WITH_SETUP(auth_qml, AuthSetup)
#include "tst_auth_qml.moc"
