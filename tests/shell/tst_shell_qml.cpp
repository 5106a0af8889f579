/*
 * Prepares the surroundings for the QML tests of the shell: once the engine exists, a cache in a
 * temporary folder, a token store and the application state are built in that order, each from the
 * ones before, and the design system is set up on the engine. The refresh token is written before
 * load(), so the state starts with it.
 */
#include "core/clock.h"
#include "core/theme/design_setup.h"
#include "data/api/token_store.h"
#include "data/cache/app_db.h"
#include "state/app_state.h"

#include <QQmlEngine>
#include <QTemporaryDir>
#include <QtQml/qqmlextensionplugin.h>
#include <QtQuickTest>

#include <qcoro/qcorotask.h>

#include <memory>

using namespace corvanel;
using namespace Qt::StringLiterals;

// A signed-in state whose server never answers, so the shell shows its sections (and goes offline).
class ShellSetup : public QObject
{
    Q_OBJECT

public Q_SLOTS:
    void qmlEngineAvailable(QQmlEngine *engine)
    {
        qputenv("CORVANEL_REDUCED_MOTION", "1");
        m_db = std::make_unique<AppDb>(m_dir.path());
        auto secure = std::make_unique<MemorySecureStore>();
        QCoro::waitFor(secure->write(TokenStore::refreshKey, u"refresh"_s));
        m_tokens = std::make_unique<TokenStore>(std::move(secure));
        QCoro::waitFor(m_tokens->load());
        m_state = std::make_unique<AppState>(*m_db, *m_tokens, AppSettings{u"http://127.0.0.1:9"_s, ThemeMode::Light},
                                             Clock::system());
        setUpDesignSystem(*engine);
    }
    // The cache's worker must end while the application still runs.
    void cleanupTestCase()
    {
        // The reverse of the building order: the state was made from the other two, so it goes
        // first.
        m_state.reset();
        m_tokens.reset();
        m_db.reset();
    }

private:
    QTemporaryDir m_dir;
    std::unique_ptr<AppDb> m_db;
    std::unique_ptr<TokenStore> m_tokens;
    std::unique_ptr<AppState> m_state;
};

QUICK_TEST_MAIN_WITH_SETUP(shell_qml, ShellSetup)
#include "tst_shell_qml.moc"
