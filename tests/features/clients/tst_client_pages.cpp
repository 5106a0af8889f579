// The client editor and a client's page on the program's state, against the stand-in server (which
// runs dry): what they send, that each change is in the cache once they are done, and what a refused
// change leaves.
#include "core/clock.h"
#include "core/widgets/feedback.h"
#include "data/api/live_events.h"
#include "data/api/task_outcome.h"
#include "data/api/token_store.h"
#include "data/cache/app_db.h"
#include "data/repository.h"
#include "features/clients/client_pages.h"
#include "state/app_state.h"
#include "state/notifiers.h"
#include "support/server_process.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;
using namespace corvanel;
using namespace corvanel::test;

class TestClientPages : public QObject
{
    Q_OBJECT

private:
    ServerProcess m_server;
    QTemporaryDir m_folder;
    std::unique_ptr<AppDb> m_db;
    std::unique_ptr<TokenStore> m_tokens;
    std::unique_ptr<AppState> m_state;
    // Stands for the window, so that notices and questions are kept.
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

    // A new client is created with what was typed, is in the cache when the editor is done, and
    // becomes the selected client; editing it later keeps the selection, and a refused edit keeps
    // what was typed.
    void editorCreatesThenEdits()
    {
        m_state->selectedClientId()->select(std::nullopt);
        ClientEditorModel editor;
        QSignalSpy saved(&editor, &ClientEditorModel::saved);
        editor.start(QString());
        QVERIFY(editor.isNew());
        editor.setName(u"  "_s);
        editor.save();
        QVERIFY(!editor.saving());
        QCOMPARE(Feedback::instance()->noticeMessage(), u"Give the client a name."_s);

        editor.setName(u" Acme Co. "_s);
        editor.setZone(u"Asia/Tokyo"_s);
        editor.addTime(18, 30);
        editor.addTime(9, 0);
        editor.addTime(9, 0);
        QCOMPARE(editor.times(), (QStringList{u"09:00"_s, u"18:30"_s}));
        editor.save();
        QVERIFY(editor.saving());
        QTRY_COMPARE_WITH_TIMEOUT(saved.size(), 1, 30000);
        QVERIFY(!editor.saving());
        const ClientView selected = m_state->selectedClient();
        QCOMPARE(selected.name, u"Acme Co."_s);
        QCOMPARE(selected.timezone, u"Asia/Tokyo"_s);
        QCOMPARE(selected.postingTimes, (QStringList{u"09:00"_s, u"18:30"_s}));
        QCOMPARE(selected.color, u"#007AFF"_s);

        editor.start(selected.id);
        QVERIFY(!editor.isNew());
        QCOMPARE(editor.name(), u"Acme Co."_s);
        editor.removeTime(u"09:00"_s);
        editor.setNotes(u"Warm tone."_s);
        editor.save();
        QTRY_COMPARE_WITH_TIMEOUT(saved.size(), 2, 30000);
        QCOMPARE(m_state->clientView(selected.id).postingTimes, QStringList{u"18:30"_s});
        QCOMPARE(m_state->clientView(selected.id).notes, u"Warm tone."_s);
        QCOMPARE(m_state->selectedClientId()->clientIdText(), selected.id);

        // A colour the server does not take: the sheet keeps what was typed and can save again.
        editor.setColor(u"orange"_s);
        editor.setName(u"Acme Two"_s);
        editor.save();
        QTRY_VERIFY_WITH_TIMEOUT(!editor.saving(), 30000);
        QCOMPARE(saved.size(), 2);
        QVERIFY(Feedback::instance()->noticeError());
        QCOMPARE(Feedback::instance()->noticeMessage(), u"The colour must be a hash sign and six hexadecimal digits."_s);
        QCOMPARE(editor.name(), u"Acme Two"_s);
        QCOMPARE(m_state->clientView(selected.id).name, u"Acme Co."_s);
    }

    // On a dry-run server staff add test accounts named after the client, disconnect one after
    // confirming, and archive and unarchive; each shows on the page once the change is done.
    void detailChangesShowAfterTheirSync()
    {
        const QString id = m_state->selectedClientId()->clientIdText();
        QVERIFY(!id.isEmpty());
        ClientDetailModel detail;
        detail.setClientId(id);
        QVERIFY(detail.found());
        QTRY_VERIFY(detail.showsTestAccounts());
        QVERIFY(detail.showsArchive());
        QVERIFY(detail.showsNotes());

        detail.addTestAccount(u"x"_s);
        QTRY_COMPARE_WITH_TIMEOUT(detail.accounts().size(), 1, 30000);
        detail.addTestAccount(u"instagram"_s);
        QTRY_COMPARE_WITH_TIMEOUT(detail.accounts().size(), 2, 30000);
        QVariantMap x = detail.accounts().at(1).toMap();
        QCOMPARE(detail.accounts().at(0).toMap()[u"handle"_s].toString(), u"acmeco_ig2"_s);
        QCOMPARE(x[u"handle"_s].toString(), u"acmeco_x1"_s);
        QCOMPARE(x[u"stateLabel"_s].toString(), u"Connected"_s);

        detail.disconnect(x[u"id"_s].toString());
        QVERIFY(Feedback::instance()->confirmOpen());
        QCOMPARE(Feedback::instance()->confirmTitle(), u"Disconnect @acmeco_x1?"_s);
        Feedback::instance()->answerConfirm(true);
        QTRY_COMPARE_WITH_TIMEOUT(detail.accounts().at(1).toMap()[u"stateLabel"_s].toString(), u"Disconnected"_s,
                                  30000);
        QVERIFY(!detail.accounts().at(1).toMap()[u"offersOptions"_s].toBool());

        detail.toggleArchived();
        QTRY_VERIFY_WITH_TIMEOUT(detail.client().archived, 30000);
        QVERIFY(m_state->activeClients()->indexOfKey(id) < 0);
        detail.toggleArchived();
        QTRY_VERIFY_WITH_TIMEOUT(!detail.client().archived, 30000);
    }
};

QTEST_GUILESS_MAIN(TestClientPages)
#include "tst_client_pages.moc"
