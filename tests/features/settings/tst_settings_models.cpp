// The settings page's models on the program's state against the stand-in server: a default changed
// and read back (null turns the digest off), the workspace renamed with the signed-in user following,
// and another device's session ended from the sessions list.
#include "core/clock.h"
#include "core/widgets/feedback.h"
#include "data/api/live_events.h"
#include "data/api/task_outcome.h"
#include "data/api/token_store.h"
#include "data/cache/app_db.h"
#include "data/repository.h"
#include "features/settings/settings_model.h"
#include "state/app_state.h"
#include "state/notifiers.h"
#include "support/server_process.h"

#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;
using namespace corvanel;
using namespace corvanel::test;

class TestSettingsModels : public QObject
{
    Q_OBJECT

private:
    ServerProcess m_server;
    QTemporaryDir m_folder;
    std::unique_ptr<AppDb> m_db;
    std::unique_ptr<TokenStore> m_tokens;
    std::unique_ptr<AppState> m_state;
    // Stands for the window, so that notices are kept.
    QObject m_host;

    void waitForSync() { QTRY_VERIFY_WITH_TIMEOUT(!m_state->repository()->isSyncing(), 30000); }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(m_server.start(), qPrintable(m_server.lastError()));
        QVERIFY(setupOwner(m_server.baseUrl()));
        m_db = std::make_unique<AppDb>(m_folder.path());
        m_tokens = std::make_unique<TokenStore>(std::make_unique<MemorySecureStore>());
        m_state = std::make_unique<AppState>(*m_db, *m_tokens, AppSettings{QString(), ThemeMode::System},
                                             Clock::system());
        const auto signedIn =
            finish(m_state->auth()->signIn(QString(), ownerPassword, m_server.baseUrl(), false, u"UTC"_s));
        QVERIFY(signedIn.value);
        QTRY_VERIFY(!m_state->me()->loading());
        waitForSync();
        Feedback::instance()->attachHost(&m_host);
    }

    void cleanupTestCase()
    {
        Feedback::instance()->detachHost(&m_host);
        m_state->live().stop();
        m_state->repository()->dispose();
        waitForSync();
        m_state.reset();
    }

    // One key per change; the row shows what the server holds after it, null reading "Off".
    void defaultsChangeAndReadBack()
    {
        SettingsModel settings;
        QVERIFY(settings.showsDefaults());
        QTRY_VERIFY_WITH_TIMEOUT(settings.hasDefaults(), 10000);
        settings.patch(u"digest_hour"_s, 8);
        QTRY_COMPARE_WITH_TIMEOUT(settings.digestText(), u"8:00"_s, 10000);
        settings.patch(u"digest_hour"_s, QVariant::fromValue(nullptr));
        QTRY_COMPARE_WITH_TIMEOUT(settings.digestText(), u"Off"_s, 10000);
        settings.patch(u"retention_days"_s, 730);
        QTRY_COMPARE_WITH_TIMEOUT(settings.retentionText(), u"730 days"_s, 10000);
        settings.patch(u"location_tracking"_s, true);
        QTRY_VERIFY_WITH_TIMEOUT(settings.locationTracking(), 10000);
        // A refused value says why and changes nothing.
        settings.patch(u"digest_hour"_s, 24);
        QTRY_VERIFY_WITH_TIMEOUT(Feedback::instance()->noticeError(), 10000);
        QCOMPARE(settings.digestText(), u"Off"_s);
    }

    // A blank answer sends nothing; a rename reaches the team and the signed-in user.
    void renameFollowsEverywhere()
    {
        TeamModel team;
        QTRY_VERIFY_WITH_TIMEOUT(!team.loading(), 10000);
        QVERIFY(team.isOwner());
        const QString before = team.name();
        Feedback::instance()->showNotice(u"before"_s);
        team.rename(u"   "_s);
        QTest::qWait(200);
        QCOMPARE(Feedback::instance()->noticeMessage(), u"before"_s);
        team.rename(u"  Northwind Agency  "_s);
        QTRY_COMPARE_WITH_TIMEOUT(Feedback::instance()->noticeMessage(), u"Renamed"_s, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(team.name(), u"Northwind Agency"_s, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(m_state->me()->workspaceName(), u"Northwind Agency"_s, 10000);
        QVERIFY(before != team.name());
    }

    // Another device of the same user is listed open and can be signed out; this device cannot. Once
    // ended, the other device's token is refused as signed out.
    void otherDeviceSignedOut()
    {
        const QByteArray login =
            QJsonDocument(QJsonObject{{u"password"_s, ownerPassword}}).toJson(QJsonDocument::Compact);
        const HttpResult other = httpRequest("POST", m_server.baseUrl() + u"/api/auth/login"_s, login, {},
                                             {{"X-Tamvo-Device", "Second laptop"}});
        QCOMPARE(other.status, 200);
        const QString otherToken = other.json().value(u"access_token"_s).toString();

        SessionsModel sessions;
        QTRY_VERIFY_WITH_TIMEOUT(!sessions.loading(), 10000);
        auto row = [&](const QString &title) -> std::optional<settings::SessionRow> {
            for (const settings::SessionRow &r : sessions.rows()) {
                if (r.title == title)
                    return r;
            }
            return std::nullopt;
        };
        const auto second = row(u"Second laptop"_s);
        QVERIFY(second && second->open && second->canSignOut);
        const auto mine = std::find_if(sessions.rows().cbegin(), sessions.rows().cend(),
                                       [](const settings::SessionRow &r) { return r.title.endsWith(u" (this device)"_s); });
        QVERIFY(mine != sessions.rows().cend());
        QVERIFY(mine->open && !mine->canSignOut);

        sessions.signOut(second->id);
        QTRY_VERIFY_WITH_TIMEOUT(row(u"Second laptop"_s) && !row(u"Second laptop"_s)->open, 10000);
        QVERIFY(sessions.hasEnded());
        const HttpResult refused = httpRequest("GET", m_server.baseUrl() + u"/api/auth/me"_s, {}, otherToken);
        QCOMPARE(refused.status, 401);
        QCOMPARE(refused.json().value(u"error"_s).toObject().value(u"code"_s).toString(), u"signed_out"_s);
    }
};

QTEST_MAIN(TestSettingsModels)
#include "tst_settings_models.moc"
