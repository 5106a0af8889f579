// The client editor and a client's page on the program's state, against the stand-in server (which
// runs dry): what they send, that each change is in the cache once they are done, and what a refused
// change leaves.
#include "features/clients/client_pages.h"
#include "support/signed_in_program.h"

#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace corvanel;
using namespace corvanel::test;

class TestClientPages : public QObject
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
