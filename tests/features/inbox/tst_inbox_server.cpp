// The inbox screen and the conversation sheet of a signed-in program against the stand-in server's
// demo workspace: counts on the pills, "Check now", replies, and a thread handled from the sheet.
#include "core/clock.h"
#include "data/api/api_client.h"
#include "data/api/live_events.h"
#include "data/api/task_outcome.h"
#include "data/api/token_store.h"
#include "data/cache/app_db.h"
#include "data/repository.h"
#include "features/inbox/inbox_screen_model.h"
#include "features/inbox/thread_sheet_model.h"
#include "server/local_server.h"
#include "state/app_state.h"
#include "state/notifiers.h"

#include <QSignalSpy>
#include <QtTest>

using namespace Qt::StringLiterals;
using namespace corvanel;
using namespace corvanel::test;

namespace {

struct Shown
{
    QString message;
    bool error;
};

// Collects the notices a model shows.
template <typename Model> QList<Shown> *collect(Model &model)
{
    auto *notices = new QList<Shown>;
    QObject::connect(&model, &Model::notice, &model, [notices](const QString &m, bool e) {
        notices->append({m, e});
    });
    QObject::connect(&model, &QObject::destroyed, [notices] { delete notices; });
    return notices;
}

bool settled(InboxScreenModel &screen)
{
    return QTest::qWaitFor([&] { return !screen.list()->loading() && !screen.list()->loadingMore(); }, 10000);
}

} // namespace

class TestInboxServer : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<LocalServer> m_server;
    QTemporaryDir m_dir;
    std::unique_ptr<ManualClock> m_clock;
    std::unique_ptr<AppDb> m_db;
    std::unique_ptr<TokenStore> m_tokens;
    std::unique_ptr<AppState> m_state;

    // The messages of a thread as the server holds them.
    QJsonArray messagesOf(const QString &id) const
    {
        return m_server->asOwner("GET", u"/api/inbox/"_s + id).json().value(u"messages"_s).toArray();
    }

    // The first listed thread of the demo that matches.
    InboxThread firstThread(const std::function<bool(const QJsonObject &)> &match) const
    {
        const QJsonArray items =
            m_server->asOwner("GET", u"/api/inbox?limit=200"_s).json().value(u"items"_s).toArray();
        for (const QJsonValue &item : items) {
            if (match(item.toObject()))
                return InboxThread(item.toObject());
        }
        return {};
    }

    int setStatusOnServer(const QString &id, const QString &status) const
    {
        return m_server->asOwner("PATCH", u"/api/inbox/"_s + id, QJsonObject{{u"status"_s, status}}).status;
    }

    std::unique_ptr<ThreadSheetModel> openSheet(const QString &id)
    {
        auto sheet = std::make_unique<ThreadSheetModel>(*m_state);
        sheet->setThreadId(id);
        if (!QTest::qWaitFor([&] { return !sheet->loading(); }, 10000))
            qWarning("The conversation did not load in time");
        return sheet;
    }

