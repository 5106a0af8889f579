// The settings page's models on the program's state against the stand-in server: a default changed
// and read back (null turns the digest off), the workspace renamed with the signed-in user following,
// and another device's session ended from the sessions list.
#include "features/settings/settings_model.h"
#include "support/signed_in_program.h"

#include <QJsonDocument>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace corvanel;
using namespace corvanel::test;

class TestSettingsModels : public QObject
{
    Q_OBJECT

private:
    SignedInProgram m_program;
    AppState *m_state = nullptr;

    void waitForSync() { m_program.waitForSync(); }

private Q_SLOTS:
    void initTestCase()
    {
        m_program.start();
        m_state = &m_program.state();
    }

    void cleanupTestCase() { m_program.stop(); }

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
        const HttpResult other = httpRequest("POST", m_program.server.baseUrl() + u"/api/auth/login"_s, login, {},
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
        const HttpResult refused = httpRequest("GET", m_program.server.baseUrl() + u"/api/auth/me"_s, {}, otherToken);
        QCOMPARE(refused.status, 401);
        QCOMPARE(refused.json().value(u"error"_s).toObject().value(u"code"_s).toString(), u"signed_out"_s);
    }
};

QTEST_MAIN(TestSettingsModels)
#include "tst_settings_models.moc"
