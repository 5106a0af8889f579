/*
 * Drives the upload manager against a scripted local server and checks what is sent, how failures
 * are retried and how tasks end. A test queues the server's answers, writes a file into a
 * temporary folder and passes its path to start(), which returns a task. It then lets the event
 * loop run and watches the task's state, error and attempts. The fixture's clock records the waits
 * between tries, which by default take no time.
 */
#include "core/clock.h"
#include "data/api/api_client.h"
#include "data/api/token_store.h"
#include "data/uploads.h"
#include "support/scripted_server.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace corvanel;
using namespace corvanel::test;

namespace {

// The server's answer for a stored file. Its id and names differ from those the tests upload, so a
// result that merely echoed the request would be noticed.
const QByteArray stored =
    R"({"id":"m1","client_id":"c1","kind":"image","filename":"beach.jpg","storage_key":"c1/m1.jpg",)"
    R"("thumb_key":"c1/m1_t.jpg","width":1080,"height":1350})";

// Builds the JSON error body from which the client takes the message it shows; the code is a
// filler.
QByteArray errorAnswer(int status, const QString &message)
{
    const QJsonObject body{{u"error"_s, QJsonObject{{u"code"_s, u"x"_s}, {u"message"_s, message}}}};
    return ScriptedServer::response(status, QJsonDocument(body).toJson(QJsonDocument::Compact));
}

QList<std::chrono::milliseconds> seconds(const QList<int> &values)
{
    QList<std::chrono::milliseconds> waits;
    for (int s : values)
        waits.append(std::chrono::seconds(s));
    return waits;
}

// An upload manager on the scripted server, with a file to pick and waits that last `scale` of
// what was asked.
struct Uploads
{
    // The order of the members below matters here: the server must exist before its address is
    // passed to the API client, and the manager needs both that client and the clock.
    explicit Uploads(double scale = 0.0)
        : tokens(std::make_unique<MemorySecureStore>()), api(tokens, server.url(), Clock::system()),
          clock(QDateTime::currentDateTimeUtc(), scale), manager(api, clock)
    {}

    QString file(const QString &name, const QByteArray &bytes = QByteArray(5000, 'x')) const
    {
        const QString path = dir.filePath(name);
        QFile f(path);
        // QVERIFY can't be used in a function that returns a value, so a failed write ends the
        // program instead. The file is closed on return, so its bytes are written out before the
        // caller uses the path.
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
            qFatal("Cannot write %s", qPrintable(path));
        return path;
    }

    // Declared first and so destroyed last: the files outlive the manager that may be reading
    // them.
    QTemporaryDir dir;
    ScriptedServer server;
    TokenStore tokens;
    ApiClient api;
    ManualClock clock;
    UploadManager manager;
};

} // namespace

class UploadsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The type follows from the file name alone, in any letter case; an empty expected type means
    // the file is refused.
    void mediaTypes_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("type");
        QTest::newRow("upper-case JPG") << u"IMG_0001.JPG"_s << u"image/jpeg"_s;
        QTest::newRow("jpeg") << u"a.jpeg"_s << u"image/jpeg"_s;
        QTest::newRow("png") << u"a.b.png"_s << u"image/png"_s;
        QTest::newRow("webp") << u"a.webp"_s << u"image/webp"_s;
        QTest::newRow("mp4") << u"clip.mp4"_s << u"video/mp4"_s;
        QTest::newRow("mov") << u"clip.MOV"_s << u"video/quicktime"_s;
        QTest::newRow("gif") << u"funny.gif"_s << QString();
        QTest::newRow("last extension counts") << u"photo.jpg.zip"_s << QString();
        // Without a dot the whole name is taken as the extension, so "png" is accepted while
        // "photo" is not.
        QTest::newRow("no dot: the whole name") << u"png"_s << u"image/png"_s;
        QTest::newRow("no dot, other name") << u"photo"_s << QString();
        QTest::newRow("ends with a dot") << u"photo."_s << QString();
    }

    void mediaTypes()
    {
        QFETCH(QString, name);
        QFETCH(QString, type);
        QCOMPARE(UploadManager::mediaTypeFor(name).value_or(QString()), type);
    }

    // Refusal happens inside start(): it returns null, adds no task and emits no change, so
    // callers have to check the pointer.
    void refusedTypeStartsNothing()
    {
        Uploads u;
        QSignalSpy changed(&u.manager, &UploadManager::changed);
        QCOMPARE(u.manager.start(u"c1"_s, u.file(u"anim.gif"_s)), nullptr);
        QVERIFY(u.manager.tasks().isEmpty());
        QCOMPARE(changed.count(), 0);
        // Gives a request that was started by mistake time to reach the server.
        QTest::qWait(20);
        QVERIFY(u.server.requests().isEmpty());
    }

    void uploadStoresTheFile()
    {
        Uploads u;
        // The distinct ending shows that the last bytes of a large file arrive too.
        const QByteArray bytes = QByteArray(200000, 'j') + "end";
        // Answers are tied to a path, so each upload gets its own whichever request comes first.
        // The slash in the client id has to be sent as %2F, or it would split the path. The long
        // delay leaves time to look at the task before it is done.
        u.server.enqueue({.raw = ScriptedServer::response(201, stored),
                          .path = u"/api/clients/c%2F1/media"_s,
                          .delayMs = 1000});
        u.server.enqueue(201, stored, u"/api/clients/c1/media"_s);

        auto *first = u.manager.start(u"c/1"_s, u.file(u"sunset \"1\".jpg"_s, bytes));
        auto *second = u.manager.start(u"c1"_s, u.file(u"b.png"_s));
        QCOMPARE(first->id(), u"u0"_s);
        QCOMPARE(second->id(), u"u1"_s);
        QCOMPARE(u.manager.tasks(), (QList<UploadTask *>{first, second}));

        // Sent in full but not yet answered: not done, and the bar not full.
        QTRY_COMPARE(u.server.requestsFor(u"/api/clients/c%2F1/media"_s).size(), 1);
        // Long enough for the body to be sent, yet far shorter than the 1000 ms the answer is held
        // back.
        QTest::qWait(50);
        QCOMPARE(first->state(), UploadState::Uploading);
        QVERIFY2(first->progress() > 0.5 && first->progress() < 1.0,
                 qPrintable(QString::number(first->progress())));

        QTRY_COMPARE(first->state(), UploadState::Done);
        QCOMPARE(first->progress(), 1.0);
        QCOMPARE(first->attempts(), 1);
        // The result can be dereferenced here because the check for Done above would have left the
        // test otherwise.
        const MediaItem &item = *first->result();
        QCOMPARE(item.id, u"m1"_s);
        // The client id comes from the server's answer, not from the "c/1" given to start().
        QCOMPARE(item.clientId, u"c1"_s);
        QCOMPARE(item.filename, u"beach.jpg"_s);
        QCOMPARE(item.brief, (MediaBrief{u"image"_s, u"c1/m1.jpg"_s, u"c1/m1_t.jpg"_s, 1080, 1350}));
        QTRY_COMPARE(second->state(), UploadState::Done);

        // value(0) gives an empty request if there is none, so the checks below fail instead of
        // crashing.
        const auto request = u.server.requestsFor(u"/api/clients/c%2F1/media"_s).value(0);
        QCOMPARE(request.method, QByteArray("POST"));
        QVERIFY(request.header("content-type").startsWith("multipart/form-data; boundary="));
        // Quotes in the name are sent as %22; a plain quote would end the filename early.
        QVERIFY(request.body.contains(
            R"(Content-Disposition: form-data; name="file"; filename="sunset %221%22.jpg")"));
        QVERIFY(request.body.contains("Content-Type: image/jpeg\r\n"));
        // The file's bytes must stand unchanged between the empty line after the part's headers
        // and the next boundary.
        QVERIFY(request.body.contains("\r\n\r\n" + bytes + "\r\n--"));
    }

    // A busy or failing server (429, 502, 503) is tried up to four times, with waits of 2, 4 and 6
    // seconds between tries. Other answers that are not a success end the task at once.
    void tries_data()
    {
        QTest::addColumn<QByteArrayList>("answers");
        QTest::addColumn<UploadState>("state");
        QTest::addColumn<QList<int>>("waits");
        QTest::addColumn<QString>("error");

        const auto busy = errorAnswer(503, u"Busy, try later."_s);
        const auto stored201 = ScriptedServer::response(201, stored);
        // The expected error is not empty although the upload succeeds: the last failure's message
        // stays on the task.
        QTest::newRow("three 503, then stored")
            << QByteArrayList{busy, busy, busy, stored201} << UploadState::Done << QList<int>{2, 4, 6}
            << u"Busy, try later."_s;
        QTest::newRow("four 503") << QByteArrayList{busy, busy, busy, busy} << UploadState::Failed
                                  << QList<int>{2, 4, 6} << u"Busy, try later."_s;
        QTest::newRow("429, then stored") << QByteArrayList{errorAnswer(429, u"Slow down."_s), stored201}
                                          << UploadState::Done << QList<int>{2} << u"Slow down."_s;
        // An HTML body has no message to show, so a general text with the status code takes its
        // place.
        QTest::newRow("HTML 502, then stored")
            << QByteArrayList{ScriptedServer::response(502, "<html/>", "text/html"), stored201}
            << UploadState::Done << QList<int>{2} << u"Something went wrong (502). Try again in a moment."_s;
        QTest::newRow("too large") << QByteArrayList{errorAnswer(413, u"That file is too large."_s)}
                                   << UploadState::Failed << QList<int>() << u"That file is too large."_s;
        // Success means exactly 201. A 200 fails without another try, even though it is a success
        // code in HTTP.
        QTest::newRow("200 instead of 201") << QByteArrayList{errorAnswer(200, u"Uploads moved."_s)}
                                            << UploadState::Failed << QList<int>() << u"Uploads moved."_s;
        // The answer lacks most of the fields of a stored file, so it can't become a result, and
        // no further try is made.
        QTest::newRow("stored, but the answer is unreadable")
            << QByteArrayList{ScriptedServer::response(201, R"({"id":"m1"})")} << UploadState::Failed
            << QList<int>() << u"Something went wrong (201). Try again in a moment."_s;
    }

    void tries()
    {
        QFETCH(QByteArrayList, answers);
        QFETCH(UploadState, state);
        QFETCH(QList<int>, waits);
        QFETCH(QString, error);
        Uploads u;
        for (const auto &answer : answers)
            u.server.enqueue({.raw = answer});
        auto *task = u.manager.start(u"c1"_s, u.file(u"a.jpg"_s));
        // Attached after start(), so the count covers changes made while the upload runs.
        QSignalSpy changed(&u.manager, &UploadManager::changed);
        QTRY_VERIFY(task->state() != UploadState::Uploading);
        QCOMPARE(task->state(), state);
        QCOMPARE(task->error(), error);
        // One attempt per queued answer: three 503 and a 201 make four attempts with three waits.
        QCOMPARE(task->attempts(), int(answers.size()));
        QCOMPARE(u.server.requests().size(), answers.size());
        QCOMPARE(u.clock.waits(), seconds(waits));
        // The bar is full exactly when the upload is done; a failed task must stay below 1.0.
        QCOMPARE(task->progress() == 1.0, state == UploadState::Done);
        QVERIFY(changed.count() >= 1);
    }

    void noServerTriesFourTimes()
    {
        // Port 0 lets the system pick a free port. Closing the listener afterwards leaves an
        // address where connections are refused.
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost, 0));
        Uploads u;
        // Has to come before close(), since serverPort() returns 0 once the server no longer
        // listens.
        u.api.setBaseUrl(u"http://127.0.0.1:%1"_s.arg(closed.serverPort()));
        closed.close();
        auto *task = u.manager.start(u"c1"_s, u.file(u"a.mp4"_s));
        QTRY_COMPARE(task->state(), UploadState::Failed);
        // A connection that can't be made counts like a busy server: four attempts, with the same
        // waits.
        QCOMPARE(task->attempts(), 4);
        QCOMPARE(task->error(), u"Upload paused — can't reach your server. It will retry."_s);
        QCOMPARE(u.clock.waits(), seconds({2, 4, 6}));
    }

    void cancelDuringTheWaitStopsTheTask()
    {
        Uploads u(0.1); // the 2-second wait lasts 200 ms
        u.server.enqueue({.raw = errorAnswer(503, u"Busy."_s)});
        // An answer for the second try that must not happen; without it, an unwanted retry would
        // look like a different failure.
        u.server.enqueue(201, stored);
        // A QPointer turns null when the task is deleted, which the last check relies on.
        QPointer<UploadTask> task = u.manager.start(u"c1"_s, u.file(u"a.jpg"_s));
        QSignalSpy changed(&u.manager, &UploadManager::changed);
        // The failure's message is set just before the wait begins: cancel right then.
        QObject::connect(task, &UploadTask::changed, &u.manager, [&u, task] {
            // The error is still empty during the first try, so this waits for the failure. The
            // second condition keeps a change signal sent by cancel() from cancelling again.
            if (!task->error().isEmpty() && !task->isCancelled())
                u.manager.cancel(task);
        });
        QTRY_VERIFY(u.manager.tasks().isEmpty());
        QCOMPARE(changed.count(), 1);
        // Twice the 200 ms wait, so a retry that outlived the cancel would have reached the server
        // by now.
        QTest::qWait(400);
        QCOMPARE(u.clock.waits().size(), 1);
        QCOMPARE(u.server.requests().size(), 1);
        QTRY_VERIFY(!task); // released once its run has ended
    }

    void retryStartsAFailedTaskAgain()
    {
        Uploads u;
        u.server.enqueue({.raw = errorAnswer(403, u"Not allowed."_s)});
        auto *failed = u.manager.start(u"c1"_s, u.file(u"a.jpg"_s));
        QTRY_COMPARE(failed->state(), UploadState::Failed);
        // The delay keeps this upload running while retry() is called on it below.
        u.server.enqueue({.raw = ScriptedServer::response(201, stored), .delayMs = 100});
        auto *later = u.manager.start(u"c1"_s, u.file(u"b.jpg"_s));

        u.manager.retry(later); // still running: nothing happens
        u.manager.retry(failed);
        // Checked without running the event loop: retry() changes the state before it returns.
        QCOMPARE(failed->state(), UploadState::Uploading);
        // The count starts over, so this is 1 and not 2. The task also keeps its object and its
        // place in the list.
        QCOMPARE(failed->attempts(), 1);
        QCOMPARE(u.manager.tasks(), (QList<UploadTask *>{failed, later}));
        // The server runs on this thread's event loop, so the answer is queued in time. Both
        // waiting answers have the same body, so it doesn't matter which upload takes which.
        u.server.enqueue(201, stored);
        QTRY_COMPARE(failed->state(), UploadState::Done);
        QTRY_COMPARE(later->state(), UploadState::Done);
        // One refused request, one retry and one for the second file; retrying the running task
        // added none.
        QCOMPARE(u.server.requests().size(), 3);
    }

    void unreadableFileFails()
    {
        Uploads u;
        // The path is never written to. start() still returns a task, as the name has an accepted
        // type, and the read error shows up later as a failed state.
        auto *task = u.manager.start(u"c1"_s, u.dir.filePath(u"gone.jpg"_s));
        QVERIFY(task);
        QTRY_COMPARE(task->state(), UploadState::Failed);
        QCOMPARE(task->error(), u"This file can't be read. Pick it again."_s);
        // The file is read before anything is sent, so the server sees no half-finished upload.
        QVERIFY(u.server.requests().isEmpty());
    }
};

QTEST_GUILESS_MAIN(UploadsTest)
#include "tst_uploads.moc"