private Q_SLOTS:
    void initTestCase()
    {
        server::ServerOptions options;
        options.demo = true;
        m_server = std::make_unique<LocalServer>(options);
        QVERIFY(m_server->startWithOwner());
        m_clock = std::make_unique<ManualClock>(QDateTime::currentDateTimeUtc(), 0.02);
        m_db = std::make_unique<AppDb>(m_dir.path(), *m_clock);
        m_tokens = std::make_unique<TokenStore>(std::make_unique<MemorySecureStore>());
        m_state = std::make_unique<AppState>(*m_db, *m_tokens, AppSettings{m_server->url({}), ThemeMode::System},
                                             Clock::system());
        QVERIFY(finish(m_state->api().signIn({}, ownerPassword, false, u"UTC"_s)).value);
        finish(m_state->repository()->syncAll()).result();
        QVERIFY(QTest::qWaitFor([this] { return !m_state->accounts().isEmpty(); }, 10000));
    }

    void cleanupTestCase()
    {
        m_state->repository()->dispose();
        QVERIFY(QTest::qWaitFor([this] { return !m_state->repository()->isDraining(); }, 10000));
    }

    // "To do" counts every pill with what the server counts, zero included; "Handled" counts none.
    // Spam is left out of "All".
    void pillsAndList()
    {
        InboxScreenModel screen(*m_state);
        screen.setStatus(u"open"_s);
        screen.setLabel(u"all"_s);
        QVERIFY(settled(screen));
        QVERIFY(QTest::qWaitFor([&] { return screen.counts().has_value(); }, 10000));
        const QJsonObject counts = m_server->asOwner("GET", u"/api/inbox/counts"_s).json();
        const QVariantList pills = screen.pills();
        QCOMPARE(pills.size(), 6);
        for (const QVariant &pill : pills) {
            const QVariantMap p = pill.toMap();
            const int count = counts.value(p[u"key"_s].toString()).toInt();
            QVERIFY2(p[u"accessibleName"_s].toString().endsWith(u", %1 to do"_s.arg(count)),
                     qPrintable(p[u"accessibleName"_s].toString()));
            QCOMPARE(p[u"text"_s].toString().endsWith(u"  "_s + QString::number(count)), count != 0);
            QCOMPARE(p[u"selected"_s].toBool(), p[u"key"_s] == u"all"_s);
        }
        QCOMPARE(screen.list()->count(), counts.value(u"all"_s).toInt());
        for (const InboxThread &t : screen.list()->rows()) {
            QCOMPARE(t.status(), u"open"_s);
            QVERIFY(t.label() != u"spam"_s);
        }

        screen.setStatus(u"handled"_s);
        QVERIFY(settled(screen));
        for (const QVariant &pill : screen.pills())
            QVERIFY(!pill.toMap()[u"accessibleName"_s].toString().contains(u"to do"_s));
        QVERIFY(screen.list()->count() > 0);
        screen.setStatus(u"open"_s);
    }

    // Pressed twice while the first is on its way: one check, one notice, then the list read again.
    void checkNowOnce()
    {
        InboxScreenModel screen(*m_state);
        QVERIFY(settled(screen));
        const QList<Shown> *notices = collect(screen);
        QSignalSpy refreshed(&InboxStore::of(*m_state), &InboxStore::refreshed);
        screen.checkNow();
        QVERIFY(screen.syncing());
        screen.checkNow();
        QVERIFY(QTest::qWaitFor([&] { return !screen.syncing(); }, 10000));
        QCOMPARE(notices->size(), 1);
        QVERIFY(!notices->first().error);
        QVERIFY(notices->first().message.endsWith(u" new"_s) || notices->first().message == u"Up to date"_s);
        QVERIFY(refreshed.count() >= 1);
        QVERIFY(settled(screen));
    }

    // Only spaces: nothing leaves. "Send" twice: one reply reaches the server and the field empties.
    void sendOnce()
    {
        const InboxThread dm = firstThread([](const QJsonObject &t) {
            return t[u"kind"_s] == u"dm"_s && t[u"can_reply"_s].toBool();
        });
        QVERIFY(!dm.id.isEmpty());
        auto sheet = openSheet(dm.id);
        QCOMPARE(sheet->replyLimit(), 1000);
        const QList<Shown> *notices = collect(*sheet);
        const qsizetype before = messagesOf(dm.id).size();

        sheet->setReplyText(u"   \n "_s);
        sheet->send();
        QVERIFY(!sheet->sending());
        QTest::qWait(100);
        QCOMPARE(messagesOf(dm.id).size(), before);

        sheet->setReplyText(u"  Thanks, on its way!  "_s);
        sheet->send();
        sheet->send();
        QVERIFY(QTest::qWaitFor([&] { return !sheet->sending(); }, 10000));
        const QJsonArray after = messagesOf(dm.id);
        QCOMPARE(after.size(), before + 1);
        QCOMPARE(after.last()[u"text"_s].toString(), u"Thanks, on its way!"_s);
        QVERIFY(after.last()[u"from_us"_s].toBool());
        QCOMPARE(sheet->replyText(), QString());
        QCOMPARE(notices->size(), 1);
        QCOMPARE(notices->first().message, u"Sent"_s);
        QVERIFY(QTest::qWaitFor([&] { return sheet->messages().size() == after.size(); }, 10000));
    }

    // A reply the server refuses: its message as an error notice, and the text stays to be sent later.
    void refusedReplyKeepsText()
    {
        const InboxThread closed = firstThread([](const QJsonObject &t) { return !t[u"can_reply"_s].toBool(); });
        QVERIFY(!closed.id.isEmpty());
        auto sheet = openSheet(closed.id);
        QVERIFY(!sheet->canReply());
        QVERIFY(!sheet->replyNote().isEmpty());
        const QList<Shown> *notices = collect(*sheet);
        sheet->setReplyText(u"Sorry about that"_s);
        sheet->send();
        QVERIFY(QTest::qWaitFor([&] { return !sheet->sending(); }, 10000));
        QCOMPARE(notices->size(), 1);
        QVERIFY(notices->first().error);
        QVERIFY(!notices->first().message.isEmpty());
        QCOMPARE(sheet->replyText(), u"Sorry about that"_s);
    }

    // A comment hidden and shown again, each with its notice; a hidden comment takes no reply. A direct
    // message cannot be hidden, and nothing is asked for it.
    void hideAndUnhide()
    {
        const InboxThread comment = firstThread([](const QJsonObject &t) {
            return t[u"kind"_s] == u"comment"_s && !t[u"hidden"_s].toBool() && t[u"can_reply"_s].toBool();
        });
        QVERIFY(!comment.id.isEmpty());
        auto sheet = openSheet(comment.id);
        const QList<Shown> *notices = collect(*sheet);
        sheet->toggleHidden();
        QVERIFY(QTest::qWaitFor([&] { return sheet->thread().hidden(); }, 10000));
        QCOMPARE(notices->last().message, u"Hidden from everyone but its author"_s);
        QVERIFY(!sheet->canReply());
        QVERIFY(!sheet->replyNote().isEmpty());
        sheet->toggleHidden();
        QVERIFY(QTest::qWaitFor([&] { return !sheet->thread().hidden(); }, 10000));
        QCOMPARE(notices->last().message, u"Visible again"_s);
        QVERIFY(sheet->canReply());

        const InboxThread dm = firstThread([](const QJsonObject &t) { return t[u"kind"_s] == u"dm"_s; });
        auto dmSheet = openSheet(dm.id);
        const QList<Shown> *dmNotices = collect(*dmSheet);
        dmSheet->toggleHidden();
        QTest::qWait(200);
        QVERIFY(dmNotices->isEmpty());
        QVERIFY(!dmSheet->thread().hidden());
    }

    // Labelled, then marked handled from the sheet: it leaves "To do" behind the sheet, the counts drop,
    // and it is back once moved back to to do.
    void handledLeavesToDo()
    {
        InboxScreenModel screen(*m_state);
        screen.setStatus(u"open"_s);
        screen.setLabel(u"all"_s);
        QVERIFY(settled(screen));
        QVERIFY(QTest::qWaitFor([&] { return screen.counts().has_value(); }, 10000));
        const InboxThread first = screen.list()->rows().first();
        const int openBefore = screen.counts()->value(u"all"_s);

        auto sheet = openSheet(first.id);
        const QList<Shown> *notices = collect(*sheet);
        sheet->setLabel(u"lead"_s);
        QVERIFY(QTest::qWaitFor([&] { return sheet->thread().label() == u"lead"_s; }, 10000));
        QVERIFY(notices->isEmpty());
        const int leadsBefore = screen.counts()->value(u"lead"_s);

        sheet->toggleHandled();
        QVERIFY(QTest::qWaitFor([&] { return sheet->thread().status() == u"handled"_s; }, 10000));
        QVERIFY(QTest::qWaitFor([&] { return screen.list()->indexOfKey(first.id) < 0; }, 10000));
        QVERIFY(QTest::qWaitFor([&] { return screen.counts()->value(u"all"_s) == openBefore - 1; }, 10000));
        QCOMPARE(screen.counts()->value(u"lead"_s), leadsBefore - 1);
        QCOMPARE(notices->last().message, u"Marked handled"_s);
        // J from the handled one goes on to the thread that followed it.
        const QString following = screen.list()->idAt(0);
        QVERIFY(sheet->step(1));
        QCOMPARE(sheet->threadId(), following);
        QVERIFY(QTest::qWaitFor([&] { return !sheet->loading(); }, 10000));
        sheet->setThreadId(first.id);
        QVERIFY(QTest::qWaitFor([&] { return sheet->thread().id == first.id; }, 10000));

        sheet->toggleHandled();
        QVERIFY(QTest::qWaitFor([&] { return screen.list()->indexOfKey(first.id) >= 0; }, 10000));
        QCOMPARE(notices->last().message, u"Moved back to to do"_s);
    }

    // A change made elsewhere: a screen that hears no event keeps showing what was read (a second
    // screen shares it), until no screen watches the inbox; then it is read afresh. With the live
    // events on, the screen on show reads it again at once.
    void changesMadeElsewhere()
    {
        InboxStore::of(*m_state).setStatus(u"open"_s);
        InboxStore::of(*m_state).setLabel(u"all"_s);
        QString id;
        {
            InboxScreenModel screen(*m_state);
            QVERIFY(settled(screen));
            id = screen.list()->idAt(0);
            QCOMPARE(setStatusOnServer(id, u"handled"_s), 200);
            InboxScreenModel second(*m_state);
            QVERIFY(settled(second));
            QVERIFY(second.list()->indexOfKey(id) >= 0);
        }
        InboxScreenModel later(*m_state);
        QVERIFY(settled(later));
        QVERIFY(later.list()->indexOfKey(id) < 0);
        QCOMPARE(setStatusOnServer(id, u"open"_s), 200);

        m_state->live().start();
        QVERIFY(QTest::qWaitFor([&] { return later.list()->indexOfKey(id) >= 0; }, 10000));
        QCOMPARE(setStatusOnServer(id, u"handled"_s), 200);
        QVERIFY(QTest::qWaitFor([&] { return later.list()->indexOfKey(id) < 0; }, 10000));
        m_state->live().stop();
        QCOMPARE(setStatusOnServer(id, u"open"_s), 200);
    }

    // J and K walk the list on show without closing the sheet, and stop at its ends.
    void stepsThroughTheList()
    {
        InboxScreenModel screen(*m_state);
        QVERIFY(settled(screen));
        QVERIFY(screen.list()->count() >= 2);
        auto sheet = openSheet(screen.list()->idAt(0));
        QVERIFY(!sheet->step(-1));
        QVERIFY(sheet->step(1));
        QCOMPARE(sheet->threadId(), screen.list()->idAt(1));
        QVERIFY(QTest::qWaitFor([&] { return sheet->thread().id == screen.list()->idAt(1); }, 10000));
    }
};

QTEST_GUILESS_MAIN(TestInboxServer)
#include "tst_inbox_server.moc"
