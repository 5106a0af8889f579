#pragma once

#include "core/clock.h"
#include "core/widgets/feedback.h"
#include "data/api/live_events.h"
#include "data/api/task_outcome.h"
#include "data/api/token_store.h"
#include "data/cache/app_db.h"
#include "data/repository.h"
#include "state/app_state.h"
#include "state/notifiers.h"
#include "support/server_process.h"

#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace corvanel::test {

// The program's state signed in as the owner of a fresh stand-in server (a child process), with its
// cache in a temporary folder, synchronised, and a stand-in window that keeps notices and questions.
// Call start() from initTestCase and stop() from cleanupTestCase; both fail the test they run in.
class SignedInProgram
{
public:
    ServerProcess server;

    AppState &state() { return *m_state; }

    void waitForSync() { QTRY_VERIFY_WITH_TIMEOUT(!m_state->repository()->isSyncing(), 30000); }

    void start()
    {
        QVERIFY2(server.start(), qPrintable(server.lastError()));
        QVERIFY(setupOwner(server.baseUrl()));
        m_db = std::make_unique<AppDb>(m_folder.path());
        m_tokens = std::make_unique<TokenStore>(std::make_unique<MemorySecureStore>());
        m_state = std::make_unique<AppState>(*m_db, *m_tokens, AppSettings{QString(), ThemeMode::System},
                                             Clock::system());
        const auto signedIn =
            finish(m_state->auth()->signIn(QString(), ownerPassword, server.baseUrl(), false, QStringLiteral("UTC")));
        QVERIFY(signedIn.value);
        QTRY_VERIFY(!m_state->me()->loading());
        waitForSync();
        Feedback::instance()->attachHost(&m_host);
    }

    void stop()
    {
        Feedback::instance()->detachHost(&m_host);
        m_state->live().stop();
        m_state->repository()->dispose();
        waitForSync();
        m_state.reset();
    }

private:
    QTemporaryDir m_folder;
    std::unique_ptr<AppDb> m_db;
    std::unique_ptr<TokenStore> m_tokens;
    std::unique_ptr<AppState> m_state;
    QObject m_host;
};

} // namespace corvanel::test
